// The main app's content launch with a large shipped content, against cp -r of
// the same tree, and a second launch that finds everything in place.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "bench/BenchFiles.h"
#include "content/packages/AssetBundleManager.h"
#include "content/packages/ContentPacker.h"
#include "content/ContentTypes.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/native/NativeBridge.h"
#include "engine/native/SimulatedPlugin.h"
#include "engine/storage/AppFolders.h"
#include "engine/storage/PlayerPrefs.h"
#include "framework/FrameworkTypes.h"

namespace {

using namespace ArboBench;
namespace fs = std::filesystem;

constexpr int kPackages = 500;

// An app folder whose shipped data holds 500 packages of "mainapp" (200 MiB in all).
const fs::path& AppDir() {
  static const fs::path app = [] {
    fs::path root = BenchDir() / "launch", src = root / "src", appDir = root / "app";
    int packages = ScaledCount(kPackages);
    uint64_t size = ScaledMiB(200.0) / static_cast<uint64_t>(packages);
    nlohmann::json list = {{"game", "mainapp"}, {"version", 1}, {"packages", nlohmann::json::array()}};
    for (int i = 0; i < packages; ++i) {
      std::string n = Engine::Format::Int(i);
      fs::create_directories(src / "Assets/MainApp/Pack" / n);
      WriteData(src / "Assets/MainApp/Pack" / n / "data.bytes", size, i, false);
      list["packages"].push_back({{"name", "mainapp/pack" + n}, {"assets", {"Assets/MainApp/Pack/" + n}}});
    }
    std::ofstream(src / "pack.json") << list.dump();
    Arbo::PackContent(src.string(), (appDir / "StreamingAssets/AssetBundle/mainapp").string());
    fs::create_directories(appDir / "Resources");
    std::ofstream(appDir / "Resources/SettingAsset.asset") << R"({"type": "SettingAsset", "fields": {"IsNeedHotFix": true}})";
    fs::remove_all(src);
    return appDir;
  }();
  return app;
}

// One run of the app: a runtime on a data folder, the plug-in answering the app version.
struct App {
  explicit App(const fs::path& data) {
    // Problems of the launch show in the bench's output.
    logId = Engine::Log::Subscribe([](const Engine::LogEntry& e) {
      if (e.level != Engine::LogLevel::Info) std::fprintf(stderr, "%s\n", e.message.c_str());
    });
    Engine::AppFolders::Configure(AppDir().string(), data.string());
    runtime = std::make_unique<Engine::Runtime>();
    RegisterFrameworkTypes();
    RegisterContentTypes();
    nlohmann::json table = {
        {"answers", {{"qv.utils.TGLibraryAndroidArbo", {{"android_callaction_retstring", {{"18", "1.0"}}}}}}}};
    Engine::NativeBridge::SetPlugin(Engine::SimulatedPlugin::FromJson(table));
  }
  ~App() {
    // Saved while the run lasts: its unsaved settings end with it.
    Engine::PlayerPrefs::SaveOnQuit();
    runtime.reset();
    // The manager's class-level state outlives a runtime; the next run starts fresh.
    AssetBundleManager::applicationIsQuitting = false;
    AssetBundleManager::mInstance.Reset();
    AssetBundleManager::parent.Reset();
    AssetBundleManager::assetbundleDic.reset();
    Engine::NativeBridge::SetPlugin(nullptr);
    Engine::Log::Unsubscribe(logId);
  }
  // Frames until the launch ended; paced frames last a real 1/60 s, as on a device.
  int Launch(bool paced = false) {
    AssetBundleManager* main = AssetBundleManager::Instance();
    if (!main) return -1;
    int frames = 0;
    while (!main->WaitForLaunch() && frames < 1000000) {
      auto next = std::chrono::steady_clock::now() + std::chrono::microseconds(16667);
      runtime->Step();
      ++frames;
      if (paced) std::this_thread::sleep_until(next);
    }
    return main->IsReady ? frames : -1;
  }
  std::unique_ptr<Engine::Runtime> runtime;
  int logId = 0;
};

void BM_LaunchCopy500Packages(benchmark::State& state) {
  AppDir();
  for (auto _ : state) {
    state.PauseTiming();
    fs::path data = BenchDir() / "launch-data";
    fs::remove_all(data);
    state.ResumeTiming();
    App app(data);
    if (app.Launch() < 0) {
      state.SkipWithError("the launch failed");
      break;
    }
  }
}
BENCHMARK(BM_LaunchCopy500Packages)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_CopyTreeTool500Packages(benchmark::State& state) {
  AppDir();
  const std::string from = (AppDir() / "StreamingAssets/AssetBundle").string();
  const std::string to = (BenchDir() / "cp-data").string();
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(to);
    state.ResumeTiming();
    if (std::system(("cp -r '" + from + "' '" + to + "'").c_str()) != 0) {
      state.SkipWithError("cp failed");
      break;
    }
  }
}
BENCHMARK(BM_CopyTreeTool500Packages)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A launch that finds its content copied: how many frames to ready.
void BM_LaunchNothingToCopy(benchmark::State& state) {
  fs::path data = BenchDir() / "launch-warm";
  fs::remove_all(data);
  { App(data).Launch(); }
  int frames = 0;
  for (auto _ : state) {
    App app(data);
    frames = app.Launch(true);
    if (frames < 0) {
      state.SkipWithError("the launch failed");
      break;
    }
  }
  state.counters["frames_to_ready"] = frames;
}
BENCHMARK(BM_LaunchNothingToCopy)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
