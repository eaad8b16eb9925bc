/*
 * Feeds draw items to the render system the way a UI layer would. RectSubmitter turns coloured
 * rectangles into items and is registered either as a camera submitter, asked in each camera's
 * pass with coordinates in world units, or as an overlay submitter, asked once after the cameras
 * with coordinates in screen pixels. A test fills the rectangles, registers, renders a frame, then
 * checks pixels, the recorded views and the draw statistics. The last two tests use a DrawList
 * alone, to see what it refuses and how it sorts.
 */
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/assets/Texture2D.h"
#include "engine/render/Graphics.h"
#include "engine/render/SpriteRenderer.h"
#include "tests/engine/render/RenderFixture.h"

namespace {

using ArboTest::PixelNear;
using Engine::CameraView;
using Engine::DrawItem;
using Engine::DrawList;
using Engine::RenderSystem;
using Engine::StencilOp;
using Engine::CompareFunction;

// What the UI will be to the render layer, in small: rectangles of one colour,
// each with its own sort key and states, submitted as items.
class RectSubmitter {
 public:
  struct Rect {
    float x0, y0, x1, y1;
    Engine::Color color;
    // Sort key and states for this rectangle: stencil, scissor, clip rect, colour mask and
    // material all travel in it.
    DrawItem settings;
  };
  std::vector<Rect> rects;
  std::vector<CameraView> views;  // every pass it was asked for

