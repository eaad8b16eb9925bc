/*
 * Covers a splash picture drawn on a quad by a camera of its own: how large the quad must be,
 * which file is picked, and what remains after hiding. Show chooses a picture by the screen's
 * shape, reads it from a folder or over HTTP before it returns, and leaves the splash in
 * sLastStaticSplash; a picture that can't be had still gives a splash, without a texture. Hide
 * clears that reference at once and lets the object fade over later frames, so a test that needs
 * it gone has to step.
 */
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/storage/AppFolders.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "framework/splash/StaticSplash.h"
#include "tests/support/TestEngine.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/TestPictures.h"

namespace {

using TAVRO::StaticSplash;

class StaticSplashTest : public ArboTest::TestEngine {
 protected:
  void Picture(const std::string& name, const std::string& bytes) {
    WriteAppFile("StreamingAssets/Splash/" + name, bytes);
  }
};

TEST_F(StaticSplashTest, ThePictureCoversTheViewWithItsAspectKept) {
  struct Case {
    const char* name;
    Engine::Vector2 view;
    int width, height;
    bool picture;
    Engine::Vector3 scale;
  };
  // View units a pixel when 1,024 pixels span a width of 3. The height is then 768 * s = 2.25,
  // more than the view's 2, so the width decides. In the tall view a square of width 1 would leave
  // half the height bare, so there the height decides.
  const float s = 3.0f / 1024;
  const Case cases[] = {
      {"wide view: fits the width, overflows the height", {3, 2}, 1024, 768, true, {3, 768 * s, 0}},
      {"tall view: fits the height", {1, 2}, 100, 100, true, {2, 2, 0}},
      {"exact aspect", {4, 2}, 200, 100, true, {4, 2, 0}},
      {"no picture: the view", {3, 2}, 0, 0, false, {3, 2, 1}},
  };
  for (const Case& c : cases) {
    const Engine::Vector3 got = StaticSplash::CoverScale(c.view, c.width, c.height, c.picture);
    EXPECT_NEAR(got.x, c.scale.x, 1e-5) << c.name;
    EXPECT_NEAR(got.y, c.scale.y, 1e-5) << c.name;
    EXPECT_EQ(got.z, c.scale.z) << c.name;
  }
}

TEST_F(StaticSplashTest, TheScreensShapeNamesThePicture) {
  struct Case {
    int width, height;
    const char* file;
  };
  // A square isn't wider than it is high, so it counts as portrait.
  for (const Case c : {Case{1920, 1080, "Default-Landscape.png"}, Case{1080, 1920, "Default-Portrait.png"},
                       Case{1000, 1000, "Default-Portrait.png"}})
    EXPECT_EQ(StaticSplash::PictureName(c.width, c.height), c.file) << c.width << "x" << c.height;
}

TEST_F(StaticSplashTest, ShowBuildsACameraOverEveryOtherAndAQuadCoveringItsView) {
  Engine::Screen::SetResolution(1920, 1080);
  Picture("Default-Landscape.png", ArboTest::Png(64, 32));
  StaticSplash::Show("Splash");
  // Set within Show, so no step is needed before looking.
  StaticSplash* splash = StaticSplash::sLastStaticSplash.Value().Get();
  ASSERT_NE(splash, nullptr);
  EXPECT_EQ(splash->gameObject()->GetName(), "__StaticSplash__");
  auto* camera = splash->gameObject()->GetComponent<Engine::Camera>();
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->depth, 99);
  // Clears depth but not colour, so what the cameras below drew stays wherever the quad doesn't
  // cover it.
  EXPECT_EQ(camera->clearFlags, Engine::CameraClearFlags::Depth);
  ASSERT_NE(splash->material()->mainTexture, nullptr);
  EXPECT_EQ(splash->material()->mainTexture->width(), 64);
  const Engine::Vector2 view = splash->viewSize();
  const Engine::Vector3 scale = splash->mSplashQuad->transform()->localScale;
  // The picture is 2:1 and the screen about 1.78:1, so the height fits and the sides overflow: the
  // width is twice the view's height.
  EXPECT_NEAR(scale.x, std::max(view.x, view.y * 2), 1e-4);
  EXPECT_NEAR(scale.y, scale.x / 2, 1e-4);
  EXPECT_EQ(splash->mSplashQuad->transform()->localPosition, (Engine::Vector3{0, 0, 1}));
}

