/*
 * Builds the literal in one pass over the bytes, choosing the escape for each. Bytes from 0x80 up
 * are copied unchanged, so UTF-8 text survives.
 */
#include "luahost/LuaStringLiteral.h"

#include "engine/core/Format.h"

std::string LuaStringLiteral(std::string_view text, char quote) {
  std::string out;
  out.reserve(text.size() + 2);
  out += quote;
  for (char c : text) {
    // Where char is signed, such a byte would be negative and pass the test for control bytes.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == quote) {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (byte < 0x20 || byte == 0x7f) {
      // Three digits always, so a digit after it cannot join the escape.
      std::string digits = Engine::Format::Int(byte);
      out += '\\';
      // A tab is byte 9, one digit, so two zeros go first and the result is \009.
      out.append(3 - digits.size(), '0');
      out += digits;
    } else {
      out += c;
    }
  }
  out += quote;
  return out;
}
