/*
 * Turns UTF-8 text into another encoding one code point at a time: NextCodePoint decodes and
 * advances the index, then the switch in Encode writes the result in the target form. UTF-8 output
 * bypasses the decoder and copies the bytes as they stand.
 */
#include "framework/TextEncoder.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes the UTF-8 sequence at text[i] and moves i past it; a malformed
// sequence gives U+FFFD and consumes one byte.
char32_t NextCodePoint(const std::string& text, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  // C0 and C1 could start only overlong forms and F5 upwards only values past U+10FFFF, so they
  // get length 0, as does a stray continuation byte.
  int length = (lead >= 0xC2 && lead <= 0xDF) ? 2 : (lead >= 0xE0 && lead <= 0xEF) ? 3 : (lead >= 0xF0 && lead <= 0xF4) ? 4 : 0;
  if (length == 0 || i + length > text.size()) {
    ++i;
    return kReplacement;
  }
  // The mask keeps the lead's payload bits. For E2 82 AC the length is 3 and the mask 0x0F, so cp
  // starts as 2, becomes 0x82 and ends as 0x20AC.
  char32_t cp = lead & (0x7F >> length);
  for (int k = 1; k < length; ++k) {
    unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) {
      // Skips the lead alone, so the byte that broke the sequence is decoded afresh.
      ++i;
      return kReplacement;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // Overlong forms and surrogates are not characters.
  static constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return kReplacement;
  }
  i += length;
  return cp;
}

void PutUnit16(std::vector<uint8_t>& out, char32_t unit, bool bigEndian) {
  uint8_t lo = unit & 0xFF, hi = (unit >> 8) & 0xFF;
  out.push_back(bigEndian ? hi : lo);
  out.push_back(bigEndian ? lo : hi);
}

}  // namespace

std::vector<uint8_t> TextEncoder::Encode(const std::string& text, TextEncoding encoding) {
  if (encoding == TextEncoding::UTF8) return std::vector<uint8_t>(text.begin(), text.end());
  std::vector<uint8_t> out;
  out.reserve(text.size() * 2);
  for (size_t i = 0; i < text.size();) {
    char32_t cp = NextCodePoint(text, i);
    switch (encoding) {
      case TextEncoding::ASCII:
        out.push_back(cp < 0x80 ? static_cast<uint8_t>(cp) : '?');
        break;
      case TextEncoding::Latin1:
        out.push_back(cp < 0x100 ? static_cast<uint8_t>(cp) : '?');
        break;
      case TextEncoding::UTF16LE:
      case TextEncoding::UTF16BE: {
        bool big = encoding == TextEncoding::UTF16BE;
        if (cp < 0x10000) {
          PutUnit16(out, cp, big);
        } else {
          // A surrogate pair carries 20 bits. U+1F600 leaves 0xF600, whose upper ten bits 0x3D
          // give D83D and lower ten 0x200 give DE00.
          char32_t v = cp - 0x10000;
          PutUnit16(out, 0xD800 + (v >> 10), big);
          PutUnit16(out, 0xDC00 + (v & 0x3FF), big);
        }
        break;
      }
      case TextEncoding::UTF32LE:
        for (int k = 0; k < 4; ++k) out.push_back((cp >> (8 * k)) & 0xFF);
        break;
      case TextEncoding::UTF8:
        break;
    }
  }
  return out;
}
