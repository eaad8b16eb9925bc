/*
 * Draws Text components on an overlay canvas, reads the frame back and compares the lit pixels
 * with what the text layout says. A drawing test places a Text in screen pixels, sets its fields,
 * calls Frame() and passes the image to LitPixels(); cachedLayout() is read after the frame, so
 * that layout and picture belong together. One test asks only for preferred sizes and so needs no
 * GL device.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/ui/layout/LayoutUtility.h"
#include "tests/engine/ui/draw/UiDrawFixture.h"

namespace {

using namespace ArboTest;
using Engine::Text;

struct Lit {
  int count = 0;
  // The start values lose against the first lit pixel. If nothing is lit the box stays inside out,
  // with minX at 1 << 30 and maxX at -1.
  int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
  int redder = 0;  // lit pixels whose red is well above green and blue
};

// A pixel counts by its brightest channel, so pure red (255, 0, 0) is as lit as white. The default
// threshold of 96 leaves out the faintest smoothed edges.
Lit LitPixels(const Engine::PixelImage& frame, int threshold = 96) {
  Lit lit;
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x) {
      const Engine::Color32 c = frame.At(x, y);
      const uint8_t p[3] = {c.r, c.g, c.b};
      if (std::max({p[0], p[1], p[2]}) < threshold) continue;
      ++lit.count;
      lit.minX = std::min(lit.minX, x);
      lit.maxX = std::max(lit.maxX, x);
      lit.minY = std::min(lit.minY, y);
      lit.maxY = std::max(lit.maxY, y);
      // The sums are made in int, so 200 + 64 is 264 and does not wrap. On black, even the dimmest
      // lit red, (96, 0, 0), passes because 96 > 64.
      if (p[0] > p[1] + 64 && p[0] > p[2] + 64) ++lit.redder;
    }
  return lit;
}

struct TextCase {
  const char* name;
  const char* text;
  int fontSize;
};

class TextDrawTest : public UiDrawTest, public ::testing::WithParamInterface<TextCase> {};

// Each text drawn in a 140 x 60 rectangle at (10, 15): its pixels lie inside the
// layout's bounds there, and the first glyph's middle is lit.
TEST_P(TextDrawTest, GlyphsDrawInsideTheLayoutBounds) {
  ASSERT_TRUE(OpenGl());
  Engine::Canvas* canvas = OverlayCanvas();
  Text* text = Add<Text>("Text", canvas, 10, 15, 140, 60);
  text->text = GetParam().text;
  text->fontSize = GetParam().fontSize;
  const Engine::PixelImage frame = Frame();
  const Engine::TextLayout& layout = text->cachedLayout();
  ASSERT_FALSE(layout.quads.empty());
  const Engine::Rect b = layout.bounds;  // relative to the pivot, the rectangle's bottom-left
  const Lit lit = LitPixels(frame);
  EXPECT_GT(lit.count, 20);
  // The bounds are fractions and the cast cuts them off, so one pixel of slack is given on each
  // side: an xMin of 2.7 allows pixels from 10 + 2 - 1 = 11.
  EXPECT_GE(lit.minX, 10 + static_cast<int>(b.xMin()) - 1);
  EXPECT_LE(lit.maxX, 10 + static_cast<int>(b.xMax()) + 1);
  EXPECT_GE(lit.minY, 15 + static_cast<int>(b.yMin()) - 1);
  EXPECT_LE(lit.maxY, 15 + static_cast<int>(b.yMax()) + 1);
  // Lying inside the bounds would also hold for a single glyph, so the lit part must span more
  // than half the width.
  EXPECT_GT(lit.maxX - lit.minX, b.width / 2);
  // The first glyph is drawn where its quad is.
  const Engine::TextQuad& q = layout.quads.front();
  int litInQuad = 0;
  // The quad's corners have the same origin as the bounds, hence the same 10 and 15. Only nearly
  // full pixels, above 200, count here.
  for (int y = 15 + static_cast<int>(q.min.y); y < 15 + static_cast<int>(q.max.y); ++y)
    for (int x = 10 + static_cast<int>(q.min.x); x < 10 + static_cast<int>(q.max.x); ++x)
      if (frame.At(x, y).r > 200) ++litInQuad;
  EXPECT_GT(litInQuad, 3);
}

// The names become the end of the test names, where googletest wants plain letters and digits; the
// texts themselves would not do.
INSTANTIATE_TEST_SUITE_P(Texts, TextDrawTest,
                         ::testing::Values(TextCase{"English", "Hello", 24}, TextCase{"Chinese", "你好世界", 24},
                                           TextCase{"Mixed", "Play 开始", 20}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiDrawTest, RichTextColoursItsPart) {
  ASSERT_TRUE(OpenGl());
  Engine::Canvas* canvas = OverlayCanvas();
  Text* text = Add<Text>("Text", canvas, 0, 0, 160, 90);
  text->text = "<color=#FF0000>红色</color>";
  text->fontSize = 30;
  const Lit red = LitPixels(Frame());
  EXPECT_GT(red.count, 30);
  // Smoothed edges of red on black stay red, only darker, so every lit pixel must count as redder.
  // White has equal channels, so below none may.
  EXPECT_EQ(red.redder, red.count);
  text->SetText("白色");
  const Lit white = LitPixels(Frame());
  EXPECT_GT(white.count, 30);
  EXPECT_EQ(white.redder, 0);
}

TEST_F(UiDrawTest, ALongTextWrapsOntoLinesBelow) {
  ASSERT_TRUE(OpenGl());
  Engine::Canvas* canvas = OverlayCanvas();
  Text* text = Add<Text>("Text", canvas, 0, 0, 60, 90);
  text->text = "one two three four";
  text->fontSize = 14;
  const Lit lit = LitPixels(Frame());
  EXPECT_GE(text->cachedLayout().lines.size(), 2u);
  // The rectangle covers columns 0 to 59, so this leaves one column of slack. At size 14 a single
  // line is too low to span more than 20 rows, so the next check needs a second line.
  EXPECT_LT(lit.maxX, 61);
  EXPECT_GT(lit.maxY - lit.minY, 20);
  text->horizontalOverflow = Engine::HorizontalWrapMode::Overflow;
  // The overflow mode is a bare field, and a frame has already been drawn with the old value; this
  // call asks for the text to be built again.
  text->SetVerticesDirty();
  const Lit wide = LitPixels(Frame());
  EXPECT_EQ(text->cachedLayout().lines.size(), 1u);
  EXPECT_GT(wide.maxX, 61);
}

TEST_F(UiDrawTest, BestFitShrinksAnOverlongText) {
  ASSERT_TRUE(OpenGl());
  Engine::Canvas* canvas = OverlayCanvas();
  Text* text = Add<Text>("Text", canvas, 0, 0, 100, 20);
  text->text = "A rather long caption";
  text->fontSize = 40;
  text->resizeTextForBestFit = true;
  text->resizeTextMinSize = 6;
  text->resizeTextMaxSize = 40;
  const Lit lit = LitPixels(Frame());
  // The layout reports the size that was chosen, not the 40 asked for. A box 20 high forces it
  // below 20, and resizeTextMinSize keeps it from going under 6.
  const int size = text->cachedLayout().fontSize;
  EXPECT_LT(size, 20);
  EXPECT_GE(size, 6);
  EXPECT_LE(lit.maxX, 101);
  EXPECT_LE(lit.maxY, 21);
}

TEST_F(UiDrawTest, TextGivesItsPreferredSizeToTheLayout) {
  Engine::Canvas* canvas = OverlayCanvas();
  Text* text = Add<Text>("Text", canvas, 0, 0, 50, 90);
  text->text = "one two three four";
  text->fontSize = 14;
  const float width = text->preferredWidth();
  EXPECT_GT(width, 50);
  EXPECT_FLOAT_EQ(Engine::LayoutUtility::GetPreferredWidth(*text->rectTransform()), width);
  // The width is that of the text on one line, more than the 50 it has. The height is for the text
  // wrapped into those 50, so it exceeds two lines of 14.
  EXPECT_GT(text->preferredHeight(), 14 * 2);
  text->text = "one";
  // Only the field was assigned, with no dirty call, and the preferred width must still follow it.
  EXPECT_LT(text->preferredWidth(), width);
}

TEST_F(UiDrawTest, AFontThatDidNotLoadDrawsNothing) {
  ASSERT_TRUE(OpenGl());
  Engine::Canvas* canvas = OverlayCanvas();
  Text* text = Add<Text>("Text", canvas, 0, 0, 160, 90);
  text->text = "Hello";
  text->fontSize = 30;
  // The four bytes are no font, so FromBytes() gives null and logs one error. The count of one at
  // the end also shows that drawing with a null font logs nothing more.
  text->font = Engine::Font::FromBytes("Broken", {1, 2, 3, 4}, "Fonts/Broken.ttf");
  EXPECT_EQ(text->font, nullptr);
  EXPECT_EQ(LitPixels(Frame()).count, 0);
  EXPECT_EQ(LogOf(Engine::LogLevel::Error).size(), 1u);
}

}  // namespace
