// Outside text in log lines: escaped control characters, long texts cut with their length.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Format.h"
#include "engine/core/Log.h"

namespace {

using Engine::Log;

struct QuoteCase {
  std::string text;
  std::string quoted;
};

TEST(LogQuote, EscapesControlCharactersAndKeepsEverythingElse) {
  const QuoteCase cases[] = {
      {"", ""},
      {"Math Game_2", "Math Game_2"},
      {"C:\\games\\a b", "C:\\games\\a b"},
      {"\xE5\xAD\xA6\xE4\xB9\xA0", "\xE5\xAD\xA6\xE4\xB9\xA0"},
      {"a\nError: forged", "a\\nError: forged"},
      {"a\r\nb\tc", "a\\r\\nb\\tc"},
      {std::string("cut\0here", 8), "cut\\0here"},
      {"\x01\x1B[31m\x7F", "\\x01\\x1B[31m\\x7F"},
  };
  for (const QuoteCase& c : cases) EXPECT_EQ(Log::Quote(c.text), c.quoted) << c.quoted;
}

TEST(LogQuote, CutsLongTextsAndSaysHowLongTheyWere) {
  const std::string exact(Log::kQuoteBytes, 'x');
  EXPECT_EQ(Log::Quote(exact), exact);

  const std::string body(100 << 20, 'y');
  const std::string quoted = Log::Quote(body);
  EXPECT_EQ(quoted, std::string(Log::kQuoteBytes, 'y') + " ... (" + Engine::Format::UInt(body.size()) + " bytes)");

  // A cut never splits a character: a three-byte character across the bound goes whole.
  const std::string wide = std::string(Log::kQuoteBytes - 1, 'z') + "\xE5\xAD\xA6" + "tail";
  EXPECT_EQ(Log::Quote(wide), std::string(Log::kQuoteBytes - 1, 'z') + " ... (" +
                                  Engine::Format::UInt(wide.size()) + " bytes)");

  // Escapes inside the kept part, the length of the whole text.
  const std::string lines = std::string(2000, '\n');
  EXPECT_EQ(Log::Quote(lines), [] {
    std::string s;
    for (size_t i = 0; i < Log::kQuoteBytes; ++i) s += "\\n";
    return s + " ... (2000 bytes)";
  }());
}

TEST(FormatHex, PadsUpperCase) {
  EXPECT_EQ(Engine::Format::Hex(0x0A, 2), "0A");
  EXPECT_EQ(Engine::Format::Hex(0xBEEF), "BEEF");
  EXPECT_EQ(Engine::Format::Hex(0), "0");
}

}  // namespace
