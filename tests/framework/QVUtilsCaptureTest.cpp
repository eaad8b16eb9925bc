// The last-screenshot slot on the real GLES device: camera and file captures,
// clips, the watermark composed in the root object's late step, and the saves.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Texture2D.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/ScreenCapture.h"
#include "engine/render/SpriteRenderer.h"
#include "framework/FrameworkLua.h"
#include "framework/core/QVApplication.h"
#include "framework/helpers/QVUtils.h"
#include "tests/framework/BridgeFixture.h"
#include "tests/support/LuaScratch.h"
#include "tests/support/ReferencePicture.h"

namespace fs = std::filesystem;
using ArboTest::PixelNear;
using Engine::Color32;
using Engine::GameObject;
using Engine::Texture2D;

namespace {

// Pictures come from a camera or a file into one shared static slot, and the tests check the
// pixels, the slot's bookkeeping and what a save leaves on disk or sends to the plugin. The
// fixture answers the plugin's folder questions with directories of its own and fixes the clock,
// so saved names are predictable. Tests that render assert OpenGl() first, then build a camera and
// often a coloured square. Order matters throughout: a capture must precede a clip, a watermark or
// a save, and a release or a failed file capture leaves nothing to work on.
constexpr int kWidth = 160, kHeight = 90;
const Color32 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};

Engine::PixelImage PixelsOf(const Texture2D& t) { return {t.width(), t.height(), t.pixels()}; }

class QVUtilsCaptureTest : public ArboTest::UtcClockFixture {
 protected:
  // The base SetUp runs first because the paths below are built from mRoot and mDataDir, which the
  // base class supplies.
  void SetUp() override {
    UtcClockFixture::SetUp();
    Engine::Input::Install();
    // Set again for each test, since one test changes the screen to 100 x 50 and the others count
    // on pixel positions in a 160 x 90 picture.
    Engine::Screen::SetResolution(kWidth, kHeight);
    mAlbum = mRoot / "album";
    mTemp = mDataDir / "tmp";
    fs::create_directories(mAlbum);
    fs::create_directories(mTemp);
    // The keys are action numbers: 5 answers with the album folder and 40 with the temporary one,
    // so saves land in directories the tests can list and read back.
    UsePlugin({{"5", mAlbum.string()}, {"40", mTemp.string()}});
    // Album files are named after the time run together from year to second, here 20190302040506.
    // With the clock standing still, two saves in one test ask for the same name.
    FixNow(LocalClock::FromLocal(2019, 3, 2, 4, 5, 6));
  }

  ::testing::AssertionResult OpenGl() {
    // A missing device is a failure and not a skip: used with ASSERT_TRUE it ends the test before
    // anything is drawn. Tests that work on files or plain textures leave this check out and can
    // run without a device.
    if (!Engine::RenderSystem::Get().Device().IsNull()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the GLES device did not open (EGL is needed for these tests)";
  }

  // The main camera: orthographic at z = -10, clearing to the colour.
  Engine::Camera* MainCamera(const Engine::Color& background) {
    GameObject* go = GameObject::Create("Main");
    // No test hands this camera to CaptureScreen, so the capture has to find it as the main one;
    // without such an object it returns null and logs.
    go->tag = "MainCamera";
    go->transform()->localPosition = {0, 0, -10};
    auto* cam = go->AddComponent<Engine::Camera>();
    cam->orthographic = true;
    cam->orthographicSize = 5;
    cam->clearFlags = Engine::CameraClearFlags::SolidColor;
    cam->backgroundColor = background;
    return cam;
  }
  // A 2 x 2 unit square at the origin (about 36 x 36 pixels in the middle).
  GameObject* Square(const std::string& name, const Engine::Color& color, int layer = 0) {
    GameObject* go = GameObject::Create(name);
    go->layer = layer;
    auto white = std::make_shared<Texture2D>(1, 1);
    white->SetPixel(0, 0, {1, 1, 1, 1});
    white->Apply();
    auto* r = go->AddComponent<Engine::SpriteRenderer>();
    // One pixel at 0.5 pixels per unit gives the 2 units, and the pivot of one half puts the
    // middle of the square on the origin. The pixel is white so that the renderer's colour decides
    // what is seen.
    r->sprite = Engine::Sprite::Create(white, {}, {0.5f, 0.5f}, 0.5f);
    r->color = color;
    return go;
  }
  std::string WritePng(const std::string& name, int w, int h, Color32 c) {
    // Four bytes a pixel in the order red, green, blue, alpha. Both sizes are widened before the
    // product, so it is not computed in int.
    Engine::PixelImage image{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * static_cast<size_t>(h) * 4)};
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
      image.rgba[i] = c.r;
      image.rgba[i + 1] = c.g;
      image.rgba[i + 2] = c.b;
      image.rgba[i + 3] = c.a;
    }
    // The picture goes under the data folder's "files" directory, which is also a place the script
    // test is allowed to read from.
    const fs::path path = mDataDir / "files" / name;
    WriteFile(path, Engine::ScreenCapture::EncodePng(image));
    return path.string();
  }
  std::vector<std::string> AlbumFiles() const {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(mAlbum)) names.push_back(e.path().filename().string());
    // A directory iterator gives no fixed order, so the names are sorted before a test compares
    // them. A dot sorts before an underscore, which puts the name without a suffix ahead of the
    // same name with _1.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path mAlbum, mTemp;
};

