/*
 * Gives fuzz targets a scratch directory and one engine runtime that is reused from input to
 * input. ScratchDir creates the directory on first use, fills it with a few resources and points
 * the engine's folders at it; EnsureRuntime relies on that before it builds the runtime. Between
 * inputs DestroyAllObjects empties the scenes, or drops the runtime if objects remain elsewhere.
 * Everything shares one process-wide state.
 */
#include "fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/storage/AppFolders.h"
#include "engine/types/EngineTypes.h"

namespace ArboFuzz {

namespace fs = std::filesystem;

namespace {

// Built-in resources that asset references of fuzzed templates and scenes can find.
const std::pair<const char*, const char*> kResources[] = {
    {"Resources/Texts/note.txt", "a note"},
    {"Resources/Prefabs/Leaf.prefab", R"({"name": "Leaf", "components": [{"type": "Camera"}]})"},
    {"Resources/Scenes/Empty.scene", R"({"roots": []})"},
};

struct State {
  std::string scratch;
  std::unique_ptr<Engine::Runtime> runtime;
  bool log = false;  // ARBO_FUZZ_LOG=1
};

// Never destroyed: under libFuzzer the process ends without a teardown, and the
// replay driver calls Shutdown while everything is still alive.
State& Shared() {
  static State* state = new State();
  return *state;
}

// Can run twice, from Shutdown and again at exit; the second time finds nothing to remove, and the
// error code keeps it from throwing.
void RemoveScratchAtExit() {
  std::error_code ec;
  if (!Shared().scratch.empty()) fs::remove_all(Shared().scratch, ec);
}

void WriteFile(const fs::path& path, const uint8_t* data, size_t size) {
  std::error_code ec;
  // The error is ignored here because a missing directory makes the open fail, which the check
  // below catches.
  fs::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  // Aborts so that a target never runs on without its input file.
  if (!out) {
    std::fprintf(stderr, "fuzz: cannot write %s\n", path.c_str());
    std::abort();
  }
}

}  // namespace

const std::string& ScratchDir() {
  State& s = Shared();
  if (!s.scratch.empty()) return s.scratch;
  std::string pattern = (fs::temp_directory_path() / "arbo-fuzz-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so pattern then holds the real directory name.
  if (!mkdtemp(pattern.data())) {
    std::perror("fuzz: mkdtemp");
    std::abort();
  }
  // Must be set before the resources are written: WriteScratch calls back into ScratchDir, which
  // would otherwise create another directory.
  s.scratch = pattern;
  std::atexit(RemoveScratchAtExit);
  for (const auto& [name, text] : kResources) WriteScratch(std::string("app/") + name, text);
  fs::create_directories(fs::path(s.scratch) / "app" / "StreamingAssets");
  Engine::AppFolders::Configure(s.scratch + "/app", s.scratch + "/data");
  if (const char* log = std::getenv("ARBO_FUZZ_LOG"); log && std::string(log) == "1") {
    s.log = true;
    Engine::Log::Subscribe([](const Engine::LogEntry& e) {
      std::fprintf(stderr, "[%s] %s\n", Engine::Log::LevelName(e.level), e.message.c_str());
    });
  }
  return s.scratch;
}

std::string WriteScratch(const std::string& name, const uint8_t* data, size_t size) {
  // The name must be relative, since joining an absolute path would discard the scratch directory.
  fs::path path = fs::path(ScratchDir()) / name;
  WriteFile(path, data, size);
  return path.string();
}

std::string WriteScratch(const std::string& name, const std::string& text) {
  return WriteScratch(name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void RemoveScratch(const std::string& name) {
  std::error_code ec;
  fs::remove_all(fs::path(ScratchDir()) / name, ec);
}

void RegisterEngineTypes() { Engine::RegisterEngineTypes(); }

void EnsureRuntime() {
  State& s = Shared();
  if (s.runtime && !s.runtime->HasQuit()) return;
  // Configures the app folders, so it has to come before the runtime is built.
  ScratchDir();
  // Destroys the old runtime first; assignment alone would build the new one while the old is
  // still alive.
  s.runtime.reset();
  s.runtime = std::make_unique<Engine::Runtime>();
}

void Step(int frames) {
  EnsureRuntime();
  Shared().runtime->StepFrames(frames);
}

// A non-null keep must be a root object, because only roots are compared with it.
void DestroyAllObjects(const Engine::GameObject* keep) {
  EnsureRuntime();
  Engine::Runtime& rt = *Shared().runtime;
  std::vector<Engine::Scene*> scenes = Engine::SceneManager::LoadedScenes();
  // Covers a scene absent from the loaded list. If it is listed already, its roots are collected
  // twice and the second handle is empty by the time it is reached.
  if (keep && keep->GetScene()) scenes.push_back(keep->GetScene());
  std::vector<Engine::Ref<Engine::GameObject>> roots;
  for (Engine::Scene* scene : scenes)
    for (Engine::GameObject* root : scene->GetRootGameObjects())
      if (root != keep) roots.emplace_back(root);
  // Handles: a root's teardown may take other roots with it.
  for (auto& root : roots)
    if (Engine::GameObject* go = root.Get()) rt.DestroyImmediate(go);
  // Counts an object with all its descendants: a keep with two children allows 3 live objects, and
  // a fourth triggers the reset below.
  std::function<size_t(const Engine::GameObject*)> count = [&](const Engine::GameObject* go) {
    size_t n = 1;
    for (const Engine::GameObject* child : go->Children()) n += count(child);
    return n;
  };
  // Objects kept where no scene list reaches them: start over with a fresh runtime.
  if (rt.ObjectCount() > (keep ? count(keep) : 0)) {
    if (Shared().log) std::fprintf(stderr, "fuzz: %zu objects outside the scenes; a fresh runtime\n", rt.ObjectCount());
    // The next EnsureRuntime or Step builds a new runtime; callers must not count on keep
    // outliving this one.
    Shared().runtime.reset();
  }
}

void Shutdown() {
  // The runtime goes first, so its teardown still finds the scratch folders in place.
  Shared().runtime.reset();
  RemoveScratchAtExit();
}

}  // namespace ArboFuzz