TEST_F(StaticSplashTest, AMissingOrUndecodablePictureIsNoPicture) {
  struct Case {
    const char* name;
    const char* bytes;  // none: no file
  };
  for (const Case c : {Case{"missing", nullptr}, Case{"not a picture", "not a png at all"}}) {
    Engine::Screen::SetResolution(100, 200);
    if (c.bytes) Picture("Default-Portrait.png", c.bytes);
    StaticSplash::Show("Splash");
    StaticSplash* splash = StaticSplash::sLastStaticSplash.Value().Get();
    ASSERT_NE(splash, nullptr) << c.name;
    EXPECT_EQ(splash->material()->mainTexture, nullptr) << c.name;
    const Engine::Vector3 scale = splash->mSplashQuad->transform()->localScale;
    EXPECT_NEAR(scale.x, splash->viewSize().x, 1e-5) << c.name;
    EXPECT_EQ(scale.z, 1) << c.name;
    StaticSplash::Hide();
    // Forty steps are about 0.67 s, more than the 0.5 s in which a hidden splash goes, so the next
    // row starts with none left.
    Step(40);
  }
}

TEST_F(StaticSplashTest, ShippedDataBehindAUrlIsFetchedOnTheSpotOrIsNoPicture) {
  // The shipped data as it is inside a device's archive: reached through a URL.
  WriteAppFile("StreamingAssets/Splash/Default-Landscape.png", ArboTest::Png(64, 32));
  WriteAppFile("StreamingAssets/Slow/Default-Landscape.png", ArboTest::Png(64, 32));
  ArboTest::TestHttpServer server(mAppDir);
  // Three times the 0.5 s wait set below, so this picture is given up on while the server still
  // holds it back.
  server.Delay("/StreamingAssets/Slow/Default-Landscape.png", 1500);
  Engine::AppFolders::Configure(server.Url(""), mDataDir.string());
  StaticSplash::UrlPictureWaitSeconds = 0.5;
  Engine::Screen::SetResolution(1920, 1080);
  struct Case {
    const char* folder;
    int width;  // 0: no picture
  };
  for (const Case c : {Case{"Splash", 64}, Case{"Missing", 0}, Case{"Slow", 0}}) {
    const int frame = Engine::Time::frameCount();
    StaticSplash::Show(c.folder);
    EXPECT_EQ(Engine::Time::frameCount(), frame) << c.folder;  // no frame passes while it waits
    StaticSplash* splash = StaticSplash::sLastStaticSplash.Value().Get();
    ASSERT_NE(splash, nullptr) << c.folder;
    const auto& texture = splash->material()->mainTexture;
    EXPECT_EQ(texture ? texture->width() : 0, c.width) << c.folder;
    StaticSplash::Hide();
    Step(40);
  }
  // One request for a picture that arrives: neither a check beforehand nor a second try.
  EXPECT_EQ(server.RequestCount("/StreamingAssets/Splash/Default-Landscape.png"), 1);
}

TEST_F(StaticSplashTest, HideFadesOutAndLeavesNeitherObjectNorTexture) {
  Engine::Screen::SetResolution(200, 100);
  Picture("Default-Landscape.png", ArboTest::Png(8, 8));
  StaticSplash::Show("Splash");
  StaticSplash* first = StaticSplash::sLastStaticSplash.Value().Get();
  std::weak_ptr<Engine::Texture> texture = first->material()->mainTexture;
  // Like the weak_ptr above, this doesn't keep its target alive; it turns false once the object is
  // destroyed.
  const Engine::Ref<Engine::GameObject> firstObject(first->gameObject());
  StaticSplash::Hide();
  // Cleared before the fade ends, which is what lets the next Show through.
  EXPECT_FALSE(StaticSplash::sLastStaticSplash.Value());
  StaticSplash::Show("Splash");  // accepted while the first still fades
  const Engine::Ref<Engine::GameObject> secondObject(StaticSplash::sLastStaticSplash.Value()->gameObject());
  Step(12);  // 0.2 s: still waiting or fading
  EXPECT_TRUE(firstObject);
  EXPECT_GT(first->material()->color.a, 0.5f);
  Step(18);  // 0.5 s in all
  EXPECT_FALSE(firstObject);
  EXPECT_TRUE(texture.expired());
  // The end of the first fade must not take the newer splash with it.
  EXPECT_TRUE(secondObject);
}

TEST_F(StaticSplashTest, ASecondShowAndAHideWithoutSplashOnlyLog) {
  StaticSplash::Hide();
  // The message says that StaticSplash.Show has to be called first.
  EXPECT_TRUE(LogContains("需要先调用StaticSplash.Show"));
  StaticSplash::Show("Splash");
  StaticSplash::Show("Splash");
  // The message says that only one static splash can exist.
  EXPECT_TRUE(LogContains("仅能存在一个静态Splash!"));
  EXPECT_EQ(Engine::GameObject::FindObjectsOfType<StaticSplash>().size(), 1u);
}

}  // namespace
