/*
 * Checks how a camera turns world points into screen pixels and back, how the main camera is
 * chosen, and how a template fills in camera fields. The tests place cameras with MakeCamera and
 * compare points with ExpectNear, without rendering a frame. Screen points carry pixels from the
 * bottom left in x and y and the distance ahead of the camera in z. Most expected numbers assume a
 * 1280 x 720 screen, so a different starting size in the test engine would shift them.
 */
#include <cmath>

#include "engine/assets/GameObjectTemplate.h"
#include "engine/assets/Instantiate.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "tests/support/TestEngine.h"

namespace {

using Engine::Camera;
using Engine::GameObject;
using Engine::Screen;
using Engine::Vector3;

class CameraTest : public ArboTest::TestEngine {
 protected:
  // The transform is placed before the camera component is added. The caller gets a plain pointer
  // and does not delete it.
  Camera* MakeCamera(const std::string& name, const Vector3& position = {0, 0, 0},
                     const Vector3& eulerDegrees = {0, 0, 0}) {
    GameObject* go = GameObject::Create(name);
    go->transform()->localPosition = position;
    go->transform()->SetLocalEulerAngles(eulerDegrees);
    return go->AddComponent<Camera>();
  }
};

// x and y are compared in pixels but z in world units, under one tolerance. EXPECT rather than
// ASSERT lets a failing point report its other axes too.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST_F(CameraTest, PerspectiveMapsTheFrustumOntoThePixelsFromTheBottomLeft) {
  Camera* cam = MakeCamera("Eye");
  const float halfHeight = std::tan(glm::radians(30.0f)) * 10;  // 60 degrees vertical, 10 ahead
  // The height of about 5.77 widens to about 10.26. Neither the field of view nor the aspect is
  // set here, so the case also holds the camera to its defaults.
  const float halfWidth = halfHeight * 1280.0f / 720.0f;
  struct Case {
    Vector3 world, screen;
  };
  // z stays a distance in world units, not a 0 to 1 depth. In the last case the view is 11.55 high
  // at distance 20, so 5.77 lies halfway up: 360 + 0.5 * 360 = 540.
  const Case cases[] = {
      {{0, 0, 10}, {640, 360, 10}},
      {{0, halfHeight, 10}, {640, 720, 10}},
      {{-halfWidth, -halfHeight, 10}, {0, 0, 10}},
      {{halfWidth, 0, 10}, {1280, 360, 10}},
      {{0, halfHeight, 20}, {640, 540, 20}},  // twice as far, half as high on screen
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.world.x << "," << c.world.y << "," << c.world.z);
    ExpectNear(cam->WorldToScreenPoint(c.world), c.screen, 1e-2f);
  }
}

TEST_F(CameraTest, OrthographicSizeIsHalfTheViewHeight) {
  Camera* cam = MakeCamera("Eye", {2, 1, -5});
  cam->orthographic = true;
  cam->orthographicSize = 5;
  const float halfWidth = 5 * 1280.0f / 720.0f;
  // The camera sits at y = 1 with half-height 5, so y = 6 is the top edge; z is 0 - (-5) = 5.
  ExpectNear(cam->WorldToScreenPoint({2, 6, 0}), {640, 720, 5}, 1e-3f);
  // The opposite corner, 100 units ahead: distance changes z but leaves x and y alone.
  ExpectNear(cam->WorldToScreenPoint({2 - halfWidth, -4, 95}), {0, 0, 100}, 1e-2f);
  ExpectNear(cam->WorldToScreenPoint({2, 1, -7}), {640, 360, -2}, 1e-3f);  // behind: z tells
}

TEST_F(CameraTest, ScreenPointsRoundTripThroughTheWorld) {
  struct Case {
    bool orthographic;
    Vector3 position, euler;
  };
  const Case cameras[] = {
      {false, {0, 0, 0}, {0, 0, 0}},
      {false, {3, -2, -10}, {15, 40, 5}},
      {true, {0, 0, 0}, {0, 0, 0}},
      {true, {-4, 7, 2}, {-30, 120, 10}},
  };
  // z must not be 0 here: in perspective the whole screen shrinks to the eye point at that
  // distance, and the pixel could not be recovered.
  const Vector3 screens[] = {{0, 0, 1}, {640, 360, 10}, {1279, 719, 0.5f}, {100, 600, 250}};
  for (const Case& c : cameras) {
    Camera* cam = MakeCamera("Eye", c.position, c.euler);
    cam->orthographic = c.orthographic;
    cam->orthographicSize = 3;
    for (const Vector3& s : screens) {
      SCOPED_TRACE(testing::Message() << (c.orthographic ? "ortho " : "persp ") << s.x << "," << s.y << "," << s.z);
      const Vector3 world = cam->ScreenToWorldPoint(s);
      ExpectNear(cam->WorldToScreenPoint(world), s, 2e-2f);
    }
  }
}

