#pragma once
// The loading facade for scenes: main-app scenes (name contains "MainApp_")
// through the main app's manager, others through the sub-game's, built-in
// scenes under the Original and All patterns.
#include <functional>
#include <memory>
#include <string>

#include "content/packages/ILoadPattern.h"
#include "engine/core/PerRun.h"
#include "engine/core/Scene.h"

class SceneResourcesManager {
 public:
  using Callback = std::function<void(const std::string& sceneName)>;

  static inline Engine::PerRun<std::string> MAIN_APP_SCENE_PREFIX{"MainApp_"};
  static inline Engine::PerRun<std::shared_ptr<ILoadPattern>> LoadPattern{std::make_shared<DefaultLoadPattern>()};

  // True when a load started; ao gets its operation (or none). callback gets the
  // scene name once the load is done.
  static bool LoadSceneAsync(Engine::AsyncOperationPtr& ao, const std::string& sceneName, Callback callback,
                             Engine::LoadSceneMode mode);
  static bool LoadSceneAsync(const std::string& scene_name, Callback callback, Engine::LoadSceneMode mode);
  static Engine::AsyncOperationPtr LoadSceneAsync(const std::string& sceneName, Engine::LoadSceneMode mode);

  static void GenerateSceneObject(const std::string&) {}
};
