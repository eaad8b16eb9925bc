/*
 * Checks when the render system draws, how its pixels reach images and files, and what happens
 * when no GL device can be had. A frame is rendered when pixels were asked for or a window
 * presents; otherwise Step runs the engine without drawing. Requests are made before the Step that
 * fills them. Tests that replace the device opener do so before anything asks for the device, and
 * so do not call OpenGl().
 */
#include <stb/stb_image.h>

#include <filesystem>
#include <memory>

#include "engine/core/Time.h"
#include "engine/render/EglSurfacelessContext.h"
#include "engine/render/GlesDevice.h"
#include "engine/render/Graphics.h"
#include "engine/render/NullDevice.h"
#include "tests/engine/render/RenderFixture.h"

namespace {

using ArboTest::PixelNear;
using Engine::Color32;
using Engine::RenderSystem;
using Engine::ScreenCapture;

class RenderFrameTest : public ArboTest::RenderTest {};

TEST_F(RenderFrameTest, ARunThatReadsNoPixelsNeverOpensADevice) {
  OrthoCamera();
  // Thirty frames with a camera in the scene, but nobody asks for pixels, so neither a device nor
  // a render pass is needed.
  Step(30);
  EXPECT_FALSE(RenderSystem::Get().deviceOpened());
  EXPECT_EQ(RenderSystem::Get().stats().cameras, 0);
  EXPECT_EQ(LogCount("Render:"), 0);
}

TEST_F(RenderFrameTest, ACameraClearsToItsBackgroundColour) {
  ASSERT_TRUE(OpenGl());
  OrthoCamera("Camera", {0.2f, 0.4f, 0.6f, 1});
  const Engine::PixelImage frame = Frame();
  // ASSERT, because the corner samples below rely on this size.
  ASSERT_EQ(frame.width, kWidth);
  ASSERT_EQ(frame.height, kHeight);
  // Opposite corners and the middle show that the clear covers the whole screen. 0.2, 0.4 and 0.6
  // times 255 give 51, 102 and 153.
  for (auto [x, y] : {std::pair{0, 0}, {kWidth - 1, kHeight - 1}, {80, 45}})
    EXPECT_TRUE(PixelNear(frame, x, y, {51, 102, 153, 255}));
  EXPECT_TRUE(LogContains("Render: drawing on EGL surfaceless"));
}

TEST_F(RenderFrameTest, WithoutCamerasTheScreenIsBlack) {
  ASSERT_TRUE(OpenGl());
  EXPECT_TRUE(PixelNear(Frame(), 10, 10, {0, 0, 0, 255}));
}

TEST_F(RenderFrameTest, ScreenshotsArePngsWithRowsFromTheTop) {
  ASSERT_TRUE(OpenGl());
  Engine::Camera* below = OrthoCamera("Below", {0, 0, 1, 1});
  Engine::Camera* top = OrthoCamera("Top", {1, 0, 0, 1});
  // The upper half of the screen. The greater depth draws this camera second; drawn first, its red
  // would be covered by the other camera's full-screen clear.
  top->rect = {0, 0.5f, 1, 0.5f};
  top->depth = below->depth + 1;
  const std::string path = (mDataDir / "shot.png").string();
  std::filesystem::create_directories(mDataDir);
  // This just notes the request: the file appears during the next Step, as the checks on both
  // sides of it show.
  ScreenCapture::CaptureScreenshot(path);
  EXPECT_FALSE(std::filesystem::exists(path));
  Step();
  ASSERT_TRUE(std::filesystem::exists(path)) << "the render step wrote no file";
  EXPECT_TRUE(LogContains("ScreenCapture: wrote \"" + path + "\" (160 x 90)"));
  int w = 0, h = 0, channels = 0;
  // The file is expanded to 4 channels whatever it holds, which the offsets below count on. The
  // deleter frees the pixels even when an ASSERT leaves the test early.
  std::unique_ptr<stbi_uc, void (*)(void*)> png(stbi_load(path.c_str(), &w, &h, &channels, 4), stbi_image_free);
  ASSERT_TRUE(png);
  ASSERT_EQ(w, kWidth);
  ASSERT_EQ(h, kHeight);
  const stbi_uc* first = png.get();
  // Start of the bottom row: 160 * 89 pixels of 4 bytes, 56960 bytes in.
  const stbi_uc* last = png.get() + static_cast<size_t>(kWidth * (kHeight - 1)) * 4;
  EXPECT_GE(first[0], 250);  // the top row is the top camera's red
  EXPECT_LE(first[2], 5);
  EXPECT_LE(last[0], 5);  // the bottom row the blue below
  EXPECT_GE(last[2], 250);
  EXPECT_EQ(first[3], 255);
}

TEST_F(RenderFrameTest, AScreenRequestIsFilledByTheFramesRenderStep) {
  ASSERT_TRUE(OpenGl());
  OrthoCamera("Camera", {0, 1, 0, 1});
  auto request = ScreenCapture::RequestScreenPixels();
  EXPECT_FALSE(request->ready());
  Step();
  ASSERT_TRUE(request->ready());
  EXPECT_TRUE(PixelNear(request->pixels(), 5, 5, {0, 255, 0, 255}));
  // Only that frame drew.
  const int drawnAt = RenderSystem::Get().stats().frame;
  Step(3);
  EXPECT_EQ(RenderSystem::Get().stats().frame, drawnAt);
}

TEST_F(RenderFrameTest, TheScreenFollowsTheScreenSize) {
  ASSERT_TRUE(OpenGl());
  OrthoCamera();
  // Changed after the device is open; the very next frame already has the new size.
  Engine::Screen::SetResolution(64, 32);
  const Engine::PixelImage frame = Frame();
  EXPECT_EQ(frame.width, 64);
  EXPECT_EQ(frame.height, 32);
}

TEST_F(RenderFrameTest, APresentingWindowRendersEveryFrame) {
  ASSERT_TRUE(OpenGl());
  OrthoCamera();
  RenderSystem::Get().SetPresenting(true);
  for (int i = 0; i < 3; ++i) {
    Step();
    // The last drawn frame is the current one, although no pixels were requested.
    EXPECT_EQ(RenderSystem::Get().stats().frame, Engine::Time::frameCount());
    EXPECT_EQ(RenderSystem::Get().stats().cameras, 1);
  }
  RenderSystem::Get().SetPresenting(false);
  Step(2);
  // The two steps after presenting stops draw nothing, so the last drawn frame falls two behind:
  // drawn at 3, for example, with the count at 5.
  EXPECT_EQ(RenderSystem::Get().stats().frame, Engine::Time::frameCount() - 2);
}

TEST_F(RenderFrameTest, WithoutAnyDeviceOneErrorAndTheNullDeviceDraws) {
  // Stands in for a machine without EGL: the null result signals failure and the text becomes the
  // reason in the log.
  RenderSystem::Get().SetDeviceOpener([](std::string& error) -> std::unique_ptr<Engine::RenderDevice> {
    error = "no EGL on this machine";
    return nullptr;
  });
  OrthoCamera();
  auto request = ScreenCapture::RequestScreenPixels();
  ScreenCapture::CaptureScreenshot((mDataDir / "none.png").string());
  Step();
  // A second request needs a device again; the count of 1 below shows that the failure is not
  // reported twice.
  ScreenCapture::RequestScreenPixels();
  Step(3);
  EXPECT_EQ(LogCount("Render: no GL device (no EGL on this machine); the null device draws nothing"), 1);
  EXPECT_TRUE(RenderSystem::Get().Device().IsNull());
  // The request still completes, with an empty picture, so code waiting on it does not wait for
  // ever.
  ASSERT_TRUE(request->ready());
  EXPECT_TRUE(request->pixels().Empty());
  EXPECT_TRUE(LogContains("ScreenCapture: nothing written to"));
  EXPECT_FALSE(std::filesystem::exists(mDataDir / "none.png"));
}

TEST_F(RenderFrameTest, ALostContextGivesOneErrorAndTheNullDevice) {
  ASSERT_TRUE(OpenGl());
  OrthoCamera("Camera", {1, 1, 1, 1});
  EXPECT_TRUE(PixelNear(Frame(), 1, 1, {255, 255, 255, 255}));
  // A cast to a reference throws on the wrong type, so the test cannot carry on with another
  // device. The reference is used before the next Step, since the render system ends up with the
  // null device.
  auto& device = dynamic_cast<Engine::GlesDevice&>(RenderSystem::Get().Device());
  dynamic_cast<Engine::EglSurfacelessContext&>(device.context()).LoseForTests();
  // Requests go on completing with empty pictures after the loss, and three frames together log
  // one error.
  for (int i = 0; i < 3; ++i) {
    auto request = ScreenCapture::RequestScreenPixels();
    Step();
    ASSERT_TRUE(request->ready());
    EXPECT_TRUE(request->pixels().Empty());
  }
  EXPECT_EQ(LogCount("Render: the GL context was lost; the null device draws from here on"), 1);
  EXPECT_TRUE(RenderSystem::Get().Device().IsNull());
}

TEST_F(RenderFrameTest, TheDeviceRunsOnAContextMadeElsewhere) {
  RenderSystem::Get().SetDeviceOpener([](std::string& error) -> std::unique_ptr<Engine::RenderDevice> {
    // The opener makes the context itself and hands its ownership to the device. When opening
    // fails, the reason is already in error.
    auto context = Engine::EglSurfacelessContext::Open(error);
    if (!context) return nullptr;
    return Engine::GlesDevice::OnContext(std::move(context), error);
  });
  OrthoCamera("Camera", {1, 0, 1, 1});
  EXPECT_TRUE(PixelNear(Frame(), 3, 3, {255, 0, 255, 255}));
  EXPECT_FALSE(RenderSystem::Get().Device().IsNull());
}

TEST_F(RenderFrameTest, TheNullDeviceAcceptsEverythingAndReadsNothing) {
  Engine::NullDevice device;
  EXPECT_TRUE(device.IsNull());
  EXPECT_TRUE(device.Healthy());
  // Handles are nonzero, as from a successful creation, so calling code needs no special path for
  // this device.
  EXPECT_NE(device.CreateTexture(4, 4, Engine::TextureFormat::RGBA8, nullptr), 0u);
  EXPECT_NE(device.CreateTarget(4, 4, true), 0u);
  std::string error;
  // These strings are not shader source; the null device compiles nothing and still returns a
  // program.
  EXPECT_NE(device.CreateProgram("x", "y", error), 0u);
  device.Clear(true, true, true, {});
  EXPECT_TRUE(device.ReadPixels({0, 0, 4, 4}).empty());
  EXPECT_EQ(device.MaxTextureSize(), Engine::NullDevice::kMaxTextureSize);
}

TEST_F(RenderFrameTest, TheTextureSizeLimitIsTheOpenDevices) {
  // With no device open the null device's limit is reported, and asking does not open one.
  EXPECT_EQ(Engine::Graphics::maxTextureSize(), Engine::NullDevice::kMaxTextureSize);
  EXPECT_FALSE(RenderSystem::Get().deviceOpened());
  ASSERT_TRUE(OpenGl());
  EXPECT_GE(Engine::Graphics::maxTextureSize(), 2048);
}

}  // namespace
