/*
 * Puts a red image as large as the screen under one or two masks and checks where it shows, for
 * both the stencil mask and the rectangle clip. Two further tests check that drawing after a mask
 * is unaffected, and that graphics wholly outside a rectangle mask are skipped and counted.
 */
#include <functional>
#include <vector>

#include "engine/ui/Mask.h"
#include "engine/ui/RectMask2D.h"
#include "tests/engine/ui/draw/UiDrawFixture.h"

namespace {

using namespace ArboTest;
using Engine::Color32;
using Engine::Image;

struct Probe {
  int x, y;
  Color32 expected;
};

// A masking object at (40, 20) of 60 x 50 holding a red image over the whole
// screen; a second mask, when asked, at (70, 30) of 60 x 50 inside the first.
struct MaskCase {
  const char* name;
  bool stencil;         // Mask, else RectMask2D
  // Read only for a Mask. With a RectMask2D the white image shows whatever this says.
  bool showMaskGraphic;
  bool nested;
  std::vector<Probe> probes;
};

const std::vector<MaskCase>& Cases() {
  // The first mask covers (40, 20) to (100, 70) and the second (70, 30) to (130, 80), so content
  // shows from (70, 30) to (100, 70). In the nested cases (45, 25) is white, inside the first
  // only, and (110, 45) is black, inside the second only.
  static const std::vector<MaskCase> cases = {
      {"MaskShowsItsContentOnlyInsideIt", true, true, false,
       {{45, 25, kRed}, {95, 65, kRed}, {35, 25, kBlack}, {105, 45, kBlack}, {60, 75, kBlack}}},
      {"MaskWithoutItsGraphicShowsOnlyTheContent", true, false, false, {{45, 25, kRed}, {35, 45, kBlack}}},
      {"NestedMasksShowTheOverlap", true, true, true,
       {{75, 35, kRed}, {95, 65, kRed}, {45, 25, kWhite}, {110, 45, kBlack}, {75, 25, kWhite}}},
      {"RectMask2DClipsToItsRectangle", false, true, false,
       {{45, 25, kRed}, {95, 65, kRed}, {35, 25, kBlack}, {105, 45, kBlack}}},
      {"NestedRectMask2DClipsToTheOverlap", false, true, true,
       {{75, 35, kRed}, {95, 65, kRed}, {45, 25, kWhite}, {110, 45, kBlack}, {65, 45, kWhite}}},
  };
  return cases;
}

class MaskDrawTest : public UiDrawTest, public ::testing::WithParamInterface<MaskCase> {
 protected:
  Engine::Component* Masking(Engine::Component* parent, float x, float y, bool stencil, bool show) {
    Image* image = Add<Image>("Mask", parent, x, y, 60, 50);  // white where it shows
    if (stencil) image->gameObject()->AddComponent<Engine::Mask>()->showMaskGraphic = show;
    else image->gameObject()->AddComponent<Engine::RectMask2D>();
    return image;
  }
};

TEST_P(MaskDrawTest, PixelsInsideAndOutside) {
  ASSERT_TRUE(OpenGl());
  const MaskCase& c = GetParam();
  Engine::Canvas* canvas = OverlayCanvas();
  Engine::Component* outer = Masking(canvas, 40, 20, c.stencil, c.showMaskGraphic);
  Engine::Component* holder = outer;
  // Positions are relative to the holder, so the holder's own place is taken off to bring the
  // content back to the screen's corner. Nested, that is 40 + 30 = 70 and 20 + 10 = 30.
  Engine::Vector2 at{-40, -20};
  if (c.nested) {
    holder = Masking(outer, 30, 10, c.stencil, false);
    at = {-70, -30};
  }
  Add<Image>("Content", holder, at.x, at.y, 160, 90, {1, 0, 0, 1})->gameObject();
  const Engine::PixelImage frame = Frame();
  for (const Probe& p : c.probes) EXPECT_TRUE(PixelNear(frame, p.x, p.y, p.expected)) << "at " << p.x << ", " << p.y;
}

INSTANTIATE_TEST_SUITE_P(Masks, MaskDrawTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiDrawTest, WhatFollowsAMaskIsNotMasked) {
  ASSERT_TRUE(OpenGl());
  Engine::Canvas* canvas = OverlayCanvas();
  Image* mask = Add<Image>("Mask", canvas, 40, 20, 60, 50);
  mask->gameObject()->AddComponent<Engine::Mask>()->showMaskGraphic = false;
  Add<Image>("Inside", mask, -40, -20, 160, 90, {1, 0, 0, 1});
  // Lies wholly outside the mask, so it would vanish if the mask still applied. The blue square
  // that follows lies inside the mask and must cover the red.
  Add<Image>("After", canvas, 0, 0, 20, 90, {0, 1, 0, 1});
  Add<Image>("Over", canvas, 50, 30, 10, 10, {0, 0, 1, 1});
  const Engine::PixelImage frame = Frame();
  EXPECT_TRUE(PixelNear(frame, 10, 45, kGreen));
  EXPECT_TRUE(PixelNear(frame, 55, 35, kBlue));
  EXPECT_TRUE(PixelNear(frame, 45, 25, kRed));
  EXPECT_TRUE(PixelNear(frame, 130, 80, kBlack));
}

TEST_F(UiDrawTest, GraphicsOutsideARectMask2DAreCulled) {
  ASSERT_TRUE(OpenGl());
  Engine::Canvas* canvas = OverlayCanvas();
  Engine::RectTransform* view = Place("View", canvas, 0, 0, 50, 50);
  view->gameObject()->AddComponent<Engine::RectMask2D>();
  Add<Image>("In", view, 0, 0, 10, 10);
  // Spans x 45..55 across the view's edge at 50. It counts as drawn, not culled, yet its pixels
  // stop at the edge: white at 47, black at 52.
  Add<Image>("Across", view, 45, 0, 10, 10);
  Add<Image>("Out", view, 60, 0, 10, 10);
  const Engine::PixelImage frame = Frame();
  EXPECT_EQ(Engine::CanvasRenderer::Get().lastFrame().graphics, 2);
  EXPECT_EQ(Engine::CanvasRenderer::Get().lastFrame().culled, 1);
  EXPECT_TRUE(PixelNear(frame, 47, 5, kWhite));
  EXPECT_TRUE(PixelNear(frame, 52, 5, kBlack));
  EXPECT_TRUE(PixelNear(frame, 65, 5, kBlack));
}

}  // namespace
