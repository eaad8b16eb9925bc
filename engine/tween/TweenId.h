#pragma once
// What a tween is found by: a text, a number, or nothing. A text and a number
// never match each other ("1" is not 1).
#include <string>
#include <type_traits>
#include <utility>

namespace Engine {

class TweenId {
 public:
  TweenId() = default;
  TweenId(std::string text) : mKind(Kind::Text), mText(std::move(text)) {}  // NOLINT: ids read as their values
  TweenId(const char* text) : TweenId(std::string(text ? text : "")) {}      // NOLINT
  template <class N>
    requires std::is_arithmetic_v<N> && (!std::is_same_v<N, bool>)
  TweenId(N number) : mKind(Kind::Number), mNumber(static_cast<double>(number)) {}  // NOLINT

  bool empty() const { return mKind == Kind::None; }
  bool IsText() const { return mKind == Kind::Text; }
  bool IsNumber() const { return mKind == Kind::Number; }
  const std::string& text() const { return mText; }
  double number() const { return mNumber; }

  friend bool operator==(const TweenId& a, const TweenId& b) {
    if (a.mKind != b.mKind) return false;
    if (a.mKind == Kind::Text) return a.mText == b.mText;
    return a.mKind == Kind::None || a.mNumber == b.mNumber;
  }

 private:
  enum class Kind : unsigned char { None, Text, Number };
  Kind mKind = Kind::None;
  std::string mText;
  double mNumber = 0;
};

}  // namespace Engine