TEST_F(QVUtilsCaptureTest, ACameraCaptureHoldsWhatTheCameraSees) {
  ASSERT_TRUE(OpenGl());
  Engine::Camera* cam = MainCamera({1, 0, 0, 0});
  Square("Green", {0, 1, 0, 1}, 4);
  // The square is on layer 4. Mask -1 has all bits set and shows it, mask 1 holds bit 0 alone and
  // drops it, and 1 << 4 is exactly its bit. The camera clears with alpha 0, so the corner tells
  // the two modes apart: an opaque capture must give alpha 255 there, a transparent one must keep
  // 0.
  const struct {
    const char* label;
    bool transparent;
    int mask;
    Color32 centre, corner;
  } cases[] = {
      {"opaque", false, -1, kGreen, kRed},
      {"transparent keeps the clear's alpha", true, -1, kGreen, {255, 0, 0, 0}},
      {"a mask without the square's layer", false, 1, kRed, kRed},
      {"a mask with it", false, 1 << 4, kGreen, kRed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto texture = QVUtils::CaptureScreen(c.transparent, c.mask);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->width(), kWidth);
    EXPECT_EQ(texture->height(), kHeight);
    // Pixel (80, 45) is the middle of the 160 x 90 picture and lies on the square; (2, 2) lies
    // near a corner, where the clear colour shows.
    EXPECT_TRUE(PixelNear(PixelsOf(*texture), 80, 45, c.centre));
    EXPECT_TRUE(PixelNear(PixelsOf(*texture), 2, 2, c.corner));
    EXPECT_EQ(cam->cullingMask, -1) << "the mask applies only during the capture";
    EXPECT_EQ(cam->targetTexture, nullptr);
  }
}

// The slot hands back the same texture object while the size stays the same, so a caller who keeps
// the pointer holds the slot's texture and not a private snapshot. Texture and render target are
// compared separately because both have to be replaced when the screen changes.
TEST_F(QVUtilsCaptureTest, CapturesReuseTheSlotUntilTheScreenSizeChanges) {
  ASSERT_TRUE(OpenGl());
  MainCamera({0, 0, 0, 1});
  auto first = QVUtils::CaptureScreen();
  auto target = QVUtils::s_lastCSRender.Value();
  EXPECT_EQ(QVUtils::CaptureScreen(), first);
  EXPECT_EQ(QVUtils::s_lastCSRender.Value(), target);
  EXPECT_EQ(QVUtils::GetLastScreenshotTexture2D(), first);
  Engine::Screen::SetResolution(100, 50);
  auto resized = QVUtils::CaptureScreen();
  EXPECT_NE(resized, first);
  EXPECT_NE(QVUtils::s_lastCSRender.Value(), target) << "the target follows the screen with the texture";
  EXPECT_EQ(QVUtils::s_lastCSRender.Value()->width(), 100);
  EXPECT_EQ(resized->width(), 100);
}

TEST_F(QVUtilsCaptureTest, WithoutAMainCameraNothingIsCaptured) {
  EXPECT_EQ(QVUtils::CaptureScreen(), nullptr);
  EXPECT_TRUE(LogContains("QVUtils CaptureScreen: not found the mainCamera."));
  // The overload that takes a camera is called with null here and must give null as well. Neither
  // call needs the device, so OpenGl() is not asserted.
  EXPECT_EQ(QVUtils::CaptureScreen(nullptr, false, -1), nullptr);
}

