// A tap over 2,000 hit targets: the event system's two frames against a plain loop
// of the same rectangle tests (the press and the release each test every target).
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/UiTypes.h"
#include "engine/ui/controls/Button.h"
#include "engine/ui/events/EventSystem.h"
#include "engine/ui/events/GraphicRaycaster.h"

namespace {

constexpr int kColumns = 50;
constexpr int kRows = 40;

// 2,000 buttons in a grid over a 1280 x 720 screen, each on its own graphic.
struct TapScene {
  std::vector<Engine::RectTransform*> targets;
  Engine::Vector2 point{0, 0};

  TapScene() {
    Engine::RegisterUiTypes();
    Engine::Input::Install();
    Engine::Screen::SetResolution(1280, 720);
    Engine::GameObject::Create("EventSystem")->AddComponent<Engine::EventSystem>();
    Engine::GameObject* root = Engine::GameObject::Create("Canvas");
    root->AddComponent<Engine::RectTransform>();
    root->AddComponent<Engine::Canvas>();
    root->AddComponent<Engine::GraphicRaycaster>();
    // A cell is 25.6 x 18 pixels, so 50 columns and 40 rows fill the screen exactly.
    const float w = 1280.0f / kColumns, h = 720.0f / kRows;
    for (int i = 0; i < kColumns * kRows; ++i) {
      Engine::GameObject* go = Engine::GameObject::Create("Target");
      go->SetParent(root);
      auto* rt = go->AddComponent<Engine::RectTransform>();
      rt->anchorMin = rt->anchorMax = {0, 0};
      rt->pivot = {0, 0};
      // The remainder picks the column and the integer quotient the row: target 1025 is column 25,
      // row 20, with its corner at (640, 360).
      rt->anchoredPosition = {(i % kColumns) * w, (i / kColumns) * h};
      rt->sizeDelta = {w, h};
      go->AddComponent<Engine::Graphic>();
      go->AddComponent<Engine::Button>();
      targets.push_back(rt);
    }
    // The middle of target 1025, (652.8, 369). The half cell keeps the point off the edges that
    // neighbours share, so one target alone contains it.
    point = {(kColumns / 2 + 0.5f) * w, (kRows / 2 + 0.5f) * h};
  }
};

}  // namespace

static void BM_UiTap2000Targets(benchmark::State& state) {
  Engine::Runtime rt;
  TapScene scene;
  int clicks = 0;
  for (auto* target : scene.targets) target->GetComponent<Engine::Button>()->onClick->AddListener([&] { ++clicks; });
  // Takes the first frame after the set-up out of the timing.
  rt.Step();
  for (auto _ : state) {
    Engine::Input::InjectTap(scene.point);
    // The press and the release take a frame each, so one tap needs both steps.
    rt.Step();
    rt.Step();
  }
  // Each iteration must give exactly one click; any other count means the timed frames did not do
  // a whole tap's work.
  if (clicks != static_cast<int>(state.iterations())) state.SkipWithError("a tap missed its button");
}
BENCHMARK(BM_UiTap2000Targets)->Unit(benchmark::kMicrosecond);

static void BM_UiPlainHitLoop2000(benchmark::State& state) {
  Engine::Runtime rt;
  TapScene scene;
  rt.Step();
  // The timed loop runs no frames, so the layout has to be current before it reads the rectangles.
  Engine::Canvas::ForceUpdateCanvases();
  for (auto _ : state) {
    for (int pass = 0; pass < 2; ++pass) {
      // The last match wins and the loop does not stop at a hit, so each pass tests all 2,000
      // targets.
      Engine::RectTransform* front = nullptr;
      for (Engine::RectTransform* target : scene.targets)
        if (Engine::RectTransformUtility::RectangleContainsScreenPoint(*target, scene.point, nullptr)) front = target;
      benchmark::DoNotOptimize(front);
    }
  }
}
BENCHMARK(BM_UiPlainHitLoop2000)->Unit(benchmark::kMicrosecond);
