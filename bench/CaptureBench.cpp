// The screenshot slot against what it stands on: a capture against one read-back
// of the same pixels, and its PNG save against stb_image_write of the same buffer.
#include <benchmark/benchmark.h>

#include <stb/stb_image_write.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/assets/Texture2D.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/SpriteRenderer.h"
#include "framework/helpers/QVUtils.h"

namespace {

// Each benchmark makes its own Runtime and the same scene, and reports an error instead of a time
// when there is no device. The benchmarks that need a finished capture take it before their timed
// loop. CaptureScreen() leaves its render target in QVUtils::s_lastCSRender, and the read-back and
// camera benchmarks work on that slot, so the capture must come first there. The two PNG
// benchmarks each encode one captured texture again and again, so capture cost stays out of their
// times.
constexpr int kWidth = 1280, kHeight = 720;

// A main camera over a few coloured squares, so the picture is not one colour.
bool Scene() {
  Engine::Screen::SetResolution(kWidth, kHeight);
  // Checked before any object is created; callers turn false into a skipped benchmark.
  if (Engine::RenderSystem::Get().Device().IsNull()) return false;
  Engine::GameObject* eye = Engine::GameObject::Create("Camera");
  eye->tag = "MainCamera";
  eye->transform()->localPosition = {0, 0, -10};
  auto* cam = eye->AddComponent<Engine::Camera>();
  cam->orthographic = true;
  cam->clearFlags = Engine::CameraClearFlags::SolidColor;
  auto white = std::make_shared<Engine::Texture2D>(2, 2);
  // Every byte is 255, so the texture is opaque white and the tint below decides each square's
  // colour.
  for (auto& b : white->pixels()) b = 255;
  for (int i = 0; i < 8; ++i) {
    Engine::GameObject* go = Engine::GameObject::Create("Square");
    // Centres run from x = -7 (i = 0) to x = 7 (i = 7) in steps of 2.
    go->transform()->localPosition = {-7.0f + 2.0f * static_cast<float>(i), 0, 0};
    auto* r = go->AddComponent<Engine::SpriteRenderer>();
    r->sprite = Engine::Sprite::Create(white, {}, {0.5f, 0.5f}, 1.5f);
    // Red climbs from 0 to 0.7 while green falls from 1 to 0.3.
    r->color = {0.1f * static_cast<float>(i), 1 - 0.1f * static_cast<float>(i), 0.5f, 1};
  }
  return true;
}

// The names are fixed, so each iteration overwrites one file, and the caller removes it after the
// loop, outside the timing.
std::string OutPath(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

}  // namespace

// Argument 1: a transparent capture, which keeps the alpha it read.
static void BM_CaptureScreen1280x720(benchmark::State& state) {
  Engine::Runtime rt;
  if (!Scene()) return state.SkipWithError("no GLES device");
  for (auto _ : state) benchmark::DoNotOptimize(QVUtils::CaptureScreen(state.range(0) != 0));
}
BENCHMARK(BM_CaptureScreen1280x720)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

static void BM_ReadBack1280x720(benchmark::State& state) {
  Engine::Runtime rt;
  if (!Scene()) return state.SkipWithError("no GLES device");
  QVUtils::CaptureScreen();
  // A borrowed pointer: the slot keeps the target alive, and the loop must not capture again while
  // using it.
  Engine::RenderTexture* target = QVUtils::s_lastCSRender.Value().get();
  for (auto _ : state) benchmark::DoNotOptimize(Engine::RenderSystem::Get().ReadTarget(target, {0, 0, kWidth, kHeight}));
}
BENCHMARK(BM_ReadBack1280x720)->Unit(benchmark::kMillisecond);

// What the capture adds to the read-back: drawing the camera into the target.
static void BM_RenderCameraToTarget1280x720(benchmark::State& state) {
  Engine::Runtime rt;
  if (!Scene()) return state.SkipWithError("no GLES device");
  QVUtils::CaptureScreen();
  Engine::Camera* cam = Engine::Camera::main();
  for (auto _ : state) {
    // The target is lent to the camera for one Render() and taken back, so no iteration leaves it
    // attached.
    cam->targetTexture = QVUtils::s_lastCSRender.Value();
    cam->Render();
    cam->targetTexture = nullptr;
    benchmark::DoNotOptimize(Engine::RenderSystem::Get().ReadTarget(cam->targetTexture.get(), {0, 0, 1, 1}));
  }
}
BENCHMARK(BM_RenderCameraToTarget1280x720)->Unit(benchmark::kMillisecond);

static void BM_SaveCapturePng1280x720(benchmark::State& state) {
  Engine::Runtime rt;
  if (!Scene()) return state.SkipWithError("no GLES device");
  auto texture = QVUtils::CaptureScreen();
  const std::string path = OutPath("arbo_bench_capture.png");
  for (auto _ : state) QVUtils::SaveTextureToDisk(*texture, path);
  std::filesystem::remove(path);
}
BENCHMARK(BM_SaveCapturePng1280x720)->Unit(benchmark::kMillisecond);

static void BM_StbWritePng1280x720(benchmark::State& state) {
  Engine::Runtime rt;
  if (!Scene()) return state.SkipWithError("no GLES device");
  auto texture = QVUtils::CaptureScreen();
  const std::string path = OutPath("arbo_bench_stb.png");
  // Four bytes a pixel with no padding between rows: a width of 1280 gives a stride of 5120 bytes.
  for (auto _ : state)
    stbi_write_png(path.c_str(), texture->width(), texture->height(), 4, texture->pixels().data(), texture->width() * 4);
  std::filesystem::remove(path);
}
BENCHMARK(BM_StbWritePng1280x720)->Unit(benchmark::kMillisecond);
