#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/AsyncOperation.h"
#include "engine/core/EnumNames.h"
#include "engine/core/Event.h"

namespace Engine {

class GameObject;

class Scene {
 public:
  const std::string& name() const { return mName; }
  int handle() const { return mHandle; }
  bool isLoaded() const { return mLoaded; }
  const std::vector<GameObject*>& GetRootGameObjects() const { return mRoots; }
  int rootCount() const { return static_cast<int>(mRoots.size()); }

 private:
  friend class Runtime;
  friend class GameObject;
  friend class SceneManager;
  std::string mName;
  int mHandle = 0;
  bool mLoaded = false;
  std::vector<GameObject*> mRoots;
};

enum class LoadSceneMode { Single = 0, Additive = 1 };

constexpr auto EnumNamesOf(LoadSceneMode) {
  using enum LoadSceneMode;
  return EnumTable<LoadSceneMode>({{Single, "Single"}, {Additive, "Additive"}});
}

// Fills a scene being loaded with its objects; false when it failed.
using SceneBuilder = std::function<bool(Scene& scene)>;
// Answers a builder for a scene name, or an empty one when it does not know the name.
using SceneSource = std::function<SceneBuilder(const std::string& name)>;

class SceneManager {
 public:
  // Queues a load that finishes in the scene-load step of this frame (or the next
  // frame when asked after that step). An unknown name logs an error and answers null.
  static AsyncOperationPtr LoadSceneAsync(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
  static void LoadScene(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
  // Destroys the loaded scene of that name and its objects at once and answers a done
  // operation; a name no loaded scene has is done at once as well (nothing is left to unload).
  static AsyncOperationPtr UnloadSceneAsync(const std::string& name);
  static bool CanLoad(const std::string& name);

  static Scene* GetActiveScene();
  static Scene* GetSceneByName(const std::string& name);
  static std::vector<Scene*> LoadedScenes();

  // Sources are asked newest first. Returns an id for RemoveSceneSource.
  static int AddSceneSource(SceneSource source);
  static void RemoveSceneSource(int id);

  static Event<Scene*, LoadSceneMode>& sceneLoaded();
};

}  // namespace Engine
