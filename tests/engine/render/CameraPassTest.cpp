/*
 * Checks what cameras draw and how they convert between world, viewport and screen coordinates.
 * The drawing tests set up cameras and coloured squares, render a frame of 160 x 90 pixels and
 * compare single pixels, which shows the effect of depth order, culling masks, clear flags and
 * viewports. The conversion tests need no frame: they run tables of points through a camera and
 * compare the results. The last tests cover the camera list and cameras built from templates.
 */
#include <cmath>
#include <functional>
#include <memory>

#include "engine/assets/GameObjectTemplate.h"
#include "engine/assets/Instantiate.h"
#include "engine/assets/Texture2D.h"
#include "engine/render/Graphics.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/types/EngineTypes.h"
#include "tests/engine/render/RenderFixture.h"

namespace {

using ArboTest::PixelNear;
using Engine::Camera;
using Engine::CameraClearFlags;
using Engine::Vector3;

constexpr int kUnit = 9;

// White leaves the renderer's colour unchanged, so a pixel can be compared with that colour
// directly.
std::shared_ptr<Engine::Texture2D> White() {
  auto t = std::make_shared<Engine::Texture2D>(1, 1);
  t->SetPixel(0, 0, {1, 1, 1, 1});
  t->Apply();
  return t;
}

class CameraPassTest : public ArboTest::RenderTest {
 protected:
  // With the fixture's camera showing 10 units over 90 pixels, the square covers 18 x 18 pixels
  // around its position.
  Engine::SpriteRenderer* Square(const std::string& name, const Engine::Color& color, int layer = 0,
                                 const Vector3& at = {0, 0, 0}) {
    Engine::GameObject* go = Engine::GameObject::Create(name);
    go->layer = layer;
    go->transform()->localPosition = at;
    auto* r = go->AddComponent<Engine::SpriteRenderer>();
    r->sprite = Engine::Sprite::Create(White(), {}, {0.5f, 0.5f}, 0.5f);  // 2 x 2 units
    r->color = color;
    return r;
  }
};

TEST_F(CameraPassTest, CamerasDrawFromTheLowestDepthUp) {
  ASSERT_TRUE(OpenGl());
  Camera* back = OrthoCamera("Back", {1, 0, 0, 1});
  Camera* front = OrthoCamera("Front");
  // Without a clear of its own, this camera leaves the red of the other one standing around the
  // square.
  front->clearFlags = CameraClearFlags::Nothing;
  front->cullingMask = 1 << 4;
  // Draws no objects, so all this camera contributes is its red clear.
  back->cullingMask = 0;
  Square("Green", {0, 1, 0, 1}, 4);
  front->depth = 1;
  Engine::PixelImage frame = Frame();
  EXPECT_TRUE(PixelNear(frame, 80, 45, {0, 255, 0, 255}));
  // Well outside the square, which ends 9 pixels from the centre.
  EXPECT_TRUE(PixelNear(frame, 5, 5, {255, 0, 0, 255}));
  front->depth = -1;  // drawn first, then cleared over
  frame = Frame();
  EXPECT_TRUE(PixelNear(frame, 80, 45, {255, 0, 0, 255}));
}

TEST_F(CameraPassTest, TheCullingMaskPicksLayers) {
  ASSERT_TRUE(OpenGl());
  Camera* left = OrthoCamera("Left");
  left->rect = {0, 0, 0.5f, 1};
  Camera* right = OrthoCamera("Right");
  right->rect = {0.5f, 0, 0.5f, 1};
  // Both cameras look at the origin, so the square would appear in the middle of each half, at x =
  // 40 and x = 120.
  Square("On 3", {0, 0, 1, 1}, 3);
  left->cullingMask = ~(1 << 3);
  right->cullingMask = 1 << 3;
  Engine::PixelImage frame = Frame();
  // Each camera's half sees the square at its own centre.
  EXPECT_TRUE(PixelNear(frame, 40, 45, {0, 0, 0, 255}));
  EXPECT_TRUE(PixelNear(frame, 120, 45, {0, 0, 255, 255}));
  // All bits set: every layer is drawn.
  left->cullingMask = -1;
  frame = Frame();
  EXPECT_TRUE(PixelNear(frame, 40, 45, {0, 0, 255, 255}));
}

TEST_F(CameraPassTest, ClearFlagsKeepWhatEarlierCamerasDrew) {
  ASSERT_TRUE(OpenGl());
  OrthoCamera("Back", {1, 0, 0, 1});
  Camera* depthOnly = OrthoCamera("Depth only", {0, 1, 0, 1});
  // Clears depth and keeps the colours, so its green background must not show up anywhere.
  depthOnly->clearFlags = CameraClearFlags::Depth;
  depthOnly->depth = 1;
  depthOnly->cullingMask = 0;
  Camera* half = OrthoCamera("Half", {0, 0, 1, 1});
  // A clear is confined to the camera's rect: x = 20 turns blue while x = 140 stays red.
  half->rect = {0, 0, 0.5f, 1};
  half->depth = 2;
  // With masks of 0 here and above, the pixels show the clears alone.
  half->cullingMask = 0;
  const Engine::PixelImage frame = Frame();
  EXPECT_TRUE(PixelNear(frame, 20, 45, {0, 0, 255, 255}));
  EXPECT_TRUE(PixelNear(frame, 140, 45, {255, 0, 0, 255}));
}

TEST_F(CameraPassTest, RenderDrawsOneCameraNowEvenADisabledOne) {
  ASSERT_TRUE(OpenGl());
  auto target = std::make_shared<Engine::RenderTexture>(8, 8, 24);
  Camera* cam = OrthoCamera("Offscreen", {0, 0, 1, 1});
  cam->targetTexture = target;
  cam->SetEnabled(false);
  Square("White", {1, 1, 1, 1});
  // Draws straight away, without a frame, and isn't stopped by the camera being disabled.
  cam->Render();
  // ReadPixels reads from the active render texture, so the target has to be active during the
  // copy and is released afterwards.
  Engine::RenderTexture::SetActive(target.get());
  Engine::Texture2D copy(8, 8);
  ASSERT_TRUE(copy.ReadPixels({0, 0, 8, 8}, 0, 0));
  Engine::RenderTexture::SetActive(nullptr);
  EXPECT_EQ(copy.GetPixel(0, 0), (Engine::Color{0, 0, 1, 1}));
  // The square is 2 of the 10 units the target is high.
  EXPECT_EQ(copy.GetPixel(4, 4), (Engine::Color{1, 1, 1, 1}));
}

TEST_F(CameraPassTest, ObjectsBehindAPerspectiveCameraAreNotDrawn) {
  ASSERT_TRUE(OpenGl());
  Camera* cam = OrthoCamera();
  cam->orthographic = false;
  cam->fieldOfView = 90;
  Square("Ahead", {1, 1, 0, 1}, 0, {0, 0, 0});
  // The camera is at z = -10, so this one lies 10 units behind it.
  Square("Behind", {1, 0, 1, 1}, 0, {4, 0, -20});
  const Engine::PixelImage frame = Frame();
  // 10 units ahead a 90-degree view is 20 units high: the 2-unit square spans 9 pixels.
  EXPECT_TRUE(PixelNear(frame, 80, 45, {255, 255, 0, 255}));
  // The square ends 4.5 pixels from the centre. An orthographic view would make it 18 pixels high
  // and still cover this row.
  EXPECT_TRUE(PixelNear(frame, 80, 45 + 6, {0, 0, 0, 255}));
  // Points behind the camera would project mirrored if they weren't cut off. The square would be 9
  // pixels wide, so a step of 8 can't jump over it.
  for (int x = 0; x < kWidth; x += 8) EXPECT_NE(frame.At(x, 45), (Engine::Color32{255, 0, 255, 255}));
}

// ---- conversions

struct Conversion {
  const char* what;
  // Takes the camera as an argument, so a row can call any conversion, or pick the origin or
  // direction out of a ray.
  std::function<Vector3(const Camera&)> convert;
  Vector3 expected;
};

// The row's label goes into each message, since all rows fail on the same lines.
void ExpectConversions(const Camera& cam, const std::vector<Conversion>& table) {
  for (const Conversion& c : table) {
    const Vector3 got = c.convert(cam);
    EXPECT_NEAR(got.x, c.expected.x, 1e-3f) << c.what;
    EXPECT_NEAR(got.y, c.expected.y, 1e-3f) << c.what;
    EXPECT_NEAR(got.z, c.expected.z, 1e-3f) << c.what;
  }
}

TEST_F(CameraPassTest, OrthographicConversions) {
  Camera* cam = OrthoCamera();  // at z = -10, 5 units half-height, 16:9
  const float w = 5 * 16.0f / 9.0f;
  // The z of viewport and screen points is the distance in front of the camera: 3 leads to world z
  // = -7. The point (w / 2, 2.5) lies three quarters across and up, hence 120 and 67.5. Rays start
  // on the near plane, 0.3 ahead, hence -9.7.
  ExpectConversions(*cam, {
      {"world to viewport, centre", [](auto& c) { return c.WorldToViewportPoint({0, 0, 0}); }, {0.5f, 0.5f, 10}},
      {"world to viewport, corner", [w](auto& c) { return c.WorldToViewportPoint({-w, -5, 0}); }, {0, 0, 10}},
      {"world to screen", [w](auto& c) { return c.WorldToScreenPoint({w / 2, 2.5f, 5}); }, {120, 67.5f, 15}},
      {"viewport to world", [](auto& c) { return c.ViewportToWorldPoint({1, 1, 3}); }, {w, 5, -7}},
      {"screen to world", [](auto& c) { return c.ScreenToWorldPoint({80, 0, 1}); }, {0, -5, -9}},
      {"screen to viewport", [](auto& c) { return c.ScreenToViewportPoint({40, 45, 2}); }, {0.25f, 0.5f, 2}},
      {"viewport to screen", [](auto& c) { return c.ViewportToScreenPoint({0.25f, 0.5f, 2}); }, {40, 45, 2}},
      {"ray origin", [](auto& c) { return c.ScreenPointToRay({0, 0, 0}).origin; }, {-w, -5, -9.7f}},
      {"ray direction", [](auto& c) { return c.ScreenPointToRay({0, 0, 0}).direction; }, {0, 0, 1}},
  });
  cam->rect = {0.5f, 0, 0.5f, 1};  // the right half: 80 x 90 pixels
  const float half = 5 * 80.0f / 90.0f;
  EXPECT_EQ(cam->pixelWidth(), 80);
  // Screen points still count from the edge of the whole screen, so the middle of the right half
  // is at 80 + 40 = 120, and x = 80 is viewport 0.
  ExpectConversions(*cam, {
      {"half: world to screen", [](auto& c) { return c.WorldToScreenPoint({0, 0, 0}); }, {120, 45, 10}},
      {"half: screen to viewport", [](auto& c) { return c.ScreenToViewportPoint({80, 0, 1}); }, {0, 0, 1}},
      {"half: viewport to world", [half](auto& c) { return c.ViewportToWorldPoint({1, 0.5f, 10}); }, {half, 0, 0}},
  });
}

TEST_F(CameraPassTest, PerspectiveConversions) {
  Camera* cam = OrthoCamera();
  cam->orthographic = false;
  cam->fieldOfView = 90;  // at distance d the view is d above and below the centre
  // At the origin, a point's z is also its distance from the camera.
  cam->transform()->localPosition = {0, 0, 0};
  const float aspect = 16.0f / 9.0f;
  const Vector3 corner = glm::normalize(Vector3(aspect, 1, 1));
  // The view's half-width at distance d is d * aspect. Viewport (0.75, 0.25) is halfway from the
  // centre to the edges, so at distance 4 it gives x = 0.5 * 4 * aspect and y = -2.
  ExpectConversions(*cam, {
      {"world to viewport, top", [](auto& c) { return c.WorldToViewportPoint({0, 10, 10}); }, {0.5f, 1, 10}},
      {"world to viewport, corner", [aspect](auto& c) { return c.WorldToViewportPoint({-10 * aspect, -10, 10}); },
       {0, 0, 10}},
      {"world to screen", [aspect](auto& c) { return c.WorldToScreenPoint({5 * aspect, 0, 10}); }, {120, 45, 10}},
      {"viewport to world", [](auto& c) { return c.ViewportToWorldPoint({0.75f, 0.25f, 4}); },
       {0.5f * 4 * aspect, -2, 4}},
      {"screen to world", [aspect](auto& c) { return c.ScreenToWorldPoint({160, 90, 2}); }, {2 * aspect, 2, 2}},
      {"centre ray origin", [](auto& c) { return c.ScreenPointToRay({80, 45, 0}).origin; }, {0, 0, 0.3f}},
      {"centre ray direction", [](auto& c) { return c.ScreenPointToRay({80, 45, 0}).direction; }, {0, 0, 1}},
      {"corner ray direction", [](auto& c) { return c.ViewportPointToRay({1, 1, 0}).direction; }, corner},
  });
  // A round trip: any point on the ray through a pixel has to project back to that pixel. The
  // tolerance is wider because the point is 100 units out.
  const Engine::Ray ray = cam->ScreenPointToRay({160, 90, 0});
  const Vector3 far = ray.GetPoint(100);
  EXPECT_NEAR(cam->WorldToScreenPoint(far).x, 160, 1e-2f);
  EXPECT_NEAR(cam->WorldToScreenPoint(far).y, 90, 1e-2f);
}

TEST_F(CameraPassTest, ATargetTextureSetsThePixelsOfConversions) {
  Camera* cam = OrthoCamera();
  cam->targetTexture = std::make_shared<Engine::RenderTexture>(64, 32, 0);
  EXPECT_EQ(cam->pixelWidth(), 64);
  EXPECT_EQ(cam->pixelHeight(), 32);
  EXPECT_FLOAT_EQ(cam->aspect(), 2.0f);
  // The top of the view, 5 units up, lands on the target's height of 32; the middle lands on half
  // its width, also 32.
  const Vector3 s = cam->WorldToScreenPoint({0, 5, 0});
  EXPECT_NEAR(s.x, 32, 1e-3f);
  EXPECT_NEAR(s.y, 32, 1e-3f);
}

TEST_F(CameraPassTest, AllCamerasListsEnabledCamerasOnActiveObjects) {
  Camera* a = OrthoCamera("A");
  Camera* b = OrthoCamera("B");
  Camera* c = OrthoCamera("C");
  // B is switched off itself and C through its object; either is enough to leave the list.
  b->SetEnabled(false);
  c->gameObject()->SetActive(false);
  EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{a}));
}