// The rectangle is cut to the picture before it is read. From 150, 80 with size 20 x 20 only 150
// to 160 and 80 to 90 remain, so the clip is 10 x 10; from -5, -5 with size 10 x 10 it is 5 x 5.
// If nothing remains, the result is null with a log line.
TEST_F(QVUtilsCaptureTest, AClipReadsOnlyInsideTheCapture) {
  ASSERT_TRUE(OpenGl());
  MainCamera({1, 0, 0, 1});
  Square("Green", {0, 1, 0, 1});
  const struct {
    const char* label;
    int x, y, w, h;
    int width, height;  // 0: none
    Color32 at00;
  } cases[] = {
      {"inside the square", 75, 40, 10, 10, 10, 10, kGreen},
      {"a corner", 0, 0, 10, 10, 10, 10, kRed},
      {"over the right edge", 150, 80, 20, 20, 10, 10, kRed},
      {"below the left edge", -5, -5, 10, 10, 5, 5, kRed},
      {"outside", 200, 10, 10, 10, 0, 0, kRed},
      {"empty", 10, 10, 0, 10, 0, 0, kRed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A successful clip takes the place of the capture in the slot, so each case needs a full
    // picture again or it would cut from the previous clip.
    ASSERT_TRUE(QVUtils::CaptureScreen());
    // Cleared for each case, otherwise the message of an earlier case could satisfy the check
    // below.
    ClearLog();
    auto clip = QVUtils::ClipCaptureScreenTexture(c.x, c.y, c.w, c.h);
    if (c.width == 0) {
      EXPECT_EQ(clip, nullptr);
      EXPECT_TRUE(LogContains("holds no pixel of the capture"));
      continue;
    }
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->width(), c.width);
    EXPECT_EQ(clip->height(), c.height);
    EXPECT_TRUE(PixelNear(PixelsOf(*clip), 0, 0, c.at00));
    EXPECT_EQ(QVUtils::GetLastScreenshotTexture2D(), clip);
  }
  // With the slot empty the refusal is a different one: the message asks for a capture and does
  // not speak of the rectangle.
  QVUtils::ReleaseLastScreenshot();
  ClearLog();
  EXPECT_EQ(QVUtils::ClipCaptureScreenTexture(0, 0, 10, 10), nullptr);
  EXPECT_TRUE(LogContains("Please use CaptureScreen before call me!"));
}

TEST_F(QVUtilsCaptureTest, AFileCaptureComesWithoutAFrameAndSavesItsBytes) {
  const std::string source = WritePng("photo.png", 4, 3, kBlue);
  const int frame = Engine::Time::frameCount();
  auto texture = QVUtils::CaptureScreenFromFile(source);
  ASSERT_TRUE(texture);
  // The frame count is unchanged, so the texture is ready when the call returns and no frame has
  // to pass.
  EXPECT_EQ(Engine::Time::frameCount(), frame);
  EXPECT_EQ(texture->width(), 4);
  EXPECT_EQ(QVUtils::s_lastCSFromFileName.Value(), source);
  // A file capture leaves no render target. That is what separates it from a camera capture, and
  // the watermark call further down refuses it although the slot holds a texture.
  EXPECT_EQ(QVUtils::s_lastCSRender.Value(), nullptr);

  const std::string saved = (mDataDir / "files" / "saved.png").string();
  EXPECT_TRUE(QVUtils::SaveLastScreenshot(saved));
  EXPECT_EQ(ReadFile(saved), ReadFile(source)) << "the file's own bytes";
  ClearLog();
  QVUtils::AppendWatermarkTemplate(nullptr, nullptr);
  EXPECT_TRUE(LogContains("Please use CaptureScreen before call me!"));

  // A picture that is not there: nothing in the slot, and no name a save could claim.
  EXPECT_EQ(QVUtils::CaptureScreenFromFile((mRoot / "missing.png").string()), nullptr);
  EXPECT_FALSE(QVUtils::s_lastCSFromFileName.Value());
  // The form with a path reports failure as false, the form without one as an empty optional. The
  // failed load has to clear the earlier name, or these saves would still copy photo.png.
  EXPECT_FALSE(QVUtils::SaveLastScreenshot(saved));
  EXPECT_EQ(QVUtils::SaveLastScreenshot(), std::nullopt);
}

