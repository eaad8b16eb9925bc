/*
 * Checks TextEncoder, which turns UTF-8 text into the bytes of a chosen encoding. The Unicode
 * encodings are compared with the output of the iconv tool, the eight-bit ones and malformed input
 * with bytes written out by hand.
 */
#include "framework/helpers/TextEncoding.h"

#include <gtest/gtest.h>

#include "framework/helpers/TextEncoding.h"
#include "tests/framework/ExternalTools.h"
#include "tests/support/TestEngine.h"

using namespace ArboTest;

namespace {
class TextEncoderTest : public TestEngine {};

std::string AsString(const std::vector<uint8_t>& b) { return {b.begin(), b.end()}; }
}  // namespace

TEST_F(TextEncoderTest, EncodesLikeIconv) {
  // The characters take 1, 2, 3, 4 and 1 bytes in UTF-8; the fourth also needs a surrogate pair in
  // UTF-16.
  const std::string text = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";  // "Aé€😀z"
  struct Case {
    TextEncoding encoding;
    const char* iconvName;
  } cases[] = {
      {TextEncoding::UTF8, "UTF-8"},
      {TextEncoding::UTF16LE, "UTF-16LE"},
      {TextEncoding::UTF16BE, "UTF-16BE"},
      {TextEncoding::UTF32LE, "UTF-32LE"},
  };
  auto path = mRoot / "text.txt";
  WriteFile(path, text);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.iconvName);
    // Names with LE or BE make iconv write no byte order mark, so Encode must not add one either.
    ToolRun run = RunTool(std::string("iconv -f UTF-8 -t ") + c.iconvName + " " + Quote(path));
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(AsString(TextEncoder::Encode(text, c.encoding)), run.output);
  }
}

TEST_F(TextEncoderTest, EightBitEncodingsReplaceWhatTheyCannotHold) {
  // A valid character that does not fit costs one '?', however many bytes it has; malformed input
  // costs one for each stray byte.
  struct Case {
    std::string text;
    TextEncoding encoding;
    std::string bytes;
  } cases[] = {
      {"A\xC3\xA9\xE2\x82\xAC", TextEncoding::ASCII, "A??"},
      {"A\xC3\xA9\xE2\x82\xAC", TextEncoding::Latin1, "A\xE9?"},
      {"\xF0\x9F\x98\x80", TextEncoding::ASCII, "?"},
      {"x\xC0\xAFy", TextEncoding::ASCII, "x??y"},       // overlong form: two stray bytes
      {"\xED\xA0\x80", TextEncoding::ASCII, "???"},       // an encoded surrogate
      {"cut\xE2\x82", TextEncoding::ASCII, "cut??"},      // sequence cut short
      {"", TextEncoding::ASCII, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(AsString(TextEncoder::Encode(c.text, c.encoding)), c.bytes);
  }
  // Malformed input becomes U+FFFD in the wide encodings.
  EXPECT_EQ(AsString(TextEncoder::Encode("\xFF", TextEncoding::UTF16LE)), std::string("\xFD\xFF", 2));
}