TEST_F(CameraPassTest, TemplatesSetWhatACameraDrawsAndWhere) {
  // The template names its component by type, so the engine's types have to be registered before
  // it is used.
  Engine::RegisterEngineTypes();
  auto tmpl = Engine::GameObjectTemplate::Parse("Eye", R"({"name": "Eye", "components": [
      {"type": "Camera", "fields": {"clearFlags": 3, "backgroundColor": [0.5, 0.25, 1, 1], "depth": 4,
        "cullingMask": 6, "rect": [0.25, 0, 0.5, 1]}}]})",
                                                "eye.prefab");
  ASSERT_NE(tmpl, nullptr);
  Camera* cam = Engine::Instantiate(tmpl)->GetComponent<Camera>();
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(cam->clearFlags, CameraClearFlags::Depth);
  EXPECT_EQ(cam->backgroundColor, (Engine::Color{0.5f, 0.25f, 1, 1}));
  EXPECT_FLOAT_EQ(cam->depth, 4);
  EXPECT_EQ(cam->cullingMask, 6);
  EXPECT_EQ(cam->rect, (Engine::Rect{0.25f, 0, 0.5f, 1}));
  // The rect is scaled by the 160 x 90 screen: 0.25 * 160 = 40 and 0.5 * 160 = 80.
  EXPECT_EQ(cam->pixelRect(), (Engine::Rect{40, 0, 80, 90}));
  EXPECT_TRUE(LogOf(Engine::LogLevel::Error).empty());
}

}  // namespace