TEST_F(QVUtilsCaptureTest, ReleasingForgetsTheSourceFile) {
  const std::string source = WritePng("photo.png", 2, 2, kGreen);
  ASSERT_TRUE(QVUtils::CaptureScreenFromFile(source));
  QVUtils::ReleaseLastScreenshot();
  EXPECT_FALSE(QVUtils::s_lastCSFromFileName.Value());
  EXPECT_EQ(QVUtils::GetLastScreenshotTexture2D(), nullptr);
  EXPECT_EQ(QVUtils::SaveLastScreenshot(), std::nullopt);
}

TEST_F(QVUtilsCaptureTest, ACameraCaptureSavesAPngToTheTemporaryFolder) {
  ASSERT_TRUE(OpenGl());
  MainCamera({1, 0, 0, 1});
  // The file capture comes first on purpose: the camera capture must drop the remembered file
  // name, or the save would copy the 2 x 2 green photo. The width of 160 and the red pixel read
  // back below rule that out.
  ASSERT_TRUE(QVUtils::CaptureScreenFromFile(WritePng("photo.png", 2, 2, kGreen)));
  ASSERT_TRUE(QVUtils::CaptureScreen());
  const std::optional<std::string> path = QVUtils::SaveLastScreenshot();
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, (mTemp / "screenshot.png").string());
  Texture2D read;
  const std::string bytes = ReadFile(*path);
  ASSERT_TRUE(read.LoadImage(std::vector<uint8_t>(bytes.begin(), bytes.end())));
  EXPECT_EQ(read.width(), kWidth);
  EXPECT_TRUE(PixelNear(PixelsOf(read), 5, 5, kRed));
}

// The wait is summed from frame times, and the picture is composed one step after the sum has
// passed it. At 0.04 s a frame the sums are 0.04, 0.08 and 0.12, so 0.1 s is passed in step 3 and
// composed in step 4. At 1/60 s, 0.06 s is passed in step 4 and composed in step 5; with no wait
// it is step 2.
TEST_F(QVUtilsCaptureTest, TheWatermarkComesInTheLateStepAfterItsWait) {
  ASSERT_TRUE(OpenGl());
  const struct {
    const char* label;
    float waitTime, frameTime;
    int composingStep;
  } cases[] = {
      {"0.1 s at 0.04 s a frame", 0.1f, 0.04f, 4},
      {"no wait", 0.0f, 1.0f / 60, 2},
      {"0.06 s at 1/60 s", 0.06f, 1.0f / 60, 5},
  };
  // The root object's component carries the late step that composes the watermark, so it has to
  // exist before the steps run.
  GameObject::Create("Root")->AddComponent<QVApplication>();
  Engine::Camera* cam = MainCamera({1, 0, 0, 1});
  cam->depth = 3;
  GameObject* mark = Square("Mark", {0, 0, 1, 1});
  mark->SetActive(false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    mRuntime->SetFrameDelta(c.frameTime);
    auto capture = QVUtils::CaptureScreen();
    ASSERT_TRUE(capture);
    // The mark is still inactive at this point, so the middle shows the red background; blue may
    // appear there only after composing.
    EXPECT_TRUE(PixelNear(PixelsOf(*capture), 80, 45, kRed));
    int calls = 0;
    std::shared_ptr<Texture2D> given;
    QVUtils::AppendWatermarkTemplate(mark, [&](std::shared_ptr<Texture2D> t) {
      ++calls;
      given = std::move(t);
    }, c.waitTime);
    EXPECT_TRUE(mark->activeSelf());
    // -10 is the depth the call uses when none is passed. The camera's own 3 is kept aside and
    // must be back once the picture is composed.
    EXPECT_EQ(cam->depth, -10);
    int step = 0;
    // The limit of 20 ends the loop if the callback does not come, so the step count fails and the
    // test does not hang.
    while (calls == 0 && step < 20) {
      Step();
      ++step;
    }
    EXPECT_EQ(step, c.composingStep);
    EXPECT_EQ(given, QVUtils::GetLastScreenshotTexture2D());
    EXPECT_TRUE(PixelNear(PixelsOf(*given), 80, 45, kBlue));
    EXPECT_TRUE(PixelNear(PixelsOf(*given), 2, 2, kRed));
    EXPECT_FALSE(mark->activeSelf());
    EXPECT_EQ(cam->depth, 3);
    // Further steps show that the request is used up and the callback is not repeated.
    Step(3);
    EXPECT_EQ(calls, 1);
  }
}

