// Content packages: the bytes opened as a package file (every entry found and read)
// and loaded from memory as a package (every asset decoded, a few templates
// instantiated and scenes loaded, then unloaded with its objects).
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/GameObjectTemplate.h"
#include "engine/assets/Instantiate.h"
#include "engine/assets/PackageArchive.h"
#include "engine/core/Scene.h"
#include "fuzz/FuzzSupport.h"

namespace {

// Enough to reach every kind of entry without a many-entry input taking seconds.
constexpr size_t kMaxTemplates = 8;
constexpr size_t kMaxScenes = 4;

void ReadArchive(const std::string& path) {
  std::string error;
  std::shared_ptr<Engine::PackageArchive> archive = Engine::PackageArchive::OpenFile(path, error);
  if (!archive) return;
  std::vector<uint8_t> bytes;
  for (const Engine::PackageArchive::Entry& entry : archive->assets()) {
    archive->Find(entry.original);
    archive->Find(entry.path);
    archive->Read(entry, bytes, error);
  }
  for (const Engine::PackageArchive::SceneEntry& scene : archive->scenes()) {
    archive->FindScene(scene.name);
    archive->Read(scene.entry, bytes, error);
  }
  archive->Close();
}

void LoadPackage(const uint8_t* data, size_t size) {
  ArboFuzz::EnsureRuntime();
  std::shared_ptr<Engine::AssetBundle> bundle = Engine::AssetBundle::LoadFromMemory(std::vector<uint8_t>(data, data + size));
  if (!bundle) return;
  size_t templates = 0;
  for (const std::shared_ptr<Engine::Object>& asset : bundle->LoadAllAssets(Engine::Object::StaticType())) {
    auto prefab = std::dynamic_pointer_cast<Engine::GameObjectTemplate>(asset);
    if (prefab && templates++ < kMaxTemplates) Engine::Instantiate(prefab);
  }
  ArboFuzz::Step(2);
  std::vector<std::string> scenes;
  for (const Engine::PackageArchive::SceneEntry& scene : bundle->archive()->scenes()) scenes.push_back(scene.name);
  scenes.resize(std::min(scenes.size(), kMaxScenes));
  for (const std::string& scene : scenes) {
    Engine::SceneManager::LoadSceneAsync(scene, Engine::LoadSceneMode::Single);
    ArboFuzz::Step(2);
  }
  bundle->Unload(true);
  bundle.reset();
  ArboFuzz::DestroyAllObjects();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ArboFuzz::RegisterEngineTypes();
  ReadArchive(ArboFuzz::WriteScratch("package", data, size));
  LoadPackage(data, size);
  return 0;
}
