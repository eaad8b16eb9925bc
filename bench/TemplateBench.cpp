/*
 * Times the making of 1,000 live objects from a template against nlohmann::json parsing the same
 * text. TemplateText() feeds both benchmarks, so they cover the same objects and fields. The
 * engine's own parse runs once before its timed loop, which leaves instantiation alone in the
 * measured figure.
 */
#include <benchmark/benchmark.h>

#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Format.h"
#include "engine/assets/GameObjectTemplate.h"
#include "engine/assets/Instantiate.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"

namespace {

class Marker : public Engine::Component {
  ARBO_TYPE(Marker, Engine::Component)
 public:
  int value = 0;
  float speed = 0;
  std::string label;
};

// A root with 999 children, each with a position and one component with three fields.
std::string TemplateText() {
  nlohmann::json children = nlohmann::json::array();
  for (int i = 0; i < 999; ++i) {
    children.push_back({{"name", "child" + Engine::Format::Int(i)},
                        {"position", {i, 1.5, -2}},
                        {"components", {{{"type", "BenchMarker"}, {"fields", {{"value", i}, {"speed", 0.5}, {"label", "x"}}}}}}});
  }
  // The root brings the 999 children to 1,000 objects.
  nlohmann::json root = {{"name", "Root"}, {"children", children}};
  return root.dump();
}

}  // namespace

const Engine::TypeInfo& Marker::StaticType() {
  // The type name and field names must match the strings in TemplateText().
  static const Engine::TypeInfo& t = Engine::TypeBuilder<Marker>("BenchMarker")
                                         .Field("value", &Marker::value)
                                         .Field("speed", &Marker::speed)
                                         .Field("label", &Marker::label)
                                         .Done();
  return t;
}

static void BM_ParseTemplateJson1000(benchmark::State& state) {
  const std::string text = TemplateText();
  for (auto _ : state) {
    auto j = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(j);
  }
}
BENCHMARK(BM_ParseTemplateJson1000)->Unit(benchmark::kMicrosecond);

static void BM_Instantiate1000(benchmark::State& state) {
  Engine::Runtime rt;
  // The template refers to its component by name, so the type is built before the text is parsed.
  Marker::StaticType();
  auto tmpl = Engine::GameObjectTemplate::Parse("Bench", TemplateText(), "bench");
  for (auto _ : state) {
    Engine::GameObject* root = Engine::Instantiate(*tmpl);
    // Destruction is left out of the timing, yet must happen each round, or 1,000 more objects
    // would pile up per iteration.
    state.PauseTiming();
    rt.DestroyImmediate(root);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Instantiate1000)->Unit(benchmark::kMicrosecond);
