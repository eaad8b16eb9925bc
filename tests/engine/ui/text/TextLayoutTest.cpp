// Layout: bounds, alignment, wrapping, line ends, truncation, best fit, the cache and
// what atlas growth does to texts already laid out.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <string>

#include "tests/engine/ui/text/TextFixture.h"

namespace TextTest {
namespace {

using Engine::Font;
using Engine::HorizontalWrapMode;
using Engine::TextAnchor;
using Engine::TextGenerator;
using Engine::VerticalWrapMode;

// The pen width of a text in a face as FreeType designs it: unhinted advances plus
// kerning, at a pixel size; and the face's line height there.
struct Designed {
  float width = 0, lineHeight = 0;
};
Designed Design(const char* path, int size, const std::u32string& text) {
  FT_Library library;
  FT_Init_FreeType(&library);
  FT_Face face;
  Designed out;
  if (FT_New_Face(library, path, 0, &face) == 0) {
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
    FT_UInt previous = 0;
    for (char32_t c : text) {
      const FT_UInt glyph = FT_Get_Char_Index(face, c);
      FT_Vector kerning{0, 0};
      if (previous) FT_Get_Kerning(face, previous, glyph, FT_KERNING_UNFITTED, &kerning);
      FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING);
      out.width += static_cast<float>(kerning.x) / 64.0f + static_cast<float>(face->glyph->linearHoriAdvance) / 65536.0f;
      previous = glyph;
    }
    out.lineHeight = static_cast<float>(face->size->metrics.height) / 64.0f;
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return out;
}

std::vector<uint32_t> Starts(const Engine::TextLayout& layout) {
  std::vector<uint32_t> starts;
  for (const auto& line : layout.lines) starts.push_back(line.startIndex);
  return starts;
}

class TextLayoutTest : public TextFixture {};

TEST_F(TextLayoutTest, BoundsOfAKnownStringMatchTheFontsDesign) {
  const Designed designed = Design(kDejaVuSans, 20, U"Hello, World");
  EXPECT_NEAR(designed.width, 120.7f, 0.1f);
  EXPECT_EQ(designed.lineHeight, 23.0f);
  TextGenerator generator;
  const auto& layout = generator.Populate("Hello, World", Settings(20, 400, 100));
  EXPECT_NEAR(layout.bounds.width, designed.width, 1.0f);
  EXPECT_NEAR(layout.bounds.height, 23.0f, 0.01f);
  EXPECT_EQ(layout.bounds.x, -200.0f);
  EXPECT_EQ(layout.bounds.yMax(), 50.0f);
  ASSERT_EQ(layout.quads.size(), 11u);  // the space draws nothing
  ASSERT_EQ(layout.lines.size(), 1u);
  EXPECT_EQ(layout.lines[0].startIndex, 0u);
  EXPECT_EQ(layout.lines[0].topY, 50.0f);
  EXPECT_EQ(layout.fontSize, 20);
  // Glyphs stand on the baseline (top - ascender 19), "l" rises above "o".
  const auto& h = layout.quads[0];
  EXPECT_NEAR(h.min.y, 50 - 19, 1.0f);
  EXPECT_NEAR(h.min.x, -200 + 2, 1.5f);
  EXPECT_GT(layout.quads[2].max.y, layout.quads[4].max.y);
  for (const auto& quad : layout.quads) {
    EXPECT_GE(quad.min.x, layout.bounds.xMin() - 1);
    EXPECT_LE(quad.max.x, layout.bounds.xMax() + 2);
    EXPECT_EQ(quad.color, (Engine::Color{1, 1, 1, 1}));
  }
  EXPECT_NEAR(generator.GetPreferredWidth("Hello, World", Settings(20, 400, 100)), layout.bounds.width, 0.001f);
}

TEST_F(TextLayoutTest, AlignmentPlacesTheLinesInTheRectangle) {
  const float w = Design(kDejaVuSans, 20, U"Hi").width;
  // A 200 x 100 rectangle centred on the pivot; one line 23 high.
  struct Case {
    TextAnchor anchor;
    float left, top;
  };
  const Case cases[] = {
      {TextAnchor::UpperLeft, -100, 50},          {TextAnchor::UpperCenter, -w / 2, 50},
      {TextAnchor::UpperRight, 100 - w, 50},      {TextAnchor::MiddleLeft, -100, 11.5f},
      {TextAnchor::MiddleCenter, -w / 2, 11.5f},  {TextAnchor::MiddleRight, 100 - w, 11.5f},
      {TextAnchor::LowerLeft, -100, -27},         {TextAnchor::LowerCenter, -w / 2, -27},
      {TextAnchor::LowerRight, 100 - w, -27},
  };
  for (const auto& c : cases) {
    TextGenerator generator;
    const auto& layout = generator.Populate("Hi", Settings(20, 200, 100, c.anchor));
    const std::string name = Engine::EnumNames<TextAnchor>::ToString(c.anchor);
    EXPECT_NEAR(layout.bounds.xMin(), c.left, 1.0f) << name;
    EXPECT_NEAR(layout.bounds.yMax(), c.top, 1.0f) << name;
    EXPECT_NEAR(layout.bounds.height, 23, 0.01f) << name;
    EXPECT_NEAR(layout.lines[0].topY, layout.bounds.yMax(), 0.01f) << name;
  }
  // Each line is aligned on its own.
  TextGenerator generator;
  const auto& layout = generator.Populate("Hi\nHello there", Settings(20, 300, 100, TextAnchor::UpperRight));
  ASSERT_EQ(layout.lines.size(), 2u);
  EXPECT_NEAR(layout.quads[1].max.x, layout.quads.back().max.x, 2.0f);  // both lines end at the right edge
  EXPECT_NEAR(layout.bounds.xMax(), 150, 1.0f);
}

TEST_F(TextLayoutTest, WrappingEndsLinesAtTheWordThatDoesNotFit) {
  const std::string text = "The quick brown fox jumps over the lazy dog";
  const float fits = Design(kDejaVuSans, 20, U"The quick brown").width;
  ASSERT_LT(fits + 4, Design(kDejaVuSans, 20, U"The quick brown fox").width);
  auto s = Settings(20, fits + 2, 500);
  TextGenerator generator;
  const auto& layout = generator.Populate(text, s);
  ASSERT_GE(layout.lines.size(), 3u);
  EXPECT_EQ(layout.lines[0].startIndex, 0u);
  EXPECT_EQ(layout.lines[1].startIndex, text.find("fox"));
  EXPECT_NEAR(layout.bounds.width, fits, 1.0f);  // the space before "fox" is not counted
  EXPECT_EQ(layout.quads.size(), 35u);           // every letter shown, no space drawn
  for (size_t i = 1; i < layout.lines.size(); ++i) {
    EXPECT_NE(text[layout.lines[i].startIndex], ' ');
    EXPECT_EQ(text[layout.lines[i].startIndex - 1], ' ');  // every break at a space
  }
  // Overflow keeps one line whatever the width.
  s.horizontalOverflow = HorizontalWrapMode::Overflow;
  TextGenerator overflow;
  EXPECT_EQ(overflow.Populate(text, s).lines.size(), 1u);
  EXPECT_GT(overflow.layout().bounds.width, s.rect.width);
  // A word longer than the width is cut where it must be.
  TextGenerator narrow;
  const auto& cut = narrow.Populate("Incomprehensibilities", Settings(20, 60, 500));
  EXPECT_GT(cut.lines.size(), 2u);
  EXPECT_EQ(cut.quads.size(), 21u);
  EXPECT_LE(cut.bounds.width, 60.0f);
}

TEST_F(TextLayoutTest, ChineseBreaksBetweenAnyTwoCharactersButNotBeforeClosingPunctuation) {
  const float em = Design(kMicroHei, 20, U"一").width;
  auto s = Settings(20, 3 * em + 1, 500);
  TextGenerator generator;
  // Three characters a line; each is three bytes.
  EXPECT_EQ(Starts(generator.Populate("一二三四五六七八", s)), (std::vector<uint32_t>{0, 9, 18}));
  // "，" would start the second line: "三" goes down with it.
  EXPECT_EQ(Starts(generator.Populate("一二三，四五", s)), (std::vector<uint32_t>{0, 6, 15}));
  EXPECT_EQ(Starts(generator.Populate("一二三。", s)), (std::vector<uint32_t>{0, 6}));
  // Nor after opening punctuation: "（" goes down with what it opens.
  EXPECT_EQ(Starts(generator.Populate("一二（三）", s)), (std::vector<uint32_t>{0, 6}));
  // Latin next to Chinese may break there; a Latin word stays whole.
  const float ab = Design(kDejaVuSans, 20, U"ab").width;
  auto mixed = Settings(20, ab + em + 1, 500);
  EXPECT_EQ(Starts(generator.Populate("ab中文", mixed)), (std::vector<uint32_t>{0, 5}));
  EXPECT_EQ(Starts(generator.Populate("中abc", mixed)), (std::vector<uint32_t>{0, 3}));
  // An ideographic space is a space: it hangs at the end of the line.
  EXPECT_EQ(Starts(generator.Populate("一二三\u3000四", s)), (std::vector<uint32_t>{0, 12}));
}

TEST_F(TextLayoutTest, NewlinesBreakAndTheLastEmptyLineCounts) {
  TextGenerator generator;
  auto s = Settings(20, 400, 400);
  EXPECT_EQ(Starts(generator.Populate("ab\ncd", s)), (std::vector<uint32_t>{0, 3}));
  EXPECT_EQ(generator.layout().bounds.height, 46.0f);
  EXPECT_EQ(Starts(generator.Populate("ab\n", s)), (std::vector<uint32_t>{0, 3}));
  EXPECT_EQ(Starts(generator.Populate("\n\n", s)), (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(Starts(generator.Populate("a\r\nb", s)).size(), 2u);
  EXPECT_EQ(generator.layout().quads.size(), 2u);  // "\r" draws nothing
  EXPECT_TRUE(generator.Populate("", s).lines.empty());
  EXPECT_EQ(generator.layout().bounds.height, 0.0f);
  EXPECT_EQ(generator.GetPreferredHeight("", s), 0.0f);
}

TEST_F(TextLayoutTest, TruncateDropsLinesThatDoNotFitWhole) {
  auto s = Settings(20, 400, 50);  // two lines of 23
  TextGenerator generator;
  const auto& layout = generator.Populate("one\ntwo\nthree", s);
  EXPECT_EQ(layout.lines.size(), 2u);
  EXPECT_EQ(layout.quads.size(), 6u);
  EXPECT_EQ(layout.bounds.height, 46.0f);
  s.verticalOverflow = VerticalWrapMode::Overflow;
  EXPECT_EQ(generator.Populate("one\ntwo\nthree", s).lines.size(), 3u);
  EXPECT_EQ(generator.layout().quads.size(), 11u);
  EXPECT_EQ(generator.layout().bounds.height, 69.0f);
  EXPECT_EQ(generator.GetPreferredHeight("one\ntwo\nthree", s), 69.0f);
  // Middle alignment centres what is shown.
  auto middle = Settings(20, 400, 50, TextAnchor::MiddleLeft);
  TextGenerator centred;
  EXPECT_NEAR(centred.Populate("one\ntwo\nthree", middle).bounds.yMax(), 23, 0.01f);
}

TEST_F(TextLayoutTest, LineSpacingScalesEachLine) {
  auto s = Settings(20, 400, 400);
  s.lineSpacing = 1.5f;
  TextGenerator generator;
  const auto& layout = generator.Populate("ab\ncd", s);
  ASSERT_EQ(layout.lines.size(), 2u);
  EXPECT_NEAR(layout.lines[0].height, 34.5f, 0.01f);
  EXPECT_NEAR(layout.lines[0].topY - layout.lines[1].topY, 34.5f, 0.01f);
  EXPECT_NEAR(layout.bounds.height, 69.0f, 0.01f);
}

TEST_F(TextLayoutTest, PreferredSizesMeasureWithoutWrappingAndWithTheRectanglesWidth) {
  const std::string text = "The quick brown fox jumps over the lazy dog";
  TextGenerator generator;
  auto s = Settings(20, 150, 30);
  EXPECT_NEAR(generator.GetPreferredWidth(text, s), Design(kDejaVuSans, 20, U"The quick brown fox jumps over the lazy dog").width, 0.5f);
  const float height = generator.GetPreferredHeight(text, s);
  TextGenerator wrapped;
  s.verticalOverflow = VerticalWrapMode::Overflow;
  EXPECT_EQ(height, 23.0f * static_cast<float>(wrapped.Populate(text, s).lines.size()));
  EXPECT_GT(height, 60.0f);
  EXPECT_EQ(generator.layoutCount(), 0u);  // measuring lays nothing out
}

TEST_F(TextLayoutTest, BestFitReachesTheLargestSizeThatFits) {
  const std::string text = "The quick brown fox jumps over the lazy dog";
  auto s = Settings(20, 150, 60);
  s.resizeTextForBestFit = true;
  s.resizeTextMinSize = 6;
  s.resizeTextMaxSize = 60;
  TextGenerator generator;
  const auto& layout = generator.Populate(text, s);
  const int size = layout.fontSize;
  EXPECT_GT(size, 6);
  EXPECT_LT(size, 60);
  EXPECT_EQ(layout.quads.size(), 35u);  // all of it shown
  EXPECT_LE(layout.bounds.height, 60.0f);
  EXPECT_LE(layout.bounds.width, 150.0f);
  // One size up does not fit: a line would be dropped or a word cut.
  auto larger = Settings(size + 1, 150, 60);
  TextGenerator check;
  const auto& bigger = check.Populate(text, larger);
  const float word = check.GetPreferredWidth("jumps", larger);
  EXPECT_TRUE(bigger.quads.size() < 35u || word > 150.0f) << size;

  // Without wrapping the width is what limits it.
  auto line = Settings(20, 100, 100);
  line.horizontalOverflow = HorizontalWrapMode::Overflow;
  line.resizeTextForBestFit = true;
  line.resizeTextMinSize = 4;
  line.resizeTextMaxSize = 40;
  TextGenerator single;
  const int fitted = single.Populate("Hello, World", line).fontSize;
  EXPECT_LE(single.layout().bounds.width, 100.0f);
  EXPECT_GT(Design(kDejaVuSans, fitted + 1, U"Hello, World").width, 100.0f);
  // Nothing fits: the smallest size.
  line.rect = {-1, -1, 2, 2};
  EXPECT_EQ(single.Populate("Hello, World", line).fontSize, 4);
}

TEST_F(TextLayoutTest, AnUnchangedTextReturnsItsLayoutWithoutLayingOut) {
  TextGenerator generator;
  auto s = Settings(20, 200, 100);
  const auto* first = &generator.Populate("Hello", s);
  EXPECT_EQ(generator.layoutCount(), 1u);
  for (int frame = 0; frame < 5; ++frame) EXPECT_EQ(&generator.Populate("Hello", s), first);
  EXPECT_EQ(generator.layoutCount(), 1u);
  generator.Populate("Hello!", s);
  EXPECT_EQ(generator.layoutCount(), 2u);
  s.rect.width = 300;
  generator.Populate("Hello!", s);
  EXPECT_EQ(generator.layoutCount(), 3u);
  s.color = {1, 0, 0, 1};
  EXPECT_EQ(generator.Populate("Hello!", s).quads[0].color, (Engine::Color{1, 0, 0, 1}));
  EXPECT_EQ(generator.layoutCount(), 4u);
  generator.Invalidate();
  generator.Populate("Hello!", s);
  EXPECT_EQ(generator.layoutCount(), 5u);
}

TEST_F(TextLayoutTest, InvalidUtf8ShowsReplacementCharacters) {
  TextGenerator generator;
  auto s = Settings(20, 400, 100);
  // A stray continuation byte, a byte that never starts a character, a cut sequence.
  const auto& layout = generator.Populate("a\x80" "b\xFF" "c\xE4\xB8", s);
  ASSERT_EQ(layout.quads.size(), 6u);
  TextGenerator reference;
  const auto& replacement = reference.Populate("\xEF\xBF\xBD", s);  // U+FFFD itself
  ASSERT_EQ(replacement.quads.size(), 1u);
  const auto mark = Shown(replacement, replacement.quads[0]);
  EXPECT_GT(Sum(mark), 0);
  for (size_t i : {1u, 3u, 5u}) EXPECT_EQ(Shown(layout, layout.quads[i]), mark) << i;
  // Every byte value, in every order we try, lays out.
  std::string bytes;
  for (int round = 0; round < 3; ++round)
    for (int b = 255; b >= 0; --b) bytes.push_back(static_cast<char>((b * (round + 7)) & 0xFF));
  TextGenerator any;
  EXPECT_FALSE(any.Populate(bytes, Settings(16, 300, 3000)).lines.empty());
}

TEST_F(TextLayoutTest, AtlasGrowthLaysEarlierTextsOutAgainWithTheirGlyphs) {
  auto font = Font::FromBytes("Hei", FileBytes(kMicroHei), "test");
  ASSERT_NE(font, nullptr);
  font->SetAtlasSides(64, 2048);
  auto s = Settings(20, 4000, 4000);
  s.font = font;
  TextGenerator first;
  const auto& hello = first.Populate("Hello", s);
  ASSERT_EQ(hello.quads.size(), 5u);
  std::vector<std::vector<uint8_t>> before;
  for (const auto& quad : hello.quads) before.push_back(Shown(hello, quad));
  const Engine::GlyphAtlas* atlas = hello.atlases[0];
  EXPECT_EQ(atlas->width(), 64);

  std::string many;
  for (char32_t c = 0x4E00; c < 0x4E00 + 400; ++c) {
    many += static_cast<char>(0xE0 | (c >> 12));
    many += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    many += static_cast<char>(0x80 | (c & 0x3F));
  }
  TextGenerator second;
  const auto& chinese = second.Populate(many, s);
  EXPECT_GT(atlas->width(), 64);
  EXPECT_EQ(atlas->clears(), 0u);
  EXPECT_EQ(chinese.quads.size(), 400u);
  for (const auto& quad : chinese.quads) ASSERT_GT(Sum(Shown(chinese, quad)), 0);

  // The first text's coordinates were made for the smaller atlas: it is laid out again
  // and shows the same pixels.
  const auto& again = first.Populate("Hello", s);
  EXPECT_EQ(first.layoutCount(), 2u);
  for (size_t i = 0; i < again.quads.size(); ++i) EXPECT_EQ(Shown(again, again.quads[i]), before[i]) << i;
}

TEST_F(TextLayoutTest, AFullAtlasAtItsLimitIsPackedAgain) {
  auto font = Font::FromBytes("Hei", FileBytes(kMicroHei), "test");
  ASSERT_NE(font, nullptr);
  font->SetAtlasSides(64, 128);
  auto s = Settings(20, 4000, 4000);
  s.font = font;
  TextGenerator first;
  const auto& hello = first.Populate("Hello", s);
  std::vector<std::vector<uint8_t>> before;
  for (const auto& quad : hello.quads) before.push_back(Shown(hello, quad));
  const Engine::GlyphAtlas* atlas = hello.atlases[0];

  std::string many;
  for (char32_t c = 0x4E00; c < 0x4E00 + 120; ++c) {
    many += static_cast<char>(0xE0 | (c >> 12));
    many += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    many += static_cast<char>(0x80 | (c & 0x3F));
  }
  TextGenerator second;
  const auto& chinese = second.Populate(many, s);
  EXPECT_GT(atlas->clears(), 0u);
  EXPECT_EQ(atlas->width(), 128);
  // More than the atlas holds: what is shown is right, what could not stay is left out.
  EXPECT_GT(chinese.quads.size(), 10u);
  EXPECT_LT(chinese.quads.size(), 120u);
  for (const auto& quad : chinese.quads) ASSERT_GT(Sum(Shown(chinese, quad)), 0);

  const auto& again = first.Populate("Hello", s);
  EXPECT_EQ(first.layoutCount(), 2u);
  ASSERT_EQ(again.quads.size(), before.size());
  for (size_t i = 0; i < again.quads.size(); ++i) EXPECT_EQ(Shown(again, again.quads[i]), before[i]) << i;
}

}  // namespace
}  // namespace TextTest
