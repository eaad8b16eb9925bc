#pragma once
// Text encodings that file reads accept, and their decoding into UTF-8 text.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

enum class TextEncoding { UTF8, ASCII, Latin1, UTF16LE, UTF16BE, UTF32LE };

class TextDecoding {
 public:
  // The bytes as they stand (a byte-order mark stays as U+FEFF); malformed
  // sequences become U+FFFD, bytes above 127 in ASCII become "?".
  static std::string Decode(std::span<const uint8_t> bytes, TextEncoding encoding);
  // A leading byte-order mark (UTF-8, UTF-16 LE/BE, UTF-32 LE) picks the
  // encoding and is dropped; without one the given encoding is used.
  static std::string DecodeHonouringBom(std::span<const uint8_t> bytes, TextEncoding encoding);
  // "utf-8", "ascii", "latin1", "unicode"/"utf-16", "bigendianunicode"/"utf-16be", "utf-32" (any case).
  static std::optional<TextEncoding> ByName(const std::string& name);
};
