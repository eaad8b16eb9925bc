/*
 * Draws small canvases and checks the pixels read back, or the renderer's counters, for three
 * concerns: what covers what, how much work a frame costs, and how colours fade over time. Most
 * tests place overlapping images and probe a point where only the right order gives the expected
 * colour. Timed tests count frames, because a call that draws a frame also moves the clock on by
 * one delta.
 */
#include "engine/render/Graphics.h"
#include "engine/ui/GraphicRegistry.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/controls/Button.h"
#include "engine/ui/controls/Toggle.h"
#include "engine/ui/events/EventSystem.h"
#include "engine/ui/events/GraphicRaycaster.h"
#include "tests/engine/ui/draw/UiDrawFixture.h"

namespace {

using namespace ArboTest;
using Engine::Image;

TEST_F(UiDrawTest, AHigherSortingOrderDrawsOnTop) {
  ASSERT_TRUE(OpenGl());
  Engine::Canvas* low = OverlayCanvas("Low", 0);
  Engine::Canvas* high = OverlayCanvas("High", 1);
  Add<Image>("Green", low, 0, 0, 80, 90, {0, 1, 0, 1});
  Add<Image>("Red", high, 40, 0, 80, 90, {1, 0, 0, 1});
  Engine::PixelImage frame = Frame();
  EXPECT_TRUE(PixelNear(frame, 20, 45, kGreen));
  // Green spans x 0..80 and red 40..120, so only x 60 lies in both and tells the order. The other
  // two probes show that both images are there.
  EXPECT_TRUE(PixelNear(frame, 60, 45, kRed));
  EXPECT_TRUE(PixelNear(frame, 100, 45, kRed));
  low->sortingOrder = 2;
  // The order was written to a plain field, so the registry is told of the change before the next
  // frame.
  Engine::GraphicRegistry::MarkChanged();
  frame = Frame();
  EXPECT_TRUE(PixelNear(frame, 60, 45, kGreen));
}

TEST_F(UiDrawTest, WithinACanvasLaterSiblingsAndChildrenDrawOver) {
  ASSERT_TRUE(OpenGl());
  Engine::Canvas* canvas = OverlayCanvas();
  Image* parent = Add<Image>("Parent", canvas, 0, 0, 80, 90, {1, 0, 0, 1});
  Add<Image>("Child", parent, 20, 0, 20, 90, {0, 0, 1, 1});
  Add<Image>("Sibling", canvas, 30, 0, 80, 90, {0, 1, 0, 1});
  const Engine::PixelImage frame = Frame();
  EXPECT_TRUE(PixelNear(frame, 10, 45, kRed));
  EXPECT_TRUE(PixelNear(frame, 25, 45, kBlue));
  // All three images meet at x 35: red 0..80, blue 20..40 and green 30..110. The last sibling wins
  // even over the earlier one's child.
  EXPECT_TRUE(PixelNear(frame, 35, 45, kGreen));
}

TEST_F(UiDrawTest, ANestedCanvasWithOverrideSortingDrawsByItsOwnOrder) {
  ASSERT_TRUE(OpenGl());
  Engine::Canvas* canvas = OverlayCanvas();
  Engine::RectTransform* holder = Place("Holder", canvas, 0, 0, 160, 90);
  auto* nested = holder->gameObject()->AddComponent<Engine::Canvas>();
  // By hierarchy alone the red image comes first and green would cover it at x 60. Its own order
  // of 5 lifts the nested canvas above its parent.
  nested->overrideSorting = true;
  nested->sortingOrder = 5;
  Add<Image>("Under", holder, 0, 0, 80, 90, {1, 0, 0, 1});
  Add<Image>("Over", canvas, 40, 0, 80, 90, {0, 1, 0, 1});
  const Engine::PixelImage frame = Frame();
  EXPECT_TRUE(PixelNear(frame, 60, 45, kRed));
  EXPECT_TRUE(PixelNear(frame, 100, 45, kGreen));
}

TEST_F(UiDrawTest, AnOverlayCanvasDrawsOverACameraCanvas) {
  ASSERT_TRUE(OpenGl());
  Engine::Camera* camera = OrthoCamera();
  // The order of 10 is higher than the overlay's 0 on purpose: the render mode must decide before
  // the sorting order does.
  Engine::Canvas* seen = OverlayCanvas("Seen", 10);
  seen->renderMode = Engine::RenderMode::ScreenSpaceCamera;
  seen->worldCamera = Engine::Ref<Engine::Camera>(camera);
  seen->planeDistance = 5;
  Add<Image>("Red", seen, 0, 0, 160, 90, {1, 0, 0, 1});
  Engine::Canvas* overlay = OverlayCanvas("Overlay", 0);
  Add<Image>("Green", overlay, 80, 0, 80, 90, {0, 1, 0, 1});
  const Engine::PixelImage frame = Frame();
  EXPECT_TRUE(PixelNear(frame, 40, 45, kRed));
  EXPECT_TRUE(PixelNear(frame, 120, 45, kGreen));
  // The overlay is drawn without counting as another camera.
  EXPECT_EQ(Engine::Graphics::stats().cameras, 1);
}

TEST_F(UiDrawTest, AWorldCanvasDrawsWhereItStandsForTheCamerasThatSeeItsLayer) {
  ASSERT_TRUE(OpenGl());
  Engine::Camera* camera = OrthoCamera();
  Engine::Canvas* world = OverlayCanvas("World");
  world->renderMode = Engine::RenderMode::WorldSpace;
  world->transform()->localScale = {0.05f, 0.05f, 0.05f};  // 100 x 100 at the origin: 5 x 5 units, 45 pixels
  Add<Image>("Red", world, 0, 0, 100, 100, {1, 0, 0, 1});
  Engine::PixelImage frame = Frame();
  EXPECT_TRUE(PixelNear(frame, 80, 45, kRed));
  // Five units make 45 pixels, so the square reaches 22.5 pixels from the screen's centre: 20 away
  // is inside it and 25 is outside.
  EXPECT_TRUE(PixelNear(frame, 80 + 20, 45 + 20, kRed));
  EXPECT_TRUE(PixelNear(frame, 80 + 25, 45, kBlack));
  camera->cullingMask = 0;
  frame = Frame();
  EXPECT_TRUE(PixelNear(frame, 80, 45, kBlack));
}

TEST_F(UiDrawTest, CanvasGroupAlphaMultiplies) {
  ASSERT_TRUE(OpenGl());
  Engine::Canvas* canvas = OverlayCanvas();
  Engine::RectTransform* panel = Place("Panel", canvas, 0, 0, 160, 90);
  panel->gameObject()->AddComponent<Engine::CanvasGroup>()->alpha = 0.5f;
  Engine::RectTransform* inner = Place("Inner", panel, 80, 0, 80, 90);
  inner->gameObject()->AddComponent<Engine::CanvasGroup>()->alpha = 0.5f;
  Add<Image>("Half", panel, 0, 0, 80, 90);
  Add<Image>("Quarter", inner, 0, 0, 80, 90);
  const Engine::PixelImage frame = Frame();
  EXPECT_TRUE(PixelNear(frame, 40, 45, {128, 128, 128, 255}));
  // Nested groups multiply: 0.5 * 0.5 = 0.25, and white at a quarter over black is about 64. Under
  // the panel alone it is about 128.
  EXPECT_TRUE(PixelNear(frame, 120, 45, {64, 64, 64, 255}));
}

TEST_F(UiDrawTest, ImagesOfOneTextureShareOneDrawCall) {
  ASSERT_TRUE(OpenGl());
  Engine::Canvas* canvas = OverlayCanvas();
  // Made once and shared by the hundred images, so they all draw from one texture.
  auto sprite = SpriteOf(Quadrants());
  for (int i = 0; i < 100; ++i) Add<Image>("Image", canvas, (i % 10) * 16.0f, (i / 10) * 9.0f, 15, 8)->sprite = sprite;
  Frame();
  EXPECT_EQ(Engine::Graphics::stats().drawCalls, 1);
  // A white image between them breaks the run.
  Add<Image>("Plain", canvas, 0, 0, 4, 4);
  // It overlaps the plain image and must draw over it, so it cannot join the first run: sprite,
  // white, sprite makes three calls.
  Add<Image>("After", canvas, 0, 0, 4, 4)->sprite = sprite;
  Frame();
  EXPECT_EQ(Engine::Graphics::stats().drawCalls, 3);
}

TEST_F(UiDrawTest, AnUnchangedCanvasRebuildsNoMesh) {
  ASSERT_TRUE(OpenGl());
  Engine::Canvas* canvas = OverlayCanvas();
  Image* first = Add<Image>("First", canvas, 0, 0, 10, 10);
  Add<Image>("Second", canvas, 20, 0, 10, 10);
  Frame();
  // This counter covers the last frame only, while meshesRebuilt() keeps a running total.
  EXPECT_EQ(Engine::CanvasRenderer::Get().lastFrame().rebuilt, 2);
  const uint64_t before = Engine::CanvasRenderer::meshesRebuilt();
  Frame();
  EXPECT_EQ(Engine::CanvasRenderer::Get().lastFrame().rebuilt, 0);
  EXPECT_EQ(Engine::CanvasRenderer::meshesRebuilt(), before);
  EXPECT_EQ(Engine::Graphics::stats().meshesRebuilt, 0);
  first->SetColor({1, 0, 0, 1});
  const Engine::PixelImage frame = Frame();
  EXPECT_EQ(Engine::CanvasRenderer::Get().lastFrame().rebuilt, 1);
  EXPECT_TRUE(PixelNear(frame, 5, 5, kRed));
  // A move is no rebuild: the mesh stays, its place follows.
  first->rectTransform()->anchoredPosition = {40, 40};
  const Engine::PixelImage moved = Frame();
  EXPECT_EQ(Engine::CanvasRenderer::Get().lastFrame().rebuilt, 0);
  EXPECT_TRUE(PixelNear(moved, 45, 45, kRed));
  EXPECT_TRUE(PixelNear(moved, 5, 5, kBlack));
  // A resize is.
  first->rectTransform()->sizeDelta = {20, 20};
  const Engine::PixelImage grown = Frame();
  EXPECT_EQ(Engine::CanvasRenderer::Get().lastFrame().rebuilt, 1);
  // The image now spans 40..60, so (58, 58) is covered only if the new size reached the mesh.
  EXPECT_TRUE(PixelNear(grown, 58, 58, kRed));
}

TEST_F(UiDrawTest, AColourTintFadesOverItsDuration) {
  ASSERT_TRUE(OpenGl());
  mRuntime->SetFrameDelta(0.1f);
  Engine::Canvas* canvas = OverlayCanvas();
  Image* image = Add<Image>("Image", canvas, 0, 0, 160, 90);
  Frame();
  image->CrossFadeColor({0, 0, 0, 1}, 1.0f, true, true);
  EXPECT_EQ(image->crossFadeColor(), Engine::Color(0, 0, 0, 1));  // the target at once
  // Four steps and the frame itself make five deltas of 0.1 s. One delta is worth about 25 levels
  // of grey, so the tolerance of 8 still catches a fade that is one frame early or late.
  Step(4);
  const Engine::PixelImage mid = Frame();  // half a second in
  EXPECT_TRUE(PixelNear(mid, 80, 45, {128, 128, 128, 255}, 8));
  Step(6);
  EXPECT_TRUE(PixelNear(Frame(), 80, 45, kBlack));
}

TEST_F(UiDrawTest, AToggleFadesItsCheckmark) {
  ASSERT_TRUE(OpenGl());
  mRuntime->SetFrameDelta(0.025f);
  Engine::Canvas* canvas = OverlayCanvas();
  Image* back = Add<Image>("Toggle", canvas, 0, 0, 160, 90, {0, 0, 0, 1});
  Image* check = Add<Image>("Checkmark", back, 0, 0, 160, 90);
  auto* toggle = back->gameObject()->AddComponent<Engine::Toggle>();
  toggle->graphic = Engine::Ref<Engine::Graphic>(check);
  Step();
  EXPECT_TRUE(PixelNear(Frame(), 80, 45, kWhite));
  toggle->SetIsOn(false);
  // This step and the next frame are two deltas of 0.025 s, half of the fade. The white checkmark
  // then lets half of the black behind it through.
  Step();
  const Engine::PixelImage mid = Frame();  // 0.05 s of 0.1 s
  EXPECT_TRUE(PixelNear(mid, 80, 45, {128, 128, 128, 255}, 10));
  Step(4);
  EXPECT_TRUE(PixelNear(Frame(), 80, 45, kBlack));
}

// A pressed button tints its image towards the pressed colour over fadeDuration, on
// the unscaled clock, so a paused game still shows it.
TEST_F(UiDrawTest, AButtonsTintFadesOnTheUnscaledClock) {
  ASSERT_TRUE(OpenGl());
  Engine::Input::Install();
  Engine::GameObject::Create("EventSystem")->AddComponent<Engine::EventSystem>();
  Engine::Canvas* canvas = OverlayCanvas();
  // The touch reaches the button through the installed input, the event system and this raycaster,
  // so all three are set up before the press.
  canvas->gameObject()->AddComponent<Engine::GraphicRaycaster>();
  mRuntime->SetFrameDelta(0.1f);
  Image* image = Add<Image>("Button", canvas, 0, 0, 160, 90);
  auto* button = image->gameObject()->AddComponent<Engine::Button>();
  button->colors.highlightedColor = {1, 1, 1, 1};
  button->colors.pressedColor = {0, 0, 0, 1};
  button->colors.fadeDuration = 1;
  Frame();
  Engine::Time::SetTimeScale(0);
  Engine::Input::InjectTouchDown(0, {80, 45});
  // This step delivers the press and starts the fade. The four after it and the frame add 5 * 0.1
  // s, half of fadeDuration.
  Step();
  Step(4);
  const Engine::PixelImage mid = Frame();
  // The time scale is global, so it is put back before the check. An ASSERT placed above this line
  // could leave later tests paused.
  Engine::Time::SetTimeScale(1);
  EXPECT_TRUE(PixelNear(mid, 80, 45, {128, 128, 128, 255}, 8));
}

}  // namespace
