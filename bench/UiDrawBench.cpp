// The canvases' drawing: 1,000 images of one atlas in one canvas, counted in draw
// calls (reported as manual time, one millisecond a call, against one call), and a
// drawn frame of an unchanged canvas of 1,000 images against the same frame with
// the canvas inactive.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/assets/Texture2D.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiTypes.h"

namespace {

constexpr int kImages = 1000, kColumns = 40;

// An atlas of 16 cells of 16 x 16 pixels, and 1,000 small images showing them in a grid.
Engine::GameObject* AtlasCanvas() {
  Engine::RegisterUiTypes();
  Engine::Screen::SetResolution(1280, 720);
  auto atlas = std::make_shared<Engine::Texture2D>(64, 64);
  for (size_t i = 0; i < atlas->pixels().size(); ++i) atlas->pixels()[i] = static_cast<uint8_t>(i * 7);
  Engine::GameObject* root = Engine::GameObject::Create("Canvas");
  root->AddComponent<Engine::RectTransform>();
  root->AddComponent<Engine::Canvas>();
  for (int i = 0; i < kImages; ++i) {
    Engine::GameObject* go = Engine::GameObject::Create("Image");
    go->SetParent(root);
    auto* rt = go->AddComponent<Engine::RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->pivot = {0, 0};
    rt->anchoredPosition = {(i % kColumns) * 32.0f, (i / kColumns) * 28.0f};
    rt->sizeDelta = {12, 12};
    auto* image = go->AddComponent<Engine::Image>();
    image->sprite = Engine::Sprite::Create(atlas, {(i % 4) * 16.0f, ((i / 4) % 4) * 16.0f, 16, 16});
  }
  return root;
}

bool Drawn(Engine::RenderSystem& system) {
  return !system.ReadTarget(nullptr, {0, 0, 1, 1}).Empty();
}

}  // namespace

static void BM_UiDrawCalls1000Images(benchmark::State& state) {
  Engine::Runtime rt;
  AtlasCanvas();
  Engine::RenderSystem& system = Engine::RenderSystem::Get();
  if (system.Device().IsNull()) {
    state.SkipWithError("no GLES device");
    return;
  }
  for (auto _ : state) {
    rt.Step();
    if (!Drawn(system)) state.SkipWithError("nothing was drawn");
    const int calls = Engine::Graphics::stats().drawCalls;
    state.counters["drawCalls"] = calls;
    state.SetIterationTime(calls * 1e-3);
  }
}
BENCHMARK(BM_UiDrawCalls1000Images)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The yardstick of the one above: one draw call.
static void BM_UiOneDrawCall(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(1e-3);
}
BENCHMARK(BM_UiOneDrawCall)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

static void UnchangedFrame(benchmark::State& state, bool active) {
  Engine::Runtime rt;
  Engine::GameObject* canvas = AtlasCanvas();
  // The scene under the UI: a camera and a backdrop over the screen, as the app's
  // frames have (a frame that draws nothing at all is one llvmpipe barely renders).
  Engine::GameObject* eye = Engine::GameObject::Create("Camera");
  eye->transform()->localPosition = {0, 0, -10};
  auto* camera = eye->AddComponent<Engine::Camera>();
  camera->orthographic = true;
  camera->orthographicSize = 5;
  camera->clearFlags = Engine::CameraClearFlags::SolidColor;
  auto backdrop = std::make_shared<Engine::Texture2D>(2, 2);
  for (auto& b : backdrop->pixels()) b = 200;
  Engine::GameObject::Create("Backdrop")->AddComponent<Engine::SpriteRenderer>()->sprite =
      Engine::Sprite::Create(backdrop, {}, {0.5f, 0.5f}, 0.1f);
  Engine::RenderSystem& system = Engine::RenderSystem::Get();
  if (system.Device().IsNull()) {
    state.SkipWithError("no GLES device");
    return;
  }
  rt.Step();
  Drawn(system);
  canvas->SetActive(active);
  rt.Step();
  Drawn(system);
  const uint64_t built = Engine::CanvasRenderer::meshesRebuilt();
  for (auto _ : state) {
    rt.Step();
    benchmark::DoNotOptimize(Drawn(system));
  }
  if (Engine::CanvasRenderer::meshesRebuilt() != built) state.SkipWithError("an unchanged canvas rebuilt a mesh");
  state.counters["meshesRebuilt"] = static_cast<double>(Engine::CanvasRenderer::meshesRebuilt() - built);
  state.counters["drawCalls"] = Engine::Graphics::stats().drawCalls;
}

static void BM_UiFrameUnchangedCanvas1000(benchmark::State& state) { UnchangedFrame(state, true); }
BENCHMARK(BM_UiFrameUnchangedCanvas1000)->Unit(benchmark::kMicrosecond);

static void BM_UiFrameCanvasInactive1000(benchmark::State& state) { UnchangedFrame(state, false); }
BENCHMARK(BM_UiFrameCanvasInactive1000)->Unit(benchmark::kMicrosecond);

