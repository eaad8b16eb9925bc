/*
 * Checks which rectangles Extensions reports as visible to a camera, how ChangeSkin redraws a
 * skeleton graphic, and that both work from Lua. The visibility fixture sets up a camera whose
 * world units match screen pixels, so the corners of a rectangle can be read straight from its
 * position and size. The skin fixture starts an animated hero and compares the drawn parts before
 * and after a change. The Lua fixture builds on the skin fixture, adds a script environment and a
 * camera of its own, and hands the hero to scripts as a global.
 */
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/lua/LuaEnv.h"
#include "engine/lua/LuaExports.h"
#include "engine/render/Camera.h"
#include "engine/skeleton/SkeletonGraphic.h"
#include "engine/ui/RectTransform.h"
#include "framework/helpers/Extensions.h"
#include "framework/FrameworkLua.h"
#include "tests/support/HeroSkeleton.h"
#include "tests/support/TestEngine.h"

namespace {

using Engine::Camera;
using Engine::GameObject;
using Engine::RectTransform;
using Engine::SkeletonGraphic;
using Engine::Vector2;
using HollinMain::Extensions;

class ExtensionsVisibilityTest : public ArboTest::TestEngine {
 protected:
  void SetUp() override {
    TestEngine::SetUp();
    // Powers of two keep the projection exact, so edge cases land on the edge.
    Engine::Screen::SetResolution(1024, 512);
    GameObject* eye = GameObject::Create("Eye");
    eye->tag = "MainCamera";
    // The camera stands at the middle of the 1024 x 512 screen, so world (0, 0) falls on the
    // bottom left corner of the screen.
    eye->transform()->localPosition = {512, 256, -10};
    mCamera = eye->AddComponent<Camera>();
    mCamera->orthographic = true;
    // The size is half the visible height: 2 * 256 = 512 units for 512 pixels.
    mCamera->orthographicSize = 256;  // a world unit is a pixel
  }
  // A rect whose bottom-left corner is at (x, y) on the screen.
  RectTransform* MakeRect(Vector2 at, Vector2 size) {
    RectTransform* rt = GameObject::Create("Rect")->AddComponent<RectTransform>();
    // With the pivot at the lower left corner, the anchored position is that corner, and the size
    // grows right and up from it.
    rt->pivot = {0, 0};
    rt->anchoredPosition = at;
    rt->sizeDelta = size;
    return rt;
  }
  Camera* mCamera = nullptr;
};

TEST_F(ExtensionsVisibilityTest, CornersCountOnTheLeftAndBottomEdgesButNotOnTheRightAndTop) {
  struct Case {
    const char* name;
    Vector2 at, size;
    // The expected answers when all four corners must be on the screen, and when one is enough.
    bool full, any;
  };
  // A corner counts when 0 <= x < 1024 and 0 <= y < 512. In "one in", (1000, 500) passes while the
  // other corners have x = 1100 or y = 600. Only corners are tested, so a rectangle that covers
  // the whole screen with its corners outside counts as not visible. One that fits the screen
  // exactly is not fully visible, since its right corners lie at x = 1024.
  const Case cases[] = {
      {"all in", {100, 100}, {200, 100}, true, true},
      {"one in", {1000, 500}, {100, 100}, false, true},
      {"none in", {-300, -300}, {100, 100}, false, false},
      {"on the left and bottom edges", {0, 0}, {100, 100}, true, true},
      {"up to the last pixel", {0, 0}, {1023.5f, 511.5f}, true, true},
      {"right and top edges", {924, 412}, {100, 100}, false, true},  // only the bottom-left counts
      {"beyond on the right edge", {1024, 0}, {100, 100}, false, false},
      {"beyond on the top edge", {0, 512}, {100, 100}, false, false},
      {"just left of the screen", {-100.5f, 0}, {100, 100}, false, false},
      {"covering the screen, corners outside", {-10, -10}, {1100, 600}, false, false},
      {"the whole screen exactly", {0, 0}, {1024, 512}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RectTransform* rt = MakeRect(c.at, c.size);
    EXPECT_EQ(Extensions::IsFullyVisibleFrom(rt, mCamera), c.full);
    EXPECT_EQ(Extensions::IsVisibleFrom(rt, mCamera), c.any);
  }
}

TEST_F(ExtensionsVisibilityTest, PerspectiveCamerasAndWhatLiesBehindThem) {
  mCamera->orthographic = false;
  // The camera looks along +z, so the rectangle at z = 0 is 10 units ahead of it.
  mCamera->transform()->localPosition = {0, 0, -10};
  RectTransform* ahead = MakeRect({-1, -1}, {2, 2});
  EXPECT_TRUE(Extensions::IsFullyVisibleFrom(ahead, mCamera));
  // Behind the camera the projection mirrors onto the screen; it must not count.
  RectTransform* behind = MakeRect({-1, -1}, {2, 2});
  // At z = -20 the rectangle is as far behind the camera as the first one is ahead.
  behind->transform()->localPosition.z = -20;
  EXPECT_FALSE(Extensions::IsVisibleFrom(behind, mCamera));
  // Turned edge-on and reaching from 1 in front of the camera to 1 behind it:
  // the front corners count, the mirrored back ones do not.
  RectTransform* across = MakeRect({-0.1f, -0.1f}, {2, 0.2f});
  across->transform()->SetLocalEulerAngles({0, 90, 0});  // its x axis now points along -z
  // The pivot corner is now at z = -9 and the far end, 2 units on, at z = -11, with the camera
  // between them at -10.
  across->transform()->localPosition.z = -9;
  EXPECT_TRUE(Extensions::IsVisibleFrom(across, mCamera));
  EXPECT_FALSE(Extensions::IsFullyVisibleFrom(across, mCamera));
}

TEST_F(ExtensionsVisibilityTest, MissingRectOrCameraIsLoggedAndNotVisible) {
  RectTransform* rt = MakeRect({10, 10}, {10, 10});
  // Either argument may be missing. The answer is then false, and the log names the method and
  // what it lacked.
  EXPECT_FALSE(Extensions::IsVisibleFrom(rt, nullptr));
  EXPECT_FALSE(Extensions::IsFullyVisibleFrom(nullptr, mCamera));
  EXPECT_TRUE(LogContains("IsVisibleFrom: no camera"));
  EXPECT_TRUE(LogContains("IsFullyVisibleFrom: no rect transform"));
}

// ---------------------------------------------------------------- skins

class ChangeSkinTest : public ArboTest::TestEngine {
 protected:
  void SetUp() override {
    TestEngine::SetUp();
    // A fixed quarter of a second per frame makes animation times exact, so Step(2) gives a track
    // time of 0.5.
    mRuntime->SetFrameDelta(0.25f);
    mGraphic = GameObject::Create("Hero")->AddComponent<SkeletonGraphic>();
    mGraphic->skeletonDataAsset = ArboTest::HeroSkeletonAsset();
    mGraphic->initialSkinName = "knight";
    mGraphic->startingAnimation = "wave";
    mGraphic->startingLoop = true;
    // The asset, skin and animation are set beforehand, so the hero starts as a knight already
    // waving.
    ASSERT_TRUE(mGraphic->Initialize());
  }
  // Lists the drawn parts as slot=path in mesh order, so comparing two lists also compares the
  // drawing order.
  std::vector<std::string> Drawn() const {
    std::vector<std::string> out;
    for (auto& part : mGraphic->mesh()) out.push_back(part.slot + "=" + part.path);
    return out;
  }
  SkeletonGraphic* mGraphic = nullptr;
};

TEST_F(ChangeSkinTest, TheNewSkinShowsInTheSameFrameWithTheAnimationApplied) {
  Step(2);  // 0.5 s into the wave: the flag is up, which the setup pose alone would hide
  ASSERT_EQ(Drawn(), (std::vector<std::string>{"body=knight/armour", "hat=knight/helmet", "glove=glove", "flag=flag"}));
  // The arm's turn comes from the animation. Keeping it lets the test show that the change applies
  // the pose again at the same time.
  const float armTurn = mGraphic->Skeleton()->FindBone("arm")->rotation;

  Extensions::ChangeSkin(mGraphic, "wizard");
  // No frame has run: the drawing already shows the wizard, the body is back to
  // the setup pose (the wizard has none of its own) and the animation still holds.
  EXPECT_EQ(mGraphic->Skeleton()->skin()->name, "wizard");
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"body=body", "hat=wizard/cone", "glove=glove", "flag=flag"}));
  EXPECT_FLOAT_EQ(mGraphic->Skeleton()->FindBone("arm")->rotation, armTurn);
  EXPECT_FLOAT_EQ(mGraphic->AnimationState()->GetCurrent(0)->trackTime, 0.5f);  // not advanced
}

