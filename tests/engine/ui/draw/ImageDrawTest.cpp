/*
 * Draws one image per case and compares chosen pixels with the colours its type, fill and sprite
 * should give; further tests cover raw images, native and preferred sizes, and hit testing by
 * alpha. The sprites are tiny generated pictures with hard colour edges, so a probe a pixel or two
 * from an edge shows where that edge fell. The size and hit tests draw no frame and open no GL
 * context.
 */
#include <functional>
#include <vector>

#include "tests/engine/ui/draw/UiDrawFixture.h"

namespace {

using namespace ArboTest;
using Engine::Color32;
using Engine::Image;

struct Probe {
  int x, y;
  Color32 expected;
};

struct ImageCase {
  const char* name;
  // Sets plain fields only; it runs before the first frame, so nothing needs marking dirty.
  std::function<void(Image&)> setup;  // on a 40 x 40 image at (20, 20), white
  std::vector<Probe> probes;
};

// Sprites: a 2 x 2 picture of four colours; a 16 x 16 frame with a red border of 4
// and a green middle; a 4 x 4 tile, red left half and green right half.
std::shared_ptr<Engine::Sprite> Frame16() {
  return SpriteOf(Picture(16, 16,
                                                  [](int x, int y) {
                                                    // The far border starts at 16 - 4 = 12, matching the
                                                    // border of 4 given to the sprite below.
                                                    const bool edge = x < 4 || y < 4 || x >= 12 || y >= 12;
                                                    return edge ? kRed : kGreen;
                                                  }),
                              {4, 4, 4, 4});
}
std::shared_ptr<Engine::Sprite> Tile4() {
  return SpriteOf(Picture(4, 4, [](int x, int) { return x < 2 ? kRed : kGreen; }));
}

const std::vector<ImageCase>& Cases() {
  // Built on the first call and kept, so the returned reference stays valid.
  static const std::vector<ImageCase> cases = {
      {"NoSpriteIsAWhiteQuadInItsColour",
       [](Image& i) { i.color = {0, 0, 1, 1}; },
       {{40, 40, kBlue}, {21, 21, kBlue}, {58, 58, kBlue}, {18, 40, kBlack}, {61, 40, kBlack}}},
      {"SimpleStretchesTheSprite",
       [](Image& i) { i.sprite = SpriteOf(Quadrants()); },
       {{25, 25, kRed}, {55, 25, kGreen}, {25, 55, kBlue}, {55, 55, kYellow}, {65, 40, kBlack}}},
      {"SlicedKeepsTheBorderAndStretchesTheMiddle",
       [](Image& i) {
         // The image spans 20..60, so a kept border is red in 20..24 and 56..60. Plain stretching
         // would scale it by 40 / 16 to 10 pixels, and the probe at x 25 would be red instead of
         // green.
         i.sprite = Frame16();
         i.type = Image::Type::Sliced;
       },
       {{21, 40, kRed}, {23, 40, kRed}, {25, 40, kGreen}, {40, 40, kGreen}, {56, 40, kRed}, {40, 57, kRed},
        {40, 21, kRed}, {54, 40, kGreen}}},
      {"SlicedWithoutCentreLeavesTheMiddleEmpty",
       [](Image& i) {
         i.sprite = Frame16();
         i.type = Image::Type::Sliced;
         i.fillCenter = false;
       },
       {{21, 40, kRed}, {40, 40, kBlack}, {40, 58, kRed}}},
      {"SlicedBorderScalesWithPixelsPerUnitMultiplier",
       [](Image& i) {
         i.sprite = Frame16();
         i.type = Image::Type::Sliced;
         // 4 / 0.5 = 8, so red now ends at x 28, between the probes at 26 and 29.
         i.pixelsPerUnitMultiplier = 0.5f;  // the border draws 8 pixels wide
       },
       {{26, 40, kRed}, {29, 40, kGreen}}},
      {"TiledRepeatsAtTheSpriteSize",
       [](Image& i) {
         // Ten whole tiles fit in 40 pixels. From x 20 the colours go red, red, green, green, and
         // x 24 starts the next tile.
         i.sprite = Tile4();
         i.type = Image::Type::Tiled;
       },
       {{20, 40, kRed}, {21, 40, kRed}, {22, 40, kGreen}, {23, 40, kGreen}, {24, 40, kRed}, {26, 40, kGreen},
        {56, 30, kRed}, {59, 30, kGreen}}},
      {"FilledHorizontalAQuarterFromTheLeft",
       [](Image& i) {
         i.type = Image::Type::Filled;
         i.fillMethod = Image::FillMethod::Horizontal;
         // A quarter of 40 pixels is 10, so white ends at x 30. No sprite is set: filling works on
         // the plain white quad as well.
         i.fillAmount = 0.25f;
       },
       {{21, 40, kWhite}, {28, 40, kWhite}, {31, 40, kBlack}, {50, 40, kBlack}}},
      {"FilledHorizontalAQuarterFromTheRight",
       [](Image& i) {
         i.type = Image::Type::Filled;
         i.fillMethod = Image::FillMethod::Horizontal;
         // For a horizontal fill, origin 1 is the right edge, so white covers 50..60. For the
         // vertical case below it is the top.
         i.fillOrigin = 1;
         i.fillAmount = 0.25f;
       },
       {{58, 40, kWhite}, {48, 40, kBlack}, {25, 40, kBlack}}},
      {"FilledVerticalHalfFromTheTop",
       [](Image& i) {
         i.type = Image::Type::Filled;
         i.fillMethod = Image::FillMethod::Vertical;
         i.fillOrigin = 1;
         i.fillAmount = 0.5f;
       },
       {{40, 50, kWhite}, {40, 30, kBlack}}},
      {"FilledRadial360HalfClockwiseFromTheBottomIsTheLeftHalf",
       [](Image& i) {
         // No fill method, origin or direction is set, so this case also pins the defaults: a full
         // circle, from the bottom, clockwise. Clockwise from the bottom goes left first, hence
         // the left half.
         i.type = Image::Type::Filled;
         i.fillAmount = 0.5f;
       },
       {{25, 40, kWhite}, {25, 25, kWhite}, {25, 55, kWhite}, {55, 40, kBlack}, {55, 25, kBlack}}},
      {"FilledRadial360QuarterClockwiseFromTheBottomIsTheLowerLeft",
       [](Image& i) {
         i.type = Image::Type::Filled;
         i.fillAmount = 0.25f;
       },
       {{25, 25, kWhite}, {25, 55, kBlack}, {55, 25, kBlack}, {55, 55, kBlack}}},
      {"FilledRadial360QuarterAnticlockwiseIsTheLowerRight",
       [](Image& i) {
         i.type = Image::Type::Filled;
         i.fillAmount = 0.25f;
         i.fillClockwise = false;
       },
       {{55, 25, kWhite}, {25, 25, kBlack}, {55, 55, kBlack}}},
      {"FilledRadial180HalfFromTheBottomIsTheLeftHalf",
       [](Image& i) {
         i.type = Image::Type::Filled;
         // The sweep turns about the middle of the bottom edge, (40, 20), starting at the left.
         // Half of 180 degrees ends straight up, at x 40.
         i.fillMethod = Image::FillMethod::Radial180;
         i.fillAmount = 0.5f;
       },
       {{25, 30, kWhite}, {25, 55, kWhite}, {55, 30, kBlack}}},
      {"FilledRadial90HalfFromTheBottomLeftIsTheUpperLeftTriangle",
       [](Image& i) {
         i.type = Image::Type::Filled;
         // The sweep turns about the corner (20, 20), from the left edge down to the bottom edge.
         // Half of it stops at the diagonal: (22, 35) lies above that line and (45, 30) below.
         i.fillMethod = Image::FillMethod::Radial90;
         i.fillAmount = 0.5f;
       },
       {{25, 55, kWhite}, {22, 35, kWhite}, {55, 25, kBlack}, {45, 30, kBlack}}},
      {"PreserveAspectKeepsAWideSpriteWideAtThePivot",
       [](Image& i) {
         // A 2 x 1 picture in a 40 x 40 rect draws as 40 x 20. It rests on the pivot at the
         // bottom, so it ends at y 40, between the probes at 38 and 42.
         i.sprite = SpriteOf(Picture(2, 1, [](int, int) { return kGreen; }));
         i.preserveAspect = true;
       },
       {{40, 21, kGreen}, {40, 38, kGreen}, {40, 42, kBlack}, {40, 58, kBlack}}},
  };
  return cases;
}

class ImageDrawTest : public UiDrawTest, public ::testing::WithParamInterface<ImageCase> {};

TEST_P(ImageDrawTest, PixelsAtKnownPoints) {
  ASSERT_TRUE(OpenGl());
  Engine::Canvas* canvas = OverlayCanvas();
  Image* image = Add<Image>("Image", canvas, 20, 20, 40, 40);
  GetParam().setup(*image);
  const Engine::PixelImage frame = Frame();
  for (const Probe& p : GetParam().probes)
    EXPECT_TRUE(PixelNear(frame, p.x, p.y, p.expected)) << "at " << p.x << ", " << p.y;
}

INSTANTIATE_TEST_SUITE_P(Types, ImageDrawTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiDrawTest, RawImageShowsThePartItsUvRectNames) {
  ASSERT_TRUE(OpenGl());
  Engine::Canvas* canvas = OverlayCanvas();
  auto* whole = Add<Engine::RawImage>("Whole", canvas, 10, 10, 40, 40);
  whole->texture = Quadrants();
  auto* corner = Add<Engine::RawImage>("Corner", canvas, 100, 10, 40, 40);
  corner->texture = Quadrants();
  // Only the upper right quarter of the texture, so yellow fills the whole rectangle.
  corner->uvRect = {0.5f, 0.5f, 0.5f, 0.5f};
  const Engine::PixelImage frame = Frame();
  EXPECT_TRUE(PixelNear(frame, 15, 15, kRed));
  EXPECT_TRUE(PixelNear(frame, 45, 45, kYellow));
  EXPECT_TRUE(PixelNear(frame, 105, 15, kYellow));
  EXPECT_TRUE(PixelNear(frame, 135, 45, kYellow));
}

TEST_F(UiDrawTest, SetNativeSizeTakesTheSpritesAndTexturesPixels) {
  Engine::Canvas* canvas = OverlayCanvas();
  Image* image = Add<Image>("Image", canvas, 0, 0, 10, 10);
  image->sprite = SpriteOf(Picture(24, 12, [](int, int) { return kRed; }));
  image->SetNativeSize();
  EXPECT_EQ(image->rectTransform()->sizeDelta, Engine::Vector2(24, 12));
  auto* raw = Add<Engine::RawImage>("Raw", canvas, 0, 0, 10, 10);
  raw->texture = Picture(64, 32, [](int, int) { return kRed; });
  // Half of the texture's width is shown, so the native size is 64 * 0.5 = 32 by 32.
  raw->uvRect = {0, 0, 0.5f, 1};
  raw->SetNativeSize();
  EXPECT_EQ(raw->rectTransform()->sizeDelta, Engine::Vector2(32, 32));
}

TEST_F(UiDrawTest, AnImageGivesItsSpriteSizeToTheLayout) {
  Engine::Canvas* canvas = OverlayCanvas();
  Image* image = Add<Image>("Image", canvas, 0, 0, 10, 10);
  EXPECT_EQ(image->preferredWidth(), 0);
  image->sprite = Frame16();
  EXPECT_EQ(image->preferredWidth(), 16);
  image->type = Image::Type::Sliced;
  // A sliced image can shrink to its borders, 4 + 4 = 8, where a simple one asks for the full 16.
  EXPECT_EQ(image->preferredWidth(), 8);
  EXPECT_EQ(image->preferredHeight(), 8);
}

TEST_F(UiDrawTest, AlphaHitTestRefusesTransparentPixels) {
  Engine::Canvas* canvas = OverlayCanvas();
  Image* image = Add<Image>("Image", canvas, 0, 0, 40, 40);
  image->sprite = SpriteOf(Picture(2, 1, [](int x, int) { return x == 0 ? kRed : Color32{0, 0, 0, 0}; }));
  // No frame is drawn here, so the canvases are brought up to date by hand before the raycasts.
  Engine::Canvas::ForceUpdateCanvases();
  EXPECT_TRUE(image->Raycast({30, 20}, nullptr));
  // Until now the clear right half, x 20..40, was hit like the rest. From here a pixel needs an
  // alpha of at least 0.5, so (30, 20) is refused while the red at (10, 20) still counts.
  image->alphaHitTestMinimumThreshold = 0.5f;
  EXPECT_TRUE(image->Raycast({10, 20}, nullptr));
  EXPECT_FALSE(image->Raycast({30, 20}, nullptr));
}

}  // namespace
