/*
 * Turns raw bytes into UTF-8 text and back, with single code points as the step between. Each
 * decoder reads code points from its own format and hands them to Append, which writes the UTF-8.
 * Encode goes the other way, reading through NextCodePoint and writing the units of the target.
 * Bad input is not rejected but leaves replacement marks. No state is kept between calls, so a
 * sequence split over two buffers is not joined.
 */
#include "framework/helpers/TextEncoding.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>
#include <vector>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Every decoder writes through this, so surrogates and values over 0x10FFFF cannot reach the text.
// The lead byte tells the length and each further byte carries six bits: U+20AC becomes E2 82 AC.
void Append(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes the UTF-8 sequence at b[i] and moves i past it; a malformed
// sequence gives U+FFFD and consumes one byte.
char32_t NextCodePoint(std::span<const uint8_t> b, size_t& i) {
  const uint8_t lead = b[i];
  size_t length = 0;
  char32_t cp = 0, least = 0;
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  if ((lead & 0xE0) == 0xC0) length = 2, cp = lead & 0x1F, least = 0x80;
  else if ((lead & 0xF0) == 0xE0) length = 3, cp = lead & 0x0F, least = 0x800;
  else if ((lead & 0xF8) == 0xF0) length = 4, cp = lead & 0x07, least = 0x10000;
  // A stray continuation byte or a lead of 0xF8 and up leaves length 0. The size test comes before
  // the loop so that a sequence cut off at the end is not read past the buffer.
  bool valid = length != 0 && i + length <= b.size();
  for (size_t k = 1; valid && k < length; ++k) {
    valid = (b[i + k] & 0xC0) == 0x80;
    cp = (cp << 6) | (b[i + k] & 0x3F);
  }
  // Overlong forms and surrogates are not characters.
  if (!valid || cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    // One byte only, so a valid character right after a broken lead is still found. A cut-off E2
    // 82 gives two U+FFFD, one for each byte.
    ++i;
    return kReplacement;
  }
  i += length;
  return cp;
}

std::string DecodeUtf8(std::span<const uint8_t> b) {
  std::string out;
  out.reserve(b.size());
  for (size_t i = 0; i < b.size();) Append(out, NextCodePoint(b, i));
  return out;
}

void PutUnit16(std::vector<uint8_t>& out, char32_t unit, bool bigEndian) {
  uint8_t lo = unit & 0xFF, hi = (unit >> 8) & 0xFF;
  out.push_back(bigEndian ? hi : lo);
  out.push_back(bigEndian ? lo : hi);
}

std::string DecodeUtf16(std::span<const uint8_t> b, bool bigEndian) {
  std::string out;
  auto unit = [&](size_t i) -> char32_t {
    return bigEndian ? (char32_t(b[i]) << 8 | b[i + 1]) : (char32_t(b[i + 1]) << 8 | b[i]);
  };
  size_t i = 0;
  for (; i + 1 < b.size(); i += 2) {
    char32_t u = unit(i);
    // Both bytes of a second unit must be present. D83D DE00 joins to 0x10000 + (0x3D << 10) +
    // 0x200 = U+1F600.
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < b.size()) {
      char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        Append(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        // With the loop's own step this passes all four bytes. A high surrogate without its
        // partner moves on by two, so the unit after it is still decoded by itself.
        i += 2;
        continue;
      }
    }
    Append(out, u);  // a lone surrogate turns into U+FFFD there
  }
  if (i < b.size()) Append(out, kReplacement);
  return out;
}

std::string DecodeUtf32(std::span<const uint8_t> b) {
  std::string out;
  size_t i = 0;
  for (; i + 3 < b.size(); i += 4)
    Append(out, char32_t(b[i]) | char32_t(b[i + 1]) << 8 | char32_t(b[i + 2]) << 16 | char32_t(b[i + 3]) << 24);
  // One to three leftover bytes give a single mark.
  if (i < b.size()) Append(out, kReplacement);
  return out;
}