TEST_F(ChangeSkinTest, AMissingSkinReachesTheCallerAndChangesNothing) {
  const std::vector<std::string> before = Drawn();
  // The exception is caught by hand because its text matters as well as its type: it must name the
  // missing skin.
  try {
    Extensions::ChangeSkin(mGraphic, "pirate");
    ADD_FAILURE() << "no throw";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Skin not found: pirate");
  }
  EXPECT_EQ(mGraphic->Skeleton()->skin()->name, "knight");
  EXPECT_EQ(Drawn(), before);
  // One more frame shows that no half-made change was waiting to be applied.
  Step();
  EXPECT_EQ(mGraphic->Skeleton()->skin()->name, "knight");
}

TEST_F(ChangeSkinTest, AGraphicWithoutSkeletonIsLogged) {
  Extensions::ChangeSkin(nullptr, "wizard");
  EXPECT_TRUE(LogContains("ChangeSkin: no skeleton graphic"));
  // This graphic was never given an asset or initialized, so it exists but has no skeleton. That
  // is logged separately from a null graphic.
  auto* bare = GameObject::Create("Bare")->AddComponent<SkeletonGraphic>();
  Extensions::ChangeSkin(bare, "wizard");
  EXPECT_TRUE(LogContains("ChangeSkin: the graphic has no skeleton"));
}

