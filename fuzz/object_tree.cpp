// Templates, scenes and settings assets in the object format, read through the type
// registry: the text as a template (instantiated, cloned, a few frames run), as a
// settings asset, and as a scene file (loaded, a few frames run). Every object an
// input made is destroyed before the next.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/GameObjectTemplate.h"
#include "engine/assets/Instantiate.h"
#include "engine/assets/Resources.h"
#include "engine/core/Scene.h"
#include "fuzz/FuzzSupport.h"

namespace {

const std::string kScene = "FuzzScene";
std::vector<uint8_t> gSceneBytes;

// Each runtime gets the scene source once.
void EnsureSceneSource() {
  ArboFuzz::EnsureRuntime();
  if (Engine::SceneManager::CanLoad(kScene)) return;
  Engine::SceneManager::AddSceneSource([](const std::string& name) -> Engine::SceneBuilder {
    if (name != kScene) return {};
    return [](Engine::Scene&) { return Engine::Resources::BuildScene(gSceneBytes, "fuzz.scene"); };
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ArboFuzz::RegisterEngineTypes();
  const std::string text(reinterpret_cast<const char*>(data), size);

  ArboFuzz::EnsureRuntime();
  if (auto prefab = Engine::GameObjectTemplate::Parse("Fuzz", text, "fuzz.prefab")) {
    if (Engine::GameObject* root = Engine::Instantiate(prefab)) Engine::Instantiate(root);
    ArboFuzz::Step(2);
  }
  Engine::Resources::Decode("Fuzz.asset", std::vector<uint8_t>(data, data + size), "fuzz.asset");
  ArboFuzz::DestroyAllObjects();

  EnsureSceneSource();
  gSceneBytes.assign(data, data + size);
  Engine::SceneManager::LoadSceneAsync(kScene, Engine::LoadSceneMode::Single);
  ArboFuzz::Step(2);
  ArboFuzz::DestroyAllObjects();
  return 0;
}
