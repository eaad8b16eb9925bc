#pragma once
// A test engine whose frames render on the real GLES device (llvmpipe, headless).
// A machine where EGL cannot open fails these tests, never skips them.
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/ScreenCapture.h"
#include "tests/support/ReferencePicture.h"
#include "tests/support/TestEngine.h"

namespace ArboTest {

class RenderTest : public TestEngine {
 protected:
  // A small screen keeps llvmpipe quick.
  static constexpr int kWidth = 160, kHeight = 90;

  void SetUp() override {
    TestEngine::SetUp();
    Engine::Screen::SetResolution(kWidth, kHeight);
  }

  // Opens the GLES device now; the test fails with the reason when it cannot.
  ::testing::AssertionResult OpenGl() {
    Engine::RenderDevice& device = Engine::RenderSystem::Get().Device();
    if (!device.IsNull()) return ::testing::AssertionSuccess();
    std::string errors;
    for (const std::string& e : LogOf(Engine::LogLevel::Error)) errors += e + "\n";
    return ::testing::AssertionFailure() << "the GLES device did not open (EGL is needed for these tests):\n" << errors;
  }

  // One frame, then the screen as it drew.
  Engine::PixelImage Frame() {
    Step();
    return Engine::ScreenCapture::ScreenPixelsNow();
  }

  // An orthographic camera at z = -10 looking at the origin, 5 units half-height.
  Engine::Camera* OrthoCamera(const std::string& name = "Camera", const Engine::Color& background = {0, 0, 0, 1}) {
    Engine::GameObject* go = Engine::GameObject::Create(name);
    go->transform()->localPosition = {0, 0, -10};
    Engine::Camera* cam = go->AddComponent<Engine::Camera>();
    cam->orthographic = true;
    cam->orthographicSize = 5;
    cam->clearFlags = Engine::CameraClearFlags::SolidColor;
    cam->backgroundColor = background;
    return cam;
  }
};

}  // namespace ArboTest
