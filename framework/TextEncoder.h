#pragma once
// Texts (held as UTF-8) turned into the bytes of another encoding.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/TextEncoding.h"

class TextEncoder {
 public:
  // The bytes of the text in the encoding, without a byte-order mark.
  // Malformed UTF-8 counts as U+FFFD; a character that the 8-bit encodings
  // cannot hold becomes '?' (ASCII: everything above U+007F).
  static std::vector<uint8_t> Encode(const std::string& text, TextEncoding encoding);
};
