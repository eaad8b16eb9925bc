/*
 * Starts scene loads from one of two sources: the content packages first, then the scenes built
 * into the player, as the installed pattern permits. The fullest overload makes every decision and
 * the other two forward to it. A successful start hands the operation to the caller and to a
 * coroutine that reports completion through the callback.
 */
#include "content/packages/SceneResourcesManager.h"

#include <utility>

#include "content/packages/AssetBundleManager.h"
#include "content/packages/AssetBundleSubGameManager.h"
#include "content/packages/CoroutineExecutor.h"
#include "engine/core/Log.h"

namespace {

// The marker may stand anywhere in the name, so "Hall_MainApp_1" goes to the main app's manager as
// well. Null means the manager doesn't exist or returned no operation.
Engine::AsyncOperationPtr FromManagers(const std::string& sceneName, Engine::LoadSceneMode mode) {
  if (sceneName.find(SceneResourcesManager::MAIN_APP_SCENE_PREFIX) != std::string::npos) {
    auto* main = AssetBundleManager::Instance();
    return main ? main->LoadSceneAsync(sceneName, mode) : nullptr;
  }
  auto* sub = AssetBundleSubGameManager::Instance();
  return sub ? sub->LoadSceneAsync(sceneName, mode) : nullptr;
}

bool Started(Engine::AsyncOperationPtr& ao, Engine::AsyncOperationPtr op, const std::string& sceneName,
             SceneResourcesManager::Callback callback) {
  // The caller's copy must be taken before op is moved into the executor on the next line.
  ao = op;
  CoroutineExecutor::Create(std::move(op), [sceneName, callback = std::move(callback)]() {
    if (callback) callback(sceneName);
  });
  return true;
}

}  // namespace

bool SceneResourcesManager::LoadSceneAsync(Engine::AsyncOperationPtr& ao, const std::string& sceneName,
                                           Callback callback, Engine::LoadSceneMode mode) {
  // Cleared first so that each failing return leaves the caller with null rather than an older
  // operation.
  ao = nullptr;
  const LoadPatternEnum pattern = LoadPattern ? LoadPattern->SceneLoadPatternEnum() : LoadPatternEnum::StreamingAssets;
  if (UsesContentPackages(pattern)) {
    // A null operation is not yet a failure: a pattern that also uses built-in resources goes on
    // to try them below.
    if (Engine::AsyncOperationPtr op = FromManagers(sceneName, mode)) return Started(ao, std::move(op), sceneName, callback);
  }
  if (!UsesBuiltInResources(pattern)) return false;
  if (!Engine::SceneManager::CanLoad(sceneName)) {
    Engine::Log::Error("Editor Mode.Loading Scene Fail:" + sceneName + ".Please Add the scene in building setting");
    return false;
  }
  Engine::AsyncOperationPtr op = Engine::SceneManager::LoadSceneAsync(sceneName, mode);
  if (!op) return false;
  return Started(ao, std::move(op), sceneName, std::move(callback));
}

bool SceneResourcesManager::LoadSceneAsync(const std::string& scene_name, Callback callback,
                                           Engine::LoadSceneMode mode) {
  Engine::AsyncOperationPtr ao;
  return LoadSceneAsync(ao, scene_name, std::move(callback), mode);
}

Engine::AsyncOperationPtr SceneResourcesManager::LoadSceneAsync(const std::string& sceneName,
                                                                Engine::LoadSceneMode mode) {
  Engine::AsyncOperationPtr ao;
  // The bool can be dropped because ao is null whenever it is false.
  LoadSceneAsync(ao, sceneName, nullptr, mode);
  return ao;
}
