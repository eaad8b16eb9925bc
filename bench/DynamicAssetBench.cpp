// Run-time textures against what they are made of: a cached GetTexture against
// building its key and one hash lookup; the first GetTexture of a 1024 x 1024 PNG
// against reading and decoding the same bytes; a frame of 10,000 DynamicAsset
// pictures against a frame of 10,000 empty hooks, one component an object in both.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <stb/stb_image.h>

#include "bench/BenchFiles.h"
#include "engine/assets/Resources.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/storage/AppFolders.h"
#include "engine/types/EngineTypes.h"
#include "framework/FrameworkTypes.h"
#include "framework/dynamic/DynamicAsset.h"
#include "framework/dynamic/DynamicAssetManager.h"
#include "tests/support/TestPictures.h"

namespace {

// Three pairs of benchmarks set the picture cache beside plain code doing comparable work. App()
// writes the pictures once and points the app folders at them, and PictureRun then supplies a
// runtime, the registered types and the cache's loader, so the cache benchmarks call them in that
// order. The cache is reached through DynamicAssetManager::Instance(), so each benchmark must
// itself bring it to the state it measures: filled beforehand for hits, emptied after each round
// for first loads. Both frame benchmarks use this object count, which keeps their times
// comparable.
constexpr int kObjects = 10000;

// An app folder with the pictures as ".bytes" resources.
struct PicturesApp {
  std::filesystem::path app = ArboBench::BenchDir() / "pictures";
  PicturesApp() {
    std::filesystem::create_directories(app / "Resources" / "Pictures");
    // The stream is a temporary, so the file is flushed and closed by the end of the statement,
    // before anything can read it.
    std::ofstream(app / "Resources" / "Pictures" / "large.bytes", std::ios::binary) << ArboTest::Png(1024, 1024);
    std::ofstream(app / "Resources" / "Pictures" / "icon.bytes", std::ios::binary) << ArboTest::Png(64, 64);
  }
  std::filesystem::path File(const std::string& name) const { return app / "Resources" / "Pictures" / (name + ".bytes"); }
};

const PicturesApp& App() {
  static const PicturesApp app;
  // The pictures are written once, but the folders are configured on every call, so a benchmark
  // gets its own paths even if they were changed in between.
  Engine::AppFolders::Configure(app.app.string(), (app.app / "data").string());
  return app;
}

// A runtime whose cache loads the built-in resources.
struct PictureRun {
  Engine::Runtime runtime;
  PictureRun() {
    Engine::RegisterEngineTypes();
    RegisterFrameworkTypes();
    // Captures nothing, so it stays valid after this PictureRun is gone. The path has no
    // extension: "Pictures/icon" stands for Resources/Pictures/icon.bytes.
    DynamicAssetManager::LoadTextAssetFunc = [](const std::string& path) {
      return Engine::Resources::Load<Engine::TextAsset>(path);
    };
  }
};

class EmptyHook : public Engine::Component {
  ARBO_TYPE(EmptyHook, Engine::Component)
 public:
  int frames = 0;
  // One increment is the whole body, so a frame of these costs little beyond the engine's own call
  // to each hook.
  void Update() override { ++frames; }
};

}  // namespace

const Engine::TypeInfo& EmptyHook::StaticType() {
  // The type is built on the first call and the same reference is returned afterwards.
  static const Engine::TypeInfo& t = Engine::TypeBuilder<EmptyHook>("BenchEmptyHook").Done();
  return t;
}

static void BM_DynamicAssetGetTextureCached(benchmark::State& state) {
  App();
  PictureRun run;
  DynamicAssetManager& cache = *DynamicAssetManager::Instance();
  const std::string path = "Pictures/icon";
  // This first call does the load, so the loop meets only a filled cache; it also stops the run if
  // the picture is missing.
  if (!cache.GetTexture(path, false, "")) {
    state.SkipWithError("the picture does not load");
    return;
  }
  for (auto _ : state) {
    auto texture = cache.GetTexture(path, false, "");
    benchmark::DoNotOptimize(texture.get());
  }
}
BENCHMARK(BM_DynamicAssetGetTextureCached);

