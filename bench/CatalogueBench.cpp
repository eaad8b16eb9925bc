// A catalogue of 100,000 sub-games read by the content reader, against the JSON
// library's own parser on the same text.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "content/paths/SimpleJsonReader.h"
#include "content/catalogue/SummaryModel.h"
#include "engine/core/Format.h"

namespace {

// The catalogue answer's shape: the main app, a game list and one small entry per sub-game (about 2.7 MB).
const std::string& CatalogueText() {
  static const std::string text = [] {
    constexpr int kGames = 100000;
    std::string s = R"({"appver":"2.0.1","forceUpdate":0,"img_prefix":"https://cdn.example/img/",)"
                    R"("mainapp":{"version":12,"showName":"Main"},"gamelist":["game1","game2"],"gameconfig":{)";
    for (int i = 0; i < kGames; ++i) {
      if (i > 0) s += ',';
      s += "\"game" + Engine::Format::Int(i) + "\":{\"version\":" + Engine::Format::Int(i % 97) + "}";
    }
    s += R"(},"infoVersion":3})";
    return s;
  }();
  return text;
}

}  // namespace

static void BM_CatalogueRead100k(benchmark::State& state) {
  const std::string& text = CatalogueText();
  for (auto _ : state) {
    std::shared_ptr<MainApp::SummaryModel> model = SimpleJsonReader::ReadFromString<MainApp::SummaryModel>(text);
    if (!model || !model->gameconfig || model->gameconfig->size() != 100000) state.SkipWithError("not read");
    benchmark::DoNotOptimize(model);
  }
}
BENCHMARK(BM_CatalogueRead100k)->Unit(benchmark::kMillisecond);

static void BM_CatalogueLibraryParse100k(benchmark::State& state) {
  const std::string& text = CatalogueText();
  for (auto _ : state) {
    nlohmann::json j = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(j);
  }
}
BENCHMARK(BM_CatalogueLibraryParse100k)->Unit(benchmark::kMillisecond);

