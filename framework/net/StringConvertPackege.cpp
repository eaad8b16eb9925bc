/*
 * Turns reply texts into numbers and flags strictly: the whole trimmed text must be consumed, or
 * an exception is thrown. The number conversions go through Parse, the whole-number ones by way of
 * ParseWhole, which adds the range check of the narrower type. Refusals end in Refuse, which picks
 * the exception type from the error code.
 */
#include "framework/net/StringConvertPackege.h"

#include <charconv>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "engine/core/Format.h"

namespace TAVRO {
namespace {

std::string_view Trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  const size_t first = text.find_first_not_of(kSpace);
  // Empty or all white space gives an empty view, which Parse and To_bool then refuse.
  if (first == std::string_view::npos) return {};
  // For "  42 " first is 2 and the last is 3, so the length is 3 - 2 + 1 = 2.
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// The text is not quoted in the message: a reply's fields may carry device ids.
[[noreturn]] void Refuse(const char* op, const std::string& text, std::errc error, const char* kind) {
  const std::string what = std::string("StringConvertPackege.") + op + ": the text (" +
                           Engine::Format::UInt(text.size()) + " characters) ";
  if (error == std::errc::result_out_of_range) throw std::out_of_range(what + "is out of range for " + kind);
  throw std::invalid_argument(what + "is not " + kind);
}

// Whole numbers and decimals the standard way, with an optional '+', nothing after.
template <class T>
T Parse(const char* op, const std::string& text, const char* kind) {
  std::string_view t = Trim(text);
  // std::from_chars takes no leading '+', so it is dropped here. "+5" parses as 5, while "+-5"
  // keeps its '+' and is refused instead of becoming -5.
  if (t.size() > 1 && t[0] == '+' && t[1] != '-') t.remove_prefix(1);
  T value{};
  auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
  // std::from_chars stops quietly at the first character it can't use: "12abc" would give 12, and
  // "1.5" read as a whole number 1.
  if (error == std::errc() && end != t.data() + t.size()) error = std::errc::invalid_argument;
  if (t.empty()) error = std::errc::invalid_argument;
  if (error != std::errc()) Refuse(op, text, error, kind);
  return value;
}

// Parses at full width first, then checks against T before narrowing. "300" for a byte parses as
// 300, exceeds 255 and throws std::out_of_range instead of wrapping to 44; "-1" is refused the
// same way.
template <class T>
T ParseWhole(const char* op, const std::string& text, const char* kind) {
  const long long value = Parse<long long>(op, text, kind);
  if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max())
    Refuse(op, text, std::errc::result_out_of_range, kind);
  return static_cast<T>(value);
}

// Folds ASCII letters only, so the result doesn't depend on the locale.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::string StringConvertPackege::To_string(const std::string& text) const { return text; }

double StringConvertPackege::To_double(const std::string& text) const {
  return Parse<double>("To_double", text, "a number");
}

float StringConvertPackege::To_float(const std::string& text) const {
  return Parse<float>("To_float", text, "a number");
}

// Numbers are not flags here: "1" and "0" throw. Refuse never returns, so no value is needed after
// it.
bool StringConvertPackege::To_bool(const std::string& text) const {
  const std::string_view t = Trim(text);
  if (SameIgnoringCase(t, "true")) return true;
  if (SameIgnoringCase(t, "false")) return false;
  Refuse("To_bool", text, std::errc::invalid_argument, "\"True\" or \"False\"");
}

uint8_t StringConvertPackege::To_byte(const std::string& text) const {
  return ParseWhole<uint8_t>("To_byte", text, "a byte");
}

int64_t StringConvertPackege::To_long(const std::string& text) const {
  return ParseWhole<int64_t>("To_long", text, "a whole number");
}

int StringConvertPackege::To_int(const std::string& text) const {
  return ParseWhole<int>("To_int", text, "a whole number");
}

}  // namespace TAVRO
