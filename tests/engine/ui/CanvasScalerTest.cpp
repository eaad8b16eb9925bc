// The scaler's factor and the root canvas's size at a few screen sizes.
#include <cmath>

#include "engine/core/Transform.h"
#include "engine/ui/CanvasScaler.h"
#include "tests/support/UiFixture.h"

using namespace Engine;

namespace {

// Checks how a canvas scaler turns the screen's size into a scale factor, and that layout and hit
// testing follow it. The first test drives one canvas through a table of screens and modes,
// stepping a frame after each change before it reads the canvas. The others tap on a scaled canvas
// and put a scaler on a nested canvas, where it must have no effect.
class CanvasScalerTest : public ArboTest::UiFixture {};

TEST_F(CanvasScalerTest, TheRootCanvasTakesTheScreenOverItsScaleFactor) {
  using Mode = CanvasScaler::ScaleMode;
  using Match = CanvasScaler::ScreenMatchMode;
  struct Case {
    int width, height;
    Mode mode;
    Match match;
    float matchWidthOrHeight;
    float scale;  // expected
  };
  // Against 800 x 600, a 1600 x 600 screen has the ratios 2 (width) and 1 (height). Match 0 takes
  // the width's, 1 the height's, and 0.5 their geometric mean, sqrt(2 * 1); 400 x 1200 gives
  // sqrt(0.5 * 2) = 1. Expand takes the smaller ratio, Shrink the larger.
  const Case cases[] = {
      {800, 600, Mode::ScaleWithScreenSize, Match::MatchWidthOrHeight, 0, 1},
      {1600, 600, Mode::ScaleWithScreenSize, Match::MatchWidthOrHeight, 0, 2},
      {1600, 600, Mode::ScaleWithScreenSize, Match::MatchWidthOrHeight, 1, 1},
      {1600, 600, Mode::ScaleWithScreenSize, Match::MatchWidthOrHeight, 0.5f, std::sqrt(2.0f)},
      {400, 1200, Mode::ScaleWithScreenSize, Match::MatchWidthOrHeight, 0.5f, 1},
      {1280, 720, Mode::ScaleWithScreenSize, Match::MatchWidthOrHeight, 0, 1.6f},
      {1280, 720, Mode::ScaleWithScreenSize, Match::MatchWidthOrHeight, 1, 1.2f},
      {1600, 600, Mode::ScaleWithScreenSize, Match::Expand, 0, 1},
      {1600, 600, Mode::ScaleWithScreenSize, Match::Shrink, 0, 2},
      {800, 600, Mode::ConstantPixelSize, Match::MatchWidthOrHeight, 0, 2},  // its scaleFactor
  };
  Canvas* canvas = MakeCanvas("Canvas");
  auto* scaler = canvas->gameObject()->AddComponent<CanvasScaler>();
  scaler->referenceResolution = {800, 600};
  // Counts in the ConstantPixelSize row alone; the other rows expect the screen's ratio, not
  // multiplied by it.
  scaler->scaleFactor = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", match " +
                 std::to_string(c.matchWidthOrHeight));
    Screen::SetResolution(c.width, c.height);
    scaler->uiScaleMode = c.mode;
    scaler->screenMatchMode = c.match;
    scaler->matchWidthOrHeight = c.matchWidthOrHeight;
    Step();
    EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-4f);
    const Rect r = canvas->GetComponent<RectTransform>()->rect();
    // For example, 1280 x 720 at 1.6 makes a canvas of 800 x 450 units.
    EXPECT_NEAR(r.width, c.width / c.scale, 1e-2f);
    EXPECT_NEAR(r.height, c.height / c.scale, 1e-2f);
    // World units are pixels: the canvas covers the screen exactly.
    Vector3 corners[4];
    canvas->GetComponent<RectTransform>()->GetWorldCorners(corners);
    EXPECT_NEAR(corners[0].x, 0, 1e-2f);
    EXPECT_NEAR(corners[0].y, 0, 1e-2f);
    EXPECT_NEAR(corners[2].x, c.width, 1e-2f);
    EXPECT_NEAR(corners[2].y, c.height, 1e-2f);
  }
}

TEST_F(CanvasScalerTest, AScaledCanvasIsStillHitWhereItShows) {
  Screen::SetResolution(1600, 1200);
  Canvas* canvas = MakeCanvas("Canvas");
  auto* scaler = canvas->gameObject()->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {800, 600};
  // 100 x 100 canvas units at (100, 100) are 200 x 200 pixels at (200, 200).
  Record(MakeTarget("A", canvas, 100, 100, 100, 100), ArboTest::Recorder::Only({EventKind::PointerClick}));
  // 390 / 2 = 195 is inside the target's 100..200 units and 410 / 2 = 205 is outside, so just one
  // click is logged.
  Tap({390, 390});
  Tap({410, 410});
  EXPECT_EQ(log, (std::vector<std::string>{"A:click"}));
}

TEST_F(CanvasScalerTest, AScalerOnANestedCanvasDoesNothing) {
  Canvas* root = MakeCanvas("Root");
  Canvas* nested = MakeCanvas("Nested", 0, root->gameObject());
  auto* scaler = nested->gameObject()->AddComponent<CanvasScaler>();
  // Differs from the 1 expected below, so it would show if it reached either canvas.
  scaler->scaleFactor = 3;
  Step();
  EXPECT_EQ(nested->scaleFactor(), 1);
  EXPECT_EQ(root->scaleFactor(), 1);
}

}  // namespace