TEST_F(CameraTest, ItLooksAlongItsOwnForwardWithTheRightHandSideToTheRight) {
  // Turned 90 degrees about +Y, the camera looks along +X and its right is -Z.
  Camera* cam = MakeCamera("Eye", {0, 0, 0}, {0, 90, 0});
  const Vector3 ahead = cam->WorldToScreenPoint({10, 0, 0});
  ExpectNear(ahead, {640, 360, 10}, 1e-2f);
  EXPECT_GT(cam->WorldToScreenPoint({10, 0, -1}).x, 640);
  EXPECT_GT(cam->WorldToScreenPoint({10, 1, 0}).y, 360);
  // The camera's scale does not squeeze the view.
  cam->transform()->localScale = {3, 3, 3};
  ExpectNear(cam->WorldToScreenPoint({10, 0, 0}), {640, 360, 10}, 1e-2f);
  // View space keeps z positive ahead, unlike the usual OpenGL convention. The scale of 3 is still
  // set, so a matrix that undid it would give 10 / 3.
  const glm::vec4 inView = cam->worldToCameraMatrix() * glm::vec4(10, 0, 0, 1);
  EXPECT_NEAR(inView.z, 10, 1e-4f);
}

TEST_F(CameraTest, TheScreenSizeSetsPixelsAndAspect) {
  EXPECT_EQ(Screen::width(), 1280);
  EXPECT_EQ(Screen::height(), 720);
  Camera* cam = MakeCamera("Eye");
  cam->orthographic = true;
  // The camera is not told of the change. With aspect 1 and a half-height of 5, left at its
  // default, the point {5, 5} is the top right corner.
  Screen::SetResolution(800, 800);
  EXPECT_FLOAT_EQ(cam->aspect(), 1.0f);
  ExpectNear(cam->WorldToScreenPoint({5, 5, 1}), {800, 800, 1}, 1e-3f);
  // One bad dimension refuses the whole call, so the earlier width of 800 stands.
  Screen::SetResolution(0, 600);
  EXPECT_EQ(Screen::width(), 800);
  EXPECT_TRUE(LogContains("Screen.SetResolution: refused size 0 x 600"));
}

TEST_F(CameraTest, DegenerateSettingsStillGiveFinitePoints) {
  Camera* cam = MakeCamera("Eye");
  // These values would put zeros under the divisions of a projection: no opening angle, no depth
  // range and, below, no view height. The points add the eye itself and one level with it, where
  // the perspective divide has no distance to divide by.
  cam->fieldOfView = 0;
  cam->nearClipPlane = cam->farClipPlane = 1;
  for (bool ortho : {false, true}) {
    cam->orthographic = ortho;
    cam->orthographicSize = 0;
    for (const Vector3& p : {Vector3(1, 1, 5), Vector3(0, 0, 0), Vector3(1, 0, 0)}) {
      const Vector3 s = cam->WorldToScreenPoint(p);
      EXPECT_TRUE(std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z)) << ortho;
    }
  }
}

TEST_F(CameraTest, MainIsTheFirstEnabledCameraTaggedMainCamera) {
  EXPECT_EQ(Camera::main(), nullptr);
  MakeCamera("Plain");
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* disabled = MakeCamera("Off");
  disabled->gameObject()->tag = "MainCamera";
  disabled->SetEnabled(false);
  Camera* hidden = MakeCamera("Hidden");
  hidden->gameObject()->tag = "MainCamera";
  hidden->gameObject()->SetActive(false);
  // Three cameras exist, and each fails one condition: no tag, component disabled, object
  // inactive.
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* first = MakeCamera("First");
  first->gameObject()->tag = "MainCamera";
  Camera* second = MakeCamera("Second");
  second->gameObject()->tag = "MainCamera";
  EXPECT_EQ(Camera::main(), first);
  // It was created before First but enabled after it, and still wins, so enabling late does not
  // send a camera to the back of the order.
  disabled->SetEnabled(true);
  EXPECT_EQ(Camera::main(), disabled);
}

TEST_F(CameraTest, TemplatesSetItsFields) {
  Camera::StaticType();
  auto tmpl = Engine::GameObjectTemplate::Parse("Eye", R"({"name": "Eye", "tag": "MainCamera", "components": [
      {"type": "Camera", "fields": {"orthographic": true, "orthographicSize": 2.5, "fieldOfView": 40,
                                    "nearClipPlane": 0.1, "farClipPlane": 50}}]})",
                                                "eye.prefab");
  // ASSERT stops the test before a null template is used.
  ASSERT_NE(tmpl, nullptr);
  GameObject* go = Engine::Instantiate(tmpl);
  Camera* cam = go->GetComponent<Camera>();
  ASSERT_NE(cam, nullptr);
  // The four numbers in the template differ from one another, so two swapped fields would show up.
  EXPECT_TRUE(cam->orthographic);
  EXPECT_FLOAT_EQ(cam->orthographicSize, 2.5f);
  EXPECT_FLOAT_EQ(cam->fieldOfView, 40);
  EXPECT_FLOAT_EQ(cam->nearClipPlane, 0.1f);
  EXPECT_FLOAT_EQ(cam->farClipPlane, 50);
  EXPECT_EQ(Camera::main(), cam);
}

}  // namespace