  // Records the view before adding anything, so views counts passes even when there is nothing to
  // draw. Positions go through unchanged; the pass decides whether they mean world units or
  // pixels. Each rectangle becomes four corners and two triangles that share the diagonal from
  // corner 0 to corner 2.
  void Submit(const CameraView& view, DrawList& list) {
    views.push_back(view);
    for (const Rect& r : rects) {
      const Engine::Color32 c = Engine::Color32::Of(r.color);
      const Engine::Vertex quad[] = {{{r.x0, r.y0, 0}, {0, 0}, c}, {{r.x0, r.y1, 0}, {0, 1}, c},
                                     {{r.x1, r.y1, 0}, {1, 1}, c}, {{r.x1, r.y0, 0}, {1, 0}, c}};
      const uint32_t indices[] = {0, 1, 2, 0, 2, 3};
      list.Add(r.settings, quad, indices);
    }
  }
  int AsCameraSubmitter() {
    // The callback holds a pointer to this object, which therefore has to stay where it is for as
    // long as frames are rendered with it registered. The returned id is what RemoveSubmitter
    // takes.
    return RenderSystem::Get().AddCameraSubmitter([this](const CameraView& v, DrawList& l) { Submit(v, l); });
  }
  int AsOverlaySubmitter() {
    return RenderSystem::Get().AddOverlaySubmitter([this](const CameraView& v, DrawList& l) { Submit(v, l); });
  }
};

// Sets order and queue and leaves the rest of the item at its defaults. Queue 3000 is the
// transparent one, where sprites draw too, so an order of 1 or -1 puts an item over or under a
// sprite of order 0.
DrawItem Keyed(int order, int queue = 3000) {
  DrawItem item;
  item.key.order = order;
  item.key.queue = queue;
  return item;
}

class SubmitterTest : public ArboTest::RenderTest {};

TEST_F(SubmitterTest, CameraSubmittersDrawInEveryPassSortedWithTheRenderers) {
  ASSERT_TRUE(OpenGl());
  OrthoCamera();
  Engine::Camera* second = OrthoCamera("Second");
  // The right half of the screen, pixels 80 to 160, with its centre at x = 120. Depth 1 makes it
  // draw after the first camera, over that half.
  second->rect = {0.5f, 0, 0.5f, 1};
  second->depth = 1;
  auto white = std::make_shared<Engine::Texture2D>(1, 1);
  white->SetPixel(0, 0, {1, 1, 1, 1});
  white->Apply();
  Engine::GameObject* go = Engine::GameObject::Create("Red");
  auto* sprite = go->AddComponent<Engine::SpriteRenderer>();
  // One pixel at half a pixel per unit is 2 units wide, exactly the area of the rectangle below;
  // whichever is drawn last hides the other.
  sprite->sprite = Engine::Sprite::Create(white, {}, {0.5f, 0.5f}, 0.5f);
  sprite->color = {1, 0, 0, 1};
  RectSubmitter ui;
  ui.rects.push_back({-1, -1, 1, 1, {0, 0, 1, 1}, Keyed(1)});
  ui.AsCameraSubmitter();
  Engine::PixelImage frame = Frame();
  EXPECT_TRUE(PixelNear(frame, 75, 45, {0, 0, 255, 255}));  // the first camera's centre, left of the second
  EXPECT_TRUE(PixelNear(frame, 120, 45, {0, 0, 255, 255}));
  ASSERT_EQ(ui.views.size(), 2u);
  EXPECT_EQ(ui.views[0].camera, Engine::Camera::allCameras()[0]);
  EXPECT_FALSE(ui.views[0].overlay);
  EXPECT_EQ(ui.views[1].viewport, (Engine::PixelRect{80, 0, 80, 90}));
  // The same rectangle now sorts before the sprite, so red must cover it in both passes. Submitted
  // items and renderers thus share one sorted list.
  ui.rects[0].settings = Keyed(-1);
  frame = Frame();
  EXPECT_TRUE(PixelNear(frame, 75, 45, {255, 0, 0, 255}));
  EXPECT_TRUE(PixelNear(frame, 120, 45, {255, 0, 0, 255}));
}

TEST_F(SubmitterTest, OverlaySubmittersDrawOnceAfterEveryCameraInScreenPixels) {
  ASSERT_TRUE(OpenGl());
  OrthoCamera("Camera", {0, 1, 0, 1});
  RectSubmitter hud;
  hud.rects.push_back({10, 10, 30, 30, {1, 0, 0, 1}, Keyed(0)});
  hud.rects.push_back({20, 20, 40, 40, {0, 0, 1, 0.5f}, Keyed(0)});
  hud.AsOverlaySubmitter();
  const Engine::PixelImage frame = Frame();
  EXPECT_TRUE(PixelNear(frame, 15, 15, {255, 0, 0, 255}));
  // Equal keys keep the order of submission, so half-transparent blue falls on red here and gives
  // 128, 0, 128. At (35, 35) it falls on the camera's green instead and gives 0, 128, 128.
  EXPECT_TRUE(PixelNear(frame, 25, 25, {128, 0, 128, 255}));
  EXPECT_TRUE(PixelNear(frame, 35, 35, {0, 128, 128, 255}));
  EXPECT_TRUE(PixelNear(frame, 80, 45, {0, 255, 0, 255}));
  ASSERT_EQ(hud.views.size(), 1u);
  EXPECT_TRUE(hud.views[0].overlay);
  // An overlay pass has no camera, and its viewport is the whole screen.
  EXPECT_EQ(hud.views[0].camera, nullptr);
  EXPECT_EQ(hud.views[0].viewport, (Engine::PixelRect{0, 0, kWidth, kHeight}));
  EXPECT_EQ(Engine::Graphics::stats().drawCalls, 1);  // one material, no texture: one batch
}

TEST_F(SubmitterTest, AStencilMaskLimitsWhatDrawsAfterIt) {
  ASSERT_TRUE(OpenGl());
  OrthoCamera("Camera", {0, 1, 0, 1});
  RectSubmitter ui;
  DrawItem mask = Keyed(0);
  mask.stencil = Engine::StencilState{CompareFunction::Always, 1, 255, 255, StencilOp::Replace};
  // The mask leaves its mark in the stencil and no colour on the screen. It has the lowest order
  // because the two items after it test what it wrote.
  mask.colorMask = Engine::kColorWriteNone;
  DrawItem inside = Keyed(1);
  inside.stencil = Engine::StencilState{CompareFunction::Equal, 1, 255, 0};
  DrawItem outside = Keyed(2);
  // Passes where the stencil is not 1, the opposite of the item before. Blue covers the whole
  // screen and red x 0 to 100, so without the stencil the picture would be red up to 100 and blue
  // beyond.
  outside.stencil = Engine::StencilState{CompareFunction::NotEqual, 1, 255, 0};
  ui.rects.push_back({40, 20, 80, 60, {1, 1, 1, 1}, mask});
  ui.rects.push_back({0, 0, 160, 90, {0, 0, 1, 1}, inside});
  ui.rects.push_back({0, 0, 100, 90, {1, 0, 0, 1}, outside});
  ui.AsOverlaySubmitter();
  const Engine::PixelImage frame = Frame();
  EXPECT_TRUE(PixelNear(frame, 60, 40, {0, 0, 255, 255}));  // in the mask: blue, the mask itself unseen
  EXPECT_TRUE(PixelNear(frame, 20, 40, {255, 0, 0, 255}));  // outside it: red
  EXPECT_TRUE(PixelNear(frame, 130, 40, {0, 255, 0, 255}));  // neither: the camera's green
  EXPECT_EQ(Engine::Graphics::stats().drawCalls, 3);  // states differ: no shared call
}

TEST_F(SubmitterTest, TheStencilIsClearedByEachCamera) {
  ASSERT_TRUE(OpenGl());
  OrthoCamera("Camera", {0, 0, 0, 1});
  RectSubmitter ui;
  DrawItem count = Keyed(0);
  // Draws where the stencil is 0 and raises it there, so a second draw over the same stencil would
  // be turned away. The second camera clears to black, and white at the end must come from its own
  // pass.
  count.stencil = Engine::StencilState{CompareFunction::Equal, 0, 255, 255, StencilOp::IncrementSaturate};
  ui.rects.push_back({-20, -20, 20, 20, {1, 1, 1, 1}, count});
  ui.AsCameraSubmitter();
  Engine::Camera* second = OrthoCamera("Second", {0, 0, 0, 1});
  second->depth = 1;
  // Each pass starts from a clear stencil, so the second camera draws the square too.
  EXPECT_TRUE(PixelNear(Frame(), 80, 45, {255, 255, 255, 255}));
}

TEST_F(SubmitterTest, AScissorCutsAnItemToItsRect) {
  ASSERT_TRUE(OpenGl());
  OrthoCamera();
  RectSubmitter ui;
  DrawItem cut = Keyed(0);
  // Pixels, x 0 to 40 over the full height: of the screen-wide yellow rectangle x = 20 remains and
  // x = 60 does not.
  cut.scissor = Engine::PixelRect{0, 0, 40, 90};
  ui.rects.push_back({0, 0, 160, 90, {1, 1, 0, 1}, cut});
  ui.rects.push_back({0, 80, 160, 90, {0, 1, 1, 1}, Keyed(1)});
  ui.AsOverlaySubmitter();
  const Engine::PixelImage frame = Frame();
  EXPECT_TRUE(PixelNear(frame, 20, 40, {255, 255, 0, 255}));
  EXPECT_TRUE(PixelNear(frame, 60, 40, {0, 0, 0, 255}));
  EXPECT_TRUE(PixelNear(frame, 100, 85, {0, 255, 255, 255}));  // the next item is not cut
}

TEST_F(SubmitterTest, AClipRectCutsInTheVerticesOwnSpace) {
  ASSERT_TRUE(OpenGl());
  OrthoCamera();
  auto ui = std::make_shared<Engine::Material>("TGShader/Color");
  RectSubmitter overlay, world;
  DrawItem clipped = Keyed(0);
  // The item takes plain pointers, so the shared material has to outlive the frame that draws it.
  clipped.material = ui.get();
  clipped.clipRect = Engine::Vector4(100, 0, 160, 90);  // screen pixels in the overlay
  overlay.rects.push_back({0, 0, 160, 45, {1, 0, 1, 1}, clipped});
  overlay.AsOverlaySubmitter();
  DrawItem inWorld = Keyed(0);
  inWorld.material = ui.get();
  // Left, bottom, right, top. Together with the rectangle's own y of -5 to 5 this leaves the upper
  // left quarter of the screen.
  inWorld.clipRect = Engine::Vector4(-10, 0, 0, 10);  // world units in a camera pass
  world.rects.push_back({-10, -5, 10, 5, {1, 1, 1, 1}, inWorld});
  world.AsCameraSubmitter();
  const Engine::PixelImage frame = Frame();
  EXPECT_TRUE(PixelNear(frame, 130, 20, {255, 0, 255, 255}));
  EXPECT_TRUE(PixelNear(frame, 50, 20, {0, 0, 0, 255}));
  // Pixel (40, 70) is about (-4.4, 2.8) in world units, inside the clip; (120, 70) is about (4.4,
  // 2.8), to the right of it. At (50, 20) both rectangles are cut, the overlay by its x and this
  // one by its y.
  EXPECT_TRUE(PixelNear(frame, 40, 70, {255, 255, 255, 255}));  // world x < 0, y > 0
  EXPECT_TRUE(PixelNear(frame, 120, 70, {0, 0, 0, 255}));
}

TEST_F(SubmitterTest, ImmediateDrawsFromASubmitterJoinItsPass) {
  ASSERT_TRUE(OpenGl());
  OrthoCamera();
  int calls = 0;
  RenderSystem::Get().AddCameraSubmitter([&](const CameraView&, DrawList&) {
    ++calls;
    // Draws through Graphics and leaves its DrawList alone: calls made while a pass is being
    // collected go into that pass. The line runs at y = -4, clear of the quad and of the pixel
    // checked.
    Engine::Graphics::DrawQuad({Engine::Vector3{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}}, {0, 1, 0, 1});
    Engine::Graphics::DrawLine({-8, -4, 0}, {8, -4, 0}, {1, 1, 1, 1});
  });
  const Engine::PixelImage frame = Frame();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(PixelNear(frame, 80, 45, {0, 255, 0, 255}));
  EXPECT_EQ(Engine::Graphics::stats().lines, 1);
}

TEST_F(SubmitterTest, ASubmitterThatThrowsIsLoggedAndThePassGoesOn) {
  ASSERT_TRUE(OpenGl());
  OrthoCamera();
  // Registered first, so the rectangle below shows that the exception is caught per submitter and
  // the next one is still asked.
  RenderSystem::Get().AddCameraSubmitter([](const CameraView&, DrawList&) { throw std::runtime_error("broken canvas"); });
  RectSubmitter ui;
  ui.rects.push_back({-1, -1, 1, 1, {1, 1, 1, 1}, Keyed(0)});
  ui.AsCameraSubmitter();
  EXPECT_TRUE(PixelNear(Frame(), 80, 45, {255, 255, 255, 255}));
  EXPECT_TRUE(LogContains("Render: a draw submitter failed: broken canvas"));
}

TEST_F(SubmitterTest, ARemovedSubmitterIsAskedNoMore) {
  ASSERT_TRUE(OpenGl());
  OrthoCamera();
  RectSubmitter ui;
  const int id = ui.AsCameraSubmitter();
  Frame();
  RenderSystem::Get().RemoveSubmitter(id);
  Frame();
  // One view from the frame before the removal; a second would mean that the id did not take the
  // callback out.
  EXPECT_EQ(ui.views.size(), 1u);
}

// A DrawList can be filled and checked without a device, so this test and the next do not ask for
// OpenGl().
TEST_F(SubmitterTest, ItemsThatDoNotHoldTogetherAreRefused) {
  DrawList list;
  const Engine::Vertex three[3];
  // Three vertices allow indices 0 to 2.
  const uint32_t past[] = {0, 1, 3};
  EXPECT_FALSE(list.Add(DrawItem{}, three, past));
  EXPECT_TRUE(LogContains("DrawList: index 3 is past the 3 vertices; the item is refused"));
  const uint32_t partial[] = {0, 1};
  // Two indices do not make a triangle, which is what an item draws by default, but they do make
  // one line, so the same pair is accepted below. The final size of 1 shows that refused items
  // leave nothing behind.
  EXPECT_FALSE(list.Add(DrawItem{}, three, partial));
  DrawItem line;
  line.primitive = Engine::Primitive::Lines;
  EXPECT_TRUE(list.Add(line, three, partial));
  EXPECT_EQ(list.size(), 1u);
}

TEST_F(SubmitterTest, ItemsSortByQueueLayerOrderThenDistance) {
  DrawList list;
  const Engine::Vertex one[3];
  const uint32_t tri[] = {0, 1, 2};
  // The geometry is the same for every item, so the key alone decides. SortedOrder answers
  // positions in the order of adding, the numbers noted beside the calls.
  auto add = [&](int queue, int layer, int order, float distance) {
    DrawItem item;
    item.key = {queue, layer, order, distance};
    list.Add(item, one, tri);
  };
  add(3000, 0, 0, 5);   // 0
  add(2000, 0, 0, 9);   // 1: an earlier queue
  add(3000, 1, -5, 1);  // 2: a later layer
  add(3000, 0, 2, 0);   // 3: a later order
  add(3000, 0, 0, 8);   // 4: farther, transparent: before 0
  add(2000, 0, 0, 3);   // 5: nearer, opaque: before 1
  add(3000, 0, 0, 5);   // 6: same key as 0: after it
  // Queue 2000 comes first, nearest first: 5, 1. Then layer 0 of queue 3000 by order, farthest
  // first within an order: 4, then 0 and 6 as a tie, then 3 with order 2. Item 2 is last: its
  // order of -5 counts only within layer 1.
  EXPECT_EQ(list.SortedOrder(), (std::vector<size_t>{5, 1, 4, 0, 6, 3, 2}));
}

}  // namespace
