// A drawn frame with the debug overlay's log and the log window open over 5,000 log
// lines, against the same frame with both closed.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/assets/Texture2D.h"
#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "framework/debug/ConsoleLogWindow.h"
#include "framework/debug/Daddy.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720, kLines = 5000, kSprites = 20;

// A text block of the log window: a component with a text field.
class BenchLogText : public Engine::Component {
  ARBO_TYPE(BenchLogText, Engine::Component)
 public:
  std::string text;
  static constexpr auto SerialisedFields() { return std::tuple{Engine::FieldDef{"text", &BenchLogText::text}}; }
};

// A camera over a screen of blended sprites, the overlay and the window, 5,000 lines logged.
struct Scene {
  ArboToolBag::WhoIsYourDaddy::Daddy* daddy = nullptr;
  ConsoleLogWindow* window = nullptr;

  // Needs a live runtime, since it creates objects and steps a frame. The lines are logged last,
  // when the overlay and the window already exist.
  explicit Scene(Engine::Runtime& rt) {
    Engine::Screen::SetResolution(kWidth, kHeight);
    Engine::Input::Install();
    Engine::GameObject* eye = Engine::GameObject::Create("Camera");
    eye->transform()->localPosition = {0, 0, -10};
    auto* cam = eye->AddComponent<Engine::Camera>();
    cam->orthographic = true;
    cam->orthographicSize = 5;
    cam->clearFlags = Engine::CameraClearFlags::SolidColor;
    auto white = std::make_shared<Engine::Texture2D>(2, 2);
    // With every byte at 255 the texture is plain white, so the look of a quad comes from its
    // renderer's colour alone.
    for (auto& b : white->pixels()) b = 255;
    for (int i = 0; i < kSprites; ++i) {
      // No quad is given a position, so all 20 lie on top of each other and the blending is
      // repeated over the same pixels.
      auto* r = Engine::GameObject::Create("Quad")->AddComponent<Engine::SpriteRenderer>();
      r->sprite = Engine::Sprite::Create(white, {}, {0.5f, 0.5f}, 0.1f);
      r->color = {1, 0.5f, 0.25f, 0.2f};
    }
    daddy = ArboToolBag::WhoIsYourDaddy::Daddy::Instance();
    Engine::GameObject* content = Engine::GameObject::Create("Content");
    // Gives the window as many text blocks as its own limit names, all children of the content
    // object.
    for (int i = 0; i < ConsoleLogWindow::kMaxBlocks; ++i) {
      Engine::GameObject* block = Engine::GameObject::Create("Block");
      block->AddComponent<BenchLogText>();
      block->SetParent(content);
    }
    Engine::GameObject* go = Engine::GameObject::Create("Window");
    // The object stays inactive while it is wired up, so that contentGo and panelGo are set before
    // anything that runs on activation can look at them.
    go->SetActive(false);
    window = go->AddComponent<ConsoleLogWindow>();
    window->contentGo = content;
    window->panelGo = Engine::GameObject::Create("Panel");
    go->SetActive(true);
    rt.Step();
    for (int i = 0; i < kLines; ++i)
      Engine::Log::Info("line " + Engine::Format::Int(i) + ": the quick brown fox jumps over the lazy dog");
  }
  // Switches the overlay, its log view and the separate window together. This is the only
  // difference between the two benchmarks; the 5,000 lines are logged in both.
  void Open(bool open) {
    daddy->isOpen = open;
    daddy->isLogWindowOpen = open;
    window->SetVisible(open);
  }
};

// Shared body of both benchmarks. The log is enabled before the scene is built because the scene's
// constructor writes the lines.
void Frames(benchmark::State& state, bool open) {
  Engine::Runtime rt;
  Engine::Log::SetEnabled(true);
  Scene scene(rt);
  Engine::RenderSystem& system = Engine::RenderSystem::Get();
  // Without a device there is nothing to draw with, so the run is reported as skipped before any
  // timing starts.
  if (system.Device().IsNull()) {
    state.SkipWithError("no GLES device");
    return;
  }
  scene.Open(open);
  for (int i = 0; i < 5; ++i) {  // the window takes what waits, the text is laid out once
    rt.Step();
    system.RenderFrame();
  }
  for (auto _ : state) {
    rt.Step();
    // Reading pixels back needs the drawing behind them to be finished, so the time covers the
    // rendering and not just the issuing of its commands.
    benchmark::DoNotOptimize(system.ReadTarget(nullptr, {0, 0, 1, 1}));
  }
}

}  // namespace

const Engine::TypeInfo& BenchLogText::StaticType() {
  static const Engine::TypeInfo& t = Engine::TypeBuilder<BenchLogText>("OverlayBenchLogText").Done();
  return t;
}

static void BM_FrameOverlayOpen5000Lines(benchmark::State& state) { Frames(state, true); }
BENCHMARK(BM_FrameOverlayOpen5000Lines)->Unit(benchmark::kMillisecond);

static void BM_FrameOverlayClosed5000Lines(benchmark::State& state) { Frames(state, false); }
BENCHMARK(BM_FrameOverlayClosed5000Lines)->Unit(benchmark::kMillisecond);
