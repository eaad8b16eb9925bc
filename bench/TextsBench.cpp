// A text lookup against what it is made of: the channel's language question to
// the plug-in and one hash lookup in a table of the same 5,000 rows.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/BenchFiles.h"
#include "engine/core/Format.h"
#include "engine/core/Runtime.h"
#include "engine/native/NativeBridge.h"
#include "engine/native/SimulatedPlugin.h"
#include "engine/storage/AppFolders.h"
#include "framework/helpers/QVChannelUtils.h"
#include "framework/texts/I18N.h"
#include "framework/texts/WordPair.h"

namespace {

constexpr int kRows = 5000;
// The simulated plug-in records every call: both sides drop the record as often.
constexpr int kCallsPerClear = 4096;

std::string Key(int i) { return "WORD_" + Engine::Format::Int(i); }

// An app folder whose word table holds kRows rows.
struct TextsApp {
  std::filesystem::path app = ArboBench::BenchDir() / "texts";
  std::vector<std::string> keys;
  TextsApp() {
    std::filesystem::create_directories(app / "Resources");
    std::ofstream words(app / "Resources" / "words.txt", std::ios::binary);
    for (int i = 0; i < kRows; ++i) {
      keys.push_back(Key(i));
      words << keys.back() << "=Button text " << Engine::Format::Int(i) << "|||按钮文字 " << Engine::Format::Int(i) << "\n";
    }
  }
};

// Configured for each benchmark: others point the folders elsewhere.
const TextsApp& App() {
  static const TextsApp app;
  Engine::AppFolders::Configure(app.app.string(), (app.app / "data").string());
  return app;
}

std::shared_ptr<Engine::SimulatedPlugin> UseEnglishChannel() {
  auto plugin = Engine::SimulatedPlugin::FromJson(
      {{"answers", {{"com.tavro.jni.ChannelUtils", {{"android_call_action_return_string", {{"1402", "english"}}}}}}}});
  Engine::NativeBridge::SetPlugin(plugin);
  return plugin;
}

}  // namespace

static void BM_I18NGet5000(benchmark::State& state) {
  const TextsApp& app = App();
  Engine::Runtime runtime;
  auto plugin = UseEnglishChannel();
  if (I18N::Get(app.keys[0]) != "Button text 0") {
    state.SkipWithError("the word table does not read");
    return;
  }
  size_t i = 0;
  for (auto _ : state) {
    std::string text = I18N::Get(app.keys[i]);
    benchmark::DoNotOptimize(text.data());
    if (++i == app.keys.size()) i = 0;
    if (i % kCallsPerClear == 0) plugin->ClearCalls();
  }
}
BENCHMARK(BM_I18NGet5000);

static void BM_ChannelQuestionAndLookup5000(benchmark::State& state) {
  const TextsApp& app = App();
  Engine::Runtime runtime;
  auto plugin = UseEnglishChannel();
  std::unordered_map<std::string, WordPair> table;
  for (int k = 0; k < kRows; ++k)
    table.emplace(app.keys[k], WordPair(app.keys[k], "Button text " + Engine::Format::Int(k), "按钮文字"));
  size_t i = 0;
  for (auto _ : state) {
    std::optional<std::string> language = TAVRO::QVChannelUtils::CallAction_RetStr(1402, "");
    auto it = table.find(app.keys[i]);
    benchmark::DoNotOptimize(language);
    benchmark::DoNotOptimize(it);
    if (++i == app.keys.size()) i = 0;
    if (i % kCallsPerClear == 0) plugin->ClearCalls();
  }
}
BENCHMARK(BM_ChannelQuestionAndLookup5000);
