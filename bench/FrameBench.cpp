/*
 * Times 10,000 virtual Update calls made in three ways, so the price of a frame can be split into
 * parts. One steps the runtime over components on game objects, one calls such components from a
 * plain loop, and one calls heap objects with no engine base. Each call adds 0.5 to a float, so
 * the differences come from how the objects are reached and laid out.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"

namespace {

class Spinner : public Engine::Component {
  ARBO_TYPE(Spinner, Engine::Component)
 public:
  float angle = 0;
  void Update() override { angle += 0.5f; }
};

struct PlainBase {
  virtual ~PlainBase() = default;
  virtual void Update() = 0;
};
struct PlainSpinner : PlainBase {
  float angle = 0;
  void Update() override { angle += 0.5f; }
};

}  // namespace

const Engine::TypeInfo& Spinner::StaticType() {
  static const Engine::TypeInfo& t = Engine::TypeBuilder<Spinner>("BenchSpinner").Done();
  return t;
}

static void BM_FrameWith10kUpdates(benchmark::State& state) {
  Engine::Runtime rt;
  for (int i = 0; i < 100; ++i) {
    Engine::GameObject* go = Engine::GameObject::Create("g");
    for (int k = 0; k < 100; ++k) go->AddComponent<Spinner>();
  }
  // One frame runs before the timing, so work done only on a first frame stays out of the result.
  rt.Step();
  for (auto _ : state) rt.Step();
}
BENCHMARK(BM_FrameWith10kUpdates);

// The same 10,000 components called in a plain loop: what the frame costs beyond the calls themselves.
static void BM_PlainLoopOverComponents10k(benchmark::State& state) {
  Engine::Runtime rt;
  std::vector<Engine::Component*> items;
  for (int i = 0; i < 100; ++i) {
    Engine::GameObject* go = Engine::GameObject::Create("g");
    for (int k = 0; k < 100; ++k) items.push_back(go->AddComponent<Spinner>());
  }
  rt.Step();
  for (auto _ : state) {
    for (Engine::Component* c : items) c->Update();
    // Makes the compiler treat the angles as read here, so it cannot merge or drop the additions
    // of successive passes.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlainLoopOverComponents10k);

// 10,000 small plain objects: the floor set by memory layout alone.
static void BM_PlainVirtualLoop10k(benchmark::State& state) {
  std::vector<std::unique_ptr<PlainBase>> items;
  for (int i = 0; i < 10000; ++i) items.push_back(std::make_unique<PlainSpinner>());
  for (auto _ : state) {
    for (auto& p : items) p->Update();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlainVirtualLoop10k);
