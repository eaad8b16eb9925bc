/*
 * Times one frame of 10,000 running scale tweens against a bare loop that evaluates the same eases
 * and writes the same scales. Each benchmark makes its own Runtime and objects and takes one
 * untimed step first. They share the count, the duration and the choice of ease.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tweens.h"

namespace {

constexpr int kTweens = 10000;
constexpr float kDuration = 1.0f;

Engine::Ease EaseOf(int i) {
  const auto& all = Engine::EnumNames<Engine::Ease>::All();
  return all[static_cast<size_t>(i) % all.size()].value;
}

}  // namespace

// A frame stepping 10,000 endless scale tweens, every ease in turn.
static void BM_Tween10kFrame(benchmark::State& state) {
  Engine::Runtime rt;
  for (int i = 0; i < kTweens; ++i) {
    Engine::Transform* t = Engine::GameObject::Create("g")->transform();
    // Endless loops keep each tween at work in later iterations; a finished one would leave them
    // less to step.
    Engine::Tweens::Scale(t, 2.0f, kDuration).SetEase(EaseOf(i)).SetLoops(-1);
  }
  rt.Step();
  for (auto _ : state) rt.Step();
}
BENCHMARK(BM_Tween10kFrame);

// The same eases and writes as a plain loop over the transforms: the floor.
static void BM_PlainEaseLoop10k(benchmark::State& state) {
  Engine::Runtime rt;
  struct Item {
    Engine::Transform* t;
    Engine::Ease ease;
    double elapsed;
  };
  std::vector<Item> items;
  for (int i = 0; i < kTweens; ++i) items.push_back({Engine::GameObject::Create("g")->transform(), EaseOf(i), 0});
  rt.Step();
  const float dt = rt.FrameDelta();
  for (auto _ : state) {
    for (Item& item : items) {
      // The remainder restarts the ease at the end: 0.99 s plus a step of 0.02 s gives 0.01 s.
      item.elapsed = std::fmod(item.elapsed + dt, static_cast<double>(kDuration));
      const float e = Engine::EaseValue(item.ease, static_cast<float>(item.elapsed / kDuration));
      item.t->localScale = Engine::Vector3(1 * (1 - e) + 2 * e);
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlainEaseLoop10k);