// The camera's depth goes from 2 to -5 with the first call and to -7 with the second. The second
// call must keep 2 as the value to restore; if it saved the current depth, -5 would come back at
// the end.
TEST_F(QVUtilsCaptureTest, ACallWhilePendingKeepsTheFirstDepthAndARefusedOneRestoresIt) {
  ASSERT_TRUE(OpenGl());
  Engine::Camera* cam = MainCamera({1, 0, 0, 1});
  cam->depth = 2;
  GameObject* first = Square("First", {0, 0, 1, 1});
  GameObject* second = Square("Second", {0, 1, 0, 1});
  ASSERT_TRUE(QVUtils::CaptureScreen());
  int firstCalls = 0;
  QVUtils::AppendWatermarkTemplate(first, [&](std::shared_ptr<Texture2D>) { ++firstCalls; }, 1.0f, -5);
  QVUtils::AppendWatermarkTemplate(second, nullptr, 1.0f, -7);
  EXPECT_FALSE(first->activeSelf()) << "the earlier template is hidden";
  EXPECT_EQ(cam->depth, -7);
  EXPECT_EQ(QVUtils::s_watermarkInfo.Value().UICameraDepth, 2);

  QVUtils::ReleaseLastScreenshot();
  ClearLog();
  // The slot is empty, so this call is refused, yet it still has to undo the pending one: depth
  // back to 2, second template hidden, request flag cleared.
  QVUtils::AppendWatermarkTemplate(first, [&](std::shared_ptr<Texture2D>) { ++firstCalls; });
  EXPECT_TRUE(LogContains("Please use CaptureScreen before call me!"));
  EXPECT_EQ(cam->depth, 2) << "the pending call's depth comes back";
  EXPECT_FALSE(second->activeSelf());
  EXPECT_FALSE(QVUtils::s_watermarkInfo.Value().NeedAppendWatermark);
  Step(5);
  EXPECT_EQ(firstCalls, 0);
}

// The fixed clock gives three saves the same base name, so the later ones get _1 and _2. The album
// name travels only as the parameter of action 5; the plugin here answers with one folder for any
// name, so all three files meet there.
TEST_F(QVUtilsCaptureTest, AlbumSavesNeverReplaceAnEarlierPicture) {
  auto texture = std::make_shared<Texture2D>(3, 2);
  QVUtils::SaveTextureToSystemAlbum(*texture, "Stickers");
  QVUtils::SaveTextureToSystemAlbum(*texture, "Stickers");
  QVUtils::SaveTextureToSystemAlbum(*texture);
  EXPECT_EQ(AlbumFiles(), (std::vector<std::string>{"20190302040506.png", "20190302040506_1.png",
                                                    "20190302040506_2.png"}));
  const auto retstr = CallsOf("android_callaction_retstring");
  ASSERT_EQ(retstr.size(), 3u);
  EXPECT_EQ(retstr[0], Args(5, "Stickers"));
  EXPECT_EQ(retstr[2], Args(5, ""));
  const auto voids = CallsOf("android_callaction_void");
  // Two calls a save: 17 with the path of the written file, then 34 with an empty parameter. Index
  // 0 and 1 belong to the first save, and index 3 is the second call of the second save.
  ASSERT_EQ(voids.size(), 6u);
  EXPECT_EQ(voids[0], Args(17, (mAlbum / "20190302040506.png").string()));
  EXPECT_EQ(voids[1], Args(34, ""));
  EXPECT_EQ(voids[3], Args(34, ""));
}

// The album name is the name of the folder that holds the file, here "y". The bytes are copied
// unchanged, and the temporary copy has the fixed name tempgif.gif.
TEST_F(QVUtilsCaptureTest, AGifGoesToTheAlbumOfItsFoldersName) {
  const fs::path gif = mDataDir / "files" / "y" / "anim.gif";
  WriteFile(gif, "GIF89a...");
  QVUtils::SaveGifToSystemAlbum(gif.string());
  EXPECT_EQ(CallsOf("android_callaction_retstring").at(0), Args(5, "y"));
  EXPECT_EQ(AlbumFiles(), std::vector<std::string>{"20190302040506.gif"});
  EXPECT_EQ(ReadFile(mAlbum / "20190302040506.gif"), "GIF89a...");
  EXPECT_EQ(QVUtils::SaveGifToTemporaryFolderPath(gif.string()), (mTemp / "tempgif.gif").string());
  EXPECT_EQ(ReadFile(mTemp / "tempgif.gif"), "GIF89a...");
}