// ---------------------------------------------------------------- Lua

class ExtensionsVisibilityLuaTest : public ChangeSkinTest {
 protected:
  void SetUp() override {
    ChangeSkinTest::SetUp();
    RectTransform::StaticType();
    RegisterFrameworkLua();
    mEnv = std::make_unique<Engine::Lua::LuaEnv>();
    // The exports go in after RegisterFrameworkLua has run, so that scripts can reach the
    // framework's classes through CS.
    Engine::Lua::LuaExports::InstallAll(*mEnv);
    GameObject* eye = GameObject::Create("Eye");
    eye->tag = "MainCamera";
    eye->transform()->localPosition = {640, 360, -10};
    Camera* cam = eye->AddComponent<Camera>();
    cam->orthographic = true;
    // The visible height is 2 * 360 = 720 units. With the camera at (640, 360), a world unit is
    // again one pixel, here on a 1280 x 720 screen.
    cam->orthographicSize = 360;
    mEnv->SetGlobal("hero", mGraphic);
  }
  void TearDown() override {
    // The environment goes first, while the hero it holds as a global is still there.
    mEnv.reset();
    ChangeSkinTest::TearDown();
  }
  std::unique_ptr<Engine::Lua::LuaEnv> mEnv;
};

TEST_F(ExtensionsVisibilityLuaTest, ScriptsChangeSkinsAndTestVisibility) {
  // The panel spans x from 1200 to 1400 on a screen 1280 wide, so its left corners are visible and
  // its right ones are not. Lua counts from 1, so corner 3 is the top right one, at (1400, 150).
  auto r = mEnv->DoString(R"(
    local X = CS.HollinMain.Extensions
    local cam = CS.Engine.Camera.main
    local go = CS.Engine.GameObject("Panel")
    local rt = go:AddComponent("RectTransform")
    rt.pivot = CS.Engine.Vector2(0, 0)
    rt.anchoredPosition = CS.Engine.Vector2(1200, 100)
    rt.sizeDelta = CS.Engine.Vector2(200, 50)
    local some, all = X.IsVisibleFrom(rt, cam), X.IsFullyVisibleFrom(rt, cam)
    local corner = rt:GetWorldCorners()[3]
    local seen = cam:WorldToScreenPoint(corner)
    X.ChangeSkin(hero, "wizard")
    return some, all, seen.x, seen.y, rt.rect.width, #rt:GetWorldCorners())",
                          "@test.lua");
  ASSERT_EQ(r.size(), 6u);
  EXPECT_TRUE(r[0].AsBool());
  EXPECT_FALSE(r[1].AsBool());
  EXPECT_NEAR(r[2].AsNumber(), 1400, 1e-2);
  EXPECT_NEAR(r[3].AsNumber(), 150, 1e-2);
  EXPECT_EQ(r[4].AsNumber(), 200);
  EXPECT_EQ(r[5].AsNumber(), 4);
  // The script's change shows on the C++ side, so the global refers to this very graphic and not
  // to a copy.
  EXPECT_EQ(mGraphic->Skeleton()->skin()->name, "wizard");
}

TEST_F(ExtensionsVisibilityLuaTest, AMissingSkinIsALuaError) {
  auto r = mEnv->TryDoString("CS.HollinMain.Extensions.ChangeSkin(hero, 'pirate')", "@test.lua");
  ASSERT_FALSE(r.ok);
  // The C++ exception becomes a Lua error that puts the full method name before the original text.
  EXPECT_NE(r.message.find("HollinMain.Extensions.ChangeSkin: Skin not found: pirate"), std::string::npos) << r.message;
  // Searching backwards from position 0 can match only at the start, so the message must open with
  // the script's name and line.
  EXPECT_EQ(r.message.rfind("test.lua:1:", 0), 0u) << r.message;
  EXPECT_EQ(mGraphic->Skeleton()->skin()->name, "knight");
  // A script can catch the failure itself: pcall returns false first, and DoString ends normally.
  auto caught = mEnv->DoString("return pcall(CS.HollinMain.Extensions.ChangeSkin, hero, 'pirate')");
  EXPECT_FALSE(caught[0].AsBool());
}

}  // namespace
