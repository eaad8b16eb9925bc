#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace Engine {

// A 128-bit content hash as the package manifest records it: 16 bytes, written
// as 32 lower-case hex digits in byte order.
class Hash128 {
 public:
  Hash128() = default;
  explicit Hash128(const std::array<uint8_t, 16>& bytes) : mBytes(bytes) {}

  // Exactly 32 hex digits (either case); false (hash unchanged) otherwise.
  static bool TryParse(const std::string& text, Hash128& out);
  // The parsed hash, or the all-zero hash when the text is not 32 hex digits.
  static Hash128 Parse(const std::string& text);

  std::string ToString() const;
  // False for the all-zero hash (what a failed parse gives).
  bool isValid() const;
  const std::array<uint8_t, 16>& bytes() const { return mBytes; }

  friend bool operator==(const Hash128& a, const Hash128& b) { return a.mBytes == b.mBytes; }
  friend bool operator!=(const Hash128& a, const Hash128& b) { return !(a == b); }

 private:
  std::array<uint8_t, 16> mBytes{};
};

}  // namespace Engine