// Without a picture no file is written and no void action is sent, so the plugin is not told of a
// path that does not exist.
TEST_F(QVUtilsCaptureTest, AnEmptySlotSavesNothingToTheAlbum) {
  QVUtils::SaveLastScreenshotToSystemAlbum("x");
  EXPECT_TRUE(AlbumFiles().empty());
  EXPECT_TRUE(CallsOf("android_callaction_void").empty());
}

TEST_F(QVUtilsCaptureTest, TheWatermarkTemplatesTextureIsItsDescendantNamedTexture) {
  GameObject* tmpl = GameObject::Create("Mark");
  GameObject* frame = GameObject::Create("Frame");
  GameObject* texture = GameObject::Create("Texture");
  frame->SetParent(tmpl);
  texture->SetParent(frame);
  auto* renderer = texture->AddComponent<Engine::SpriteRenderer>();
  EXPECT_EQ(QVUtils::GetWatermarkTemplateTexture(tmpl, Engine::SpriteRenderer::StaticType()), renderer);
  EXPECT_EQ(QVUtils::GetWatermarkTemplateTexture(nullptr, Engine::SpriteRenderer::StaticType()), nullptr);
  // Checked before the next call because the log is not cleared in between: a null template is
  // silent, while a template without the wanted component is reported.
  EXPECT_FALSE(LogContains("Error Watermark Template!"));
  EXPECT_EQ(QVUtils::GetWatermarkTemplateTexture(tmpl, Engine::Camera::StaticType()), nullptr);
  EXPECT_TRUE(LogContains("Error Watermark Template!"));
  EXPECT_EQ(QVUtils::GetWatermarkTemplateTexture(tmpl), nullptr) << "no image on a direct child";
}

// Paths coming from a script are checked on both sides, reading and writing: a target under the
// data folder is accepted, one directly under mRoot is refused with an error and leaves no file.
TEST_F(QVUtilsCaptureTest, ScriptsSaveOnlyInsideTheAppsFolders) {
  RegisterFrameworkLua();
  ArboTest::LuaScratch lua;
  lua.Open("test");
  const std::string source = WritePng("photo.png", 2, 2, kGreen);
  // The path is pasted into a single-quoted Lua string, so it must not contain a quote or a
  // backslash.
  lua.Run("ok = CS.QVUtils.CaptureScreenFromFile('" + source + "') ~= nil");
  EXPECT_TRUE(lua.Run("return ok").AsBool());
  const std::string inside = (mDataDir / "files" / "copy.png").string();
  EXPECT_TRUE(lua.Run("return CS.QVUtils.SaveLastScreenshot('" + inside + "')").AsBool());
  EXPECT_EQ(ReadFile(inside), ReadFile(source));
  const std::string outside = (mRoot / "outside.png").string();
  EXPECT_FALSE(lua.Run("return CS.QVUtils.SaveLastScreenshot('" + outside + "')").AsBool());
  EXPECT_FALSE(fs::exists(outside));
  EXPECT_EQ(LogOf(Engine::LogLevel::Error).size(), 1u);
  EXPECT_TRUE(lua.Run("return CS.QVUtils.SaveGifToDisk('/etc/hostname', '" + inside + "') == nil").AsBool());
  EXPECT_TRUE(lua.Run("return CS.QVUtils.CaptureScreenFromFile('/etc/hostname') == nil").AsBool());
  // The call gives Lua two results, the flag and the hit. A miss still returns a hit object, whose
  // collider reads as nil.
  EXPECT_EQ(lua.Run("local ok, hit = CS.QVUtils.IsScreenPointHitGameObject(CS.Engine.Vector3(1, 1, 0), nil) "
                    "return tostring(ok) .. ' ' .. tostring(hit.collider)")
                .AsString(),
            "false nil");
  lua.Close();
}

}  // namespace