static void BM_TextureKeyAndHashLookup(benchmark::State& state) {
  std::unordered_map<std::string, std::shared_ptr<int>> table;
  // With the entry added below, the table holds 65 keys, so the lookup has others to tell apart.
  for (int i = 0; i < 64; ++i) table.emplace("Pictures/p" + std::to_string(i) + "_False", std::make_shared<int>(i));
  table.emplace("Pictures/icon_False", std::make_shared<int>(1));
  const std::string path = "Pictures/icon";
  const bool writable = false;
  for (auto _ : state) {
    // Built anew in each round because the key's cost is part of the baseline; here it becomes
    // "Pictures/icon_False".
    std::string key = path + "_" + (writable ? "True" : "False");
    auto it = table.find(key);
    benchmark::DoNotOptimize(it);
  }
}
BENCHMARK(BM_TextureKeyAndHashLookup);

static void BM_DynamicAssetFirstGetTexture1024(benchmark::State& state) {
  App();
  PictureRun run;
  DynamicAssetManager& cache = *DynamicAssetManager::Instance();
  for (auto _ : state) {
    auto texture = cache.GetTexture("Pictures/large", false, "");
    if (!texture || texture->width() != 1024) state.SkipWithError("the picture does not load");
    benchmark::DoNotOptimize(texture.get());
    state.PauseTiming();
    // Without this, every round after the first would be a cache hit. The local reference is
    // dropped while the clock is stopped too, so releasing the texture is not timed.
    cache.RemoveAll();
    texture.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DynamicAssetFirstGetTexture1024)->Unit(benchmark::kMillisecond);

static void BM_ReadAndDecodePng1024(benchmark::State& state) {
  // Only the file path is needed, so no runtime is made.
  const auto file = App().File("large");
  for (auto _ : state) {
    // The file is opened and read in every round, so the time covers reading as well as decoding.
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int w = 0, h = 0, channels = 0;
    // The last argument asks for four channels whatever the file holds, so the decoded picture
    // takes 1024 * 1024 * 4 = 4,194,304 bytes.
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    benchmark::DoNotOptimize(pixels);
    stbi_image_free(pixels);
  }
}
BENCHMARK(BM_ReadAndDecodePng1024)->Unit(benchmark::kMillisecond);

static void BM_DynamicAssetFrame10k(benchmark::State& state) {
  App();
  PictureRun run;
  // All the objects share this one data object, and so one picture path.
  auto data = std::make_shared<DynamicAssetData>();
  data->path = "Pictures/icon";
  data->Add("icon", {0, 0, 32, 32}, "");
  for (int i = 0; i < kObjects; ++i) {
    Engine::GameObject* go = Engine::GameObject::Create("pic");
    go->AddComponent<Engine::SpriteRenderer>();
    // The component is added and its fields are filled inside one batch, so the data and the
    // sprite name are in place when the batch ends.
    run.runtime.BeginBatch();
    auto* asset = go->AddComponent<DynamicAsset>();
    asset->assetData = data;
    asset->_spriteName = "icon";
    run.runtime.EndBatch();
  }
  // One untimed frame lets first-frame work happen before the loop. The check after it looks up a
  // single object by the shared name, as a sample for the rest.
  run.runtime.Step();
  if (!Engine::GameObject::Find("pic")->GetComponent<Engine::SpriteRenderer>()->sprite) {
    state.SkipWithError("the pictures do not show");
    return;
  }
  for (auto _ : state) run.runtime.Step();
}
BENCHMARK(BM_DynamicAssetFrame10k);

static void BM_EmptyHooksFrame10k(benchmark::State& state) {
  PictureRun run;
  for (int i = 0; i < kObjects; ++i) {
    Engine::GameObject* go = Engine::GameObject::Create("pic");
    // Added here as well, so both frames carry a renderer on each object and differ in the second
    // component. These renderers are given no sprite.
    go->AddComponent<Engine::SpriteRenderer>();
    go->AddComponent<EmptyHook>();
  }
  // An untimed first frame, as in the picture benchmark, so both loops measure later frames.
  run.runtime.Step();
  for (auto _ : state) run.runtime.Step();
}
BENCHMARK(BM_EmptyHooksFrame10k);
