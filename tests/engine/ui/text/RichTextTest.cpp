// Colour, size and bold spans; unknown and unbalanced tags are text.
#include <string>

#include "engine/ui/text/RichText.h"
#include "engine/ui/text/Utf8.h"
#include "tests/engine/ui/text/TextFixture.h"

namespace TextTest {
namespace {

using Engine::Color;
using Engine::FontStyle;
using Engine::TextGenerator;

constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kRed{1, 0, 0, 1};

// The characters read, ASCII kept and others as "?", for readable comparisons.
std::string Characters(const Engine::StyledText& styled) {
  std::string out;
  for (const auto& c : styled.chars) {
    if (c.character < 0x80) out += static_cast<char>(c.character);
    else out += '?';
  }
  return out;
}

class RichTextTest : public TextFixture {
 protected:
  Engine::StyledText Parse(const std::string& text) {
    Engine::TextStyle base;
    base.size = 20;
    return Engine::ParseRichText(text, true, base);
  }
  const Engine::TextStyle& StyleOf(const Engine::StyledText& styled, size_t i) {
    return styled.styles[styled.chars.at(i).style];
  }
};

TEST_F(RichTextTest, ColourTagsColourTheirSpan) {
  TextGenerator generator;
  auto s = Settings(20, 400, 100);
  const auto& layout = generator.Populate("<color=#FF0000>ab</color>c<color=#00FF0080>d</color><color=blue>e</color>", s);
  ASSERT_EQ(layout.quads.size(), 5u);
  EXPECT_EQ(layout.quads[0].color, kRed);
  EXPECT_EQ(layout.quads[1].color, kRed);
  EXPECT_EQ(layout.quads[2].color, kWhite);
  EXPECT_EQ(layout.quads[3].color, (Color{0, 1, 0, 128 / 255.0f}));
  EXPECT_EQ(layout.quads[4].color, (Color{0, 0, 1, 1}));
  // The settings' colour tints every span.
  s.color = {0.5f, 0.5f, 0.5f, 1};
  EXPECT_EQ(generator.Populate("<color=red>a</color>b", s).quads[0].color, (Color{0.5f, 0, 0, 1}));
  EXPECT_EQ(generator.layout().quads[1].color, (Color{0.5f, 0.5f, 0.5f, 1}));
  // Tags are not drawn and take no room.
  TextGenerator plain;
  EXPECT_EQ(plain.GetPreferredWidth("abcde", s), generator.GetPreferredWidth("<color=red>abc</color>de", s));
  Color named;
  for (const char* name : {"red", "green", "blue", "white", "black", "yellow", "cyan", "magenta", "grey", "gray",
                           "orange", "purple", "lime", "navy", "silver", "teal", "brown", "maroon", "olive"})
    EXPECT_TRUE(Engine::NamedColor(name, named)) << name;
  EXPECT_FALSE(Engine::NamedColor("Red", named));
}

TEST_F(RichTextTest, SizeAndBoldTagsChangeTheGlyphs) {
  TextGenerator generator;
  auto s = Settings(20, 600, 200);
  const auto& layout = generator.Populate("H<size=40>H</size><b>H</b>H", s);
  ASSERT_EQ(layout.quads.size(), 4u);
  const auto height = [&](size_t i) { return layout.quads[i].max.y - layout.quads[i].min.y; };
  EXPECT_NEAR(height(1), 2 * height(0), 2.0f);
  EXPECT_EQ(height(3), height(0));
  // Each size and style draws from its own atlas; bold is DejaVu Sans Bold, wider.
  EXPECT_EQ(layout.quads[0].atlas, layout.quads[3].atlas);
  EXPECT_NE(layout.quads[1].atlas, layout.quads[0].atlas);
  EXPECT_NE(layout.quads[2].atlas, layout.quads[0].atlas);
  EXPECT_EQ(layout.atlases.size(), 3u);
  EXPECT_EQ(layout.atlases[layout.quads[2].atlas], mSans->At(20, FontStyle::Bold).atlas());
  EXPECT_GT(layout.quads[2].max.x - layout.quads[2].min.x, layout.quads[0].max.x - layout.quads[0].min.x);
  // The line is as tall as its tallest glyphs; all stand on one baseline.
  ASSERT_EQ(layout.lines.size(), 1u);
  EXPECT_NEAR(layout.lines[0].height, mSans->At(40, FontStyle::Normal).lineHeight(), 0.01f);
  EXPECT_EQ(layout.quads[0].min.y, layout.quads[1].min.y);
  EXPECT_EQ(layout.quads[0].min.y, layout.quads[3].min.y);
}

TEST_F(RichTextTest, TagsNest) {
  const auto styled = Parse("<b><color=red>a<size=30>b</size></color>c</b>d");
  ASSERT_EQ(Characters(styled), "abcd");
  EXPECT_EQ(StyleOf(styled, 0), (Engine::TextStyle{kRed, 20, true}));
  EXPECT_EQ(StyleOf(styled, 1), (Engine::TextStyle{kRed, 30, true}));
  EXPECT_EQ(StyleOf(styled, 2), (Engine::TextStyle{kWhite, 20, true}));
  EXPECT_EQ(StyleOf(styled, 3), (Engine::TextStyle{kWhite, 20, false}));
  EXPECT_EQ(styled.chars[3].style, 0u);  // back to the base style
  // Closing a kind closes its innermost tag, whatever else is open.
  const auto crossed = Parse("<color=red><b>a</color>b</b>c");
  ASSERT_EQ(Characters(crossed), "abc");
  EXPECT_EQ(StyleOf(crossed, 1), (Engine::TextStyle{kWhite, 20, true}));
  EXPECT_EQ(StyleOf(crossed, 2).bold, false);
  // Quoted values.
  EXPECT_EQ(StyleOf(Parse("<color=\"red\">a"), 0).color, kRed);
  EXPECT_EQ(StyleOf(Parse("<size='12'>a"), 0).size, 12);
}

TEST_F(RichTextTest, UnknownTagsAndBadValuesAreShownAsText) {
  for (const std::string text :
       {"<i>x</i>", "<color=#12>x", "<color=#GG0000>x", "<color=nocolour>x", "<size=0>x", "<size=-3>x",
        "<size=9999>x", "<size=12.5>x", "<size>x", "<b=1>x", "<Color=red>x", "< b>x", "<color=red", "<>x", "a < b > c"}) {
    const auto styled = Parse(text);
    EXPECT_EQ(Characters(styled), text) << text;
    for (const auto& c : styled.chars) EXPECT_EQ(c.style, 0u) << text;
  }
  // A tag longer than any real one is text, so "<" far from ">" costs nothing.
  const std::string longTag = "<color=" + std::string(100, 'a') + ">x";
  EXPECT_EQ(Characters(Parse(longTag)), longTag);
  // Laid out, they draw as their characters.
  TextGenerator generator;
  EXPECT_EQ(generator.Populate("<i>x</i>", Settings(20, 400, 100)).quads.size(), 8u);
}

TEST_F(RichTextTest, UnbalancedTagsAreSafe) {
  // A closing tag with nothing open is text; an open tag lasts to the end.
  const auto stray = Parse("</b>x</color>y</size>");
  EXPECT_EQ(Characters(stray), "</b>x</color>y</size>");
  const auto open = Parse("<b>x<color=red>y");
  ASSERT_EQ(Characters(open), "xy");
  EXPECT_TRUE(StyleOf(open, 0).bold);
  EXPECT_EQ(StyleOf(open, 1), (Engine::TextStyle{kRed, 20, true}));
  const auto twice = Parse("<b><b>x</b>y</b>z</b>");
  ASSERT_EQ(Characters(twice), "xyz</b>");
  EXPECT_TRUE(StyleOf(twice, 1).bold);
  EXPECT_FALSE(StyleOf(twice, 2).bold);
  // Without rich text, tags are plain characters.
  Engine::TextStyle base;
  EXPECT_EQ(Characters(Engine::ParseRichText("<b>x</b>", false, base)), "<b>x</b>");
  auto s = Settings(20, 400, 100);
  s.richText = false;
  TextGenerator generator;
  EXPECT_EQ(generator.Populate("<b>x</b>", s).quads.size(), 8u);
  // Many tags, deeply nested, never closed.
  std::string deep;
  for (int i = 0; i < 5000; ++i) deep += i % 2 ? "<b>" : "<color=#0000FF>";
  deep += "x";
  EXPECT_EQ(generator.Populate(deep, Settings(20, 400, 100)).quads.size(), 1u);
}

TEST_F(RichTextTest, CharactersKeepTheirByteOffsets) {
  const auto styled = Parse("<b>中</b>a\xFF");
  ASSERT_EQ(styled.chars.size(), 3u);
  EXPECT_EQ(styled.chars[0].character, U'中');
  EXPECT_EQ(styled.chars[0].byteIndex, 3u);
  EXPECT_EQ(styled.chars[1].byteIndex, 10u);
  EXPECT_EQ(styled.chars[2].character, Engine::kReplacementCharacter);
  EXPECT_EQ(styled.chars[2].byteIndex, 11u);
}

TEST(Utf8Test, InvalidSequencesReadAsOneReplacementEachAndAlwaysAdvance) {
  struct Case {
    std::string bytes;
    std::u32string expected;
  };
  const Case cases[] = {
      {"A\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", U"A\u00E9\u4E2D\U0001F600"},
      {"\x80", U"\uFFFD"},
      {"\xC0\xAF", U"\uFFFD\uFFFD"},          // overlong: neither byte starts a character
      {"\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD"},  // overlong three-byte form
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // a surrogate
      {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
      {"\xE4\xB8", U"\uFFFD"},                // cut short at the end
      {"\xE4\xB8" "A", U"\uFFFDA"},           // cut short by a character
      {"\xFF\xFE", U"\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) {
    std::u32string decoded;
    for (size_t at = 0; at < c.bytes.size();) {
      const size_t before = at;
      decoded += Engine::NextUtf8(c.bytes, at);
      ASSERT_GT(at, before);
    }
    EXPECT_EQ(decoded, c.expected) << c.bytes;
  }
}

}  // namespace
}  // namespace TextTest
