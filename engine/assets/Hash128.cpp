/*
 * Converts between 16 hash bytes and their 32-digit hex text, two digits a byte with the high half
 * first.
 */
#include "engine/assets/Hash128.h"

#include <algorithm>

namespace Engine {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool Hash128::TryParse(const std::string& text, Hash128& out) {
  if (text.size() != 32) return false;
  std::array<uint8_t, 16> bytes{};
  for (size_t i = 0; i < bytes.size(); ++i) {
    int high = HexValue(text[2 * i]), low = HexValue(text[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    // The first digit is the high half: "a7" gives 10 << 4 | 7 = 167.
    bytes[i] = static_cast<uint8_t>(high << 4 | low);
  }
  // Assigned only after all 32 digits have passed.
  out.mBytes = bytes;
  return true;
}

Hash128 Hash128::Parse(const std::string& text) {
  Hash128 hash;
  // The result can be ignored: on failure hash keeps the zeros it was made with.
  TryParse(text, hash);
  return hash;
}

std::string Hash128::ToString() const {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(32);
  for (uint8_t b : mBytes) {
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 0xF]);
  }
  return text;
}

bool Hash128::isValid() const {
  return std::any_of(mBytes.begin(), mBytes.end(), [](uint8_t b) { return b != 0; });
}

}  // namespace Engine
