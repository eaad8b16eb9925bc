#pragma once
// Text encodings that file reads accept, decoding into UTF-8 text and encoding out of it.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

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

// Texts (held as UTF-8) turned into the bytes of another encoding.
class TextEncoder {
 public:
  // The bytes of the text in the encoding, without a byte-order mark.
  // Malformed UTF-8 counts as U+FFFD; a character that the 8-bit encodings
  // cannot hold becomes '?' (ASCII: everything above U+007F).
  static std::vector<uint8_t> Encode(const std::string& text, TextEncoding encoding);
};