// Latin-1 byte values are already code points: E9 goes out as C3 A9.
std::string DecodeSingleByte(std::span<const uint8_t> b, bool ascii) {
  std::string out;
  for (uint8_t c : b) Append(out, ascii && c > 0x7F ? U'?' : char32_t(c));
  return out;
}

struct Bom {
  std::array<uint8_t, 4> bytes;
  size_t length;
  TextEncoding encoding;
};

// UTF-32 LE before UTF-16 LE: they share the first two bytes.
constexpr std::array<Bom, 4> kBoms = {{
    {{0xEF, 0xBB, 0xBF, 0}, 3, TextEncoding::UTF8},
    {{0xFF, 0xFE, 0, 0}, 4, TextEncoding::UTF32LE},
    {{0xFF, 0xFE, 0, 0}, 2, TextEncoding::UTF16LE},
    {{0xFE, 0xFF, 0, 0}, 2, TextEncoding::UTF16BE},
}};

// Keys must be lower case, as ByName lowers the given name before it compares. Whole names are
// matched, so "utf-16le" is not found.
const std::array<std::pair<const char*, TextEncoding>, 11> kNames = {{
    {"utf-8", TextEncoding::UTF8},
    {"utf8", TextEncoding::UTF8},
    {"ascii", TextEncoding::ASCII},
    {"us-ascii", TextEncoding::ASCII},
    {"latin1", TextEncoding::Latin1},
    {"iso-8859-1", TextEncoding::Latin1},
    {"unicode", TextEncoding::UTF16LE},
    {"utf-16", TextEncoding::UTF16LE},
    {"bigendianunicode", TextEncoding::UTF16BE},
    {"utf-16be", TextEncoding::UTF16BE},
    {"utf-32", TextEncoding::UTF32LE},
}};

}  // namespace

std::string TextDecoding::Decode(std::span<const uint8_t> bytes, TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::UTF8: return DecodeUtf8(bytes);
    case TextEncoding::ASCII: return DecodeSingleByte(bytes, true);
    case TextEncoding::Latin1: return DecodeSingleByte(bytes, false);
    case TextEncoding::UTF16LE: return DecodeUtf16(bytes, false);
    case TextEncoding::UTF16BE: return DecodeUtf16(bytes, true);
    case TextEncoding::UTF32LE: return DecodeUtf32(bytes);
  }
  return DecodeUtf8(bytes);
}

std::string TextDecoding::DecodeHonouringBom(std::span<const uint8_t> bytes, TextEncoding encoding) {
  // The first match wins, so FF FE 00 00 counts as UTF-32 LE although it could also be a UTF-16 LE
  // mark followed by a NUL.
  for (const Bom& bom : kBoms) {
    // The size test must come first, because std::equal is given no end for the second range.
    if (bytes.size() >= bom.length && std::equal(bom.bytes.begin(), bom.bytes.begin() + bom.length, bytes.begin()))
      return Decode(bytes.subspan(bom.length), bom.encoding);
  }
  return Decode(bytes, encoding);
}

std::optional<TextEncoding> TextDecoding::ByName(const std::string& name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const auto& [key, encoding] : kNames)
    if (lower == key) return encoding;
  return std::nullopt;
}

std::vector<uint8_t> TextEncoder::Encode(const std::string& text, TextEncoding encoding) {
  if (encoding == TextEncoding::UTF8) return std::vector<uint8_t>(text.begin(), text.end());
  std::vector<uint8_t> out;
  out.reserve(text.size() * 2);
  std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  for (size_t i = 0; i < bytes.size();) {
    char32_t cp = NextCodePoint(bytes, i);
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
          // U+1F600 leaves v = 0xF600, which splits into D83D and DE00.
          char32_t v = cp - 0x10000;
          PutUnit16(out, 0xD800 + (v >> 10), big);
          PutUnit16(out, 0xDC00 + (v & 0x3FF), big);
        }
        break;
      }
      case TextEncoding::UTF32LE:
        for (int k = 0; k < 4; ++k) out.push_back((cp >> (8 * k)) & 0xFF);
        break;
      // Handled by the early return above; the case only completes the switch.
      case TextEncoding::UTF8:
        break;
    }
  }
  return out;
}
