#pragma once
// The loading facade for assets: picks the source of an asset path (the main
// app's packages, the running sub-game's packages, the built-in resources) by
// the installed load pattern.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/packages/ILoadPattern.h"
#include "engine/core/Object.h"
#include "engine/core/PerRun.h"
#include "engine/core/Promise.h"

namespace Engine {
struct TypeInfo;
}

class ResourcesManager {
 public:
  using ObjectPtr = std::shared_ptr<Engine::Object>;
  using ObjectPromise = Engine::Promise<ObjectPtr>;
  // The retry prompt: receives a continuation that takes the user's answer.
  using OnClickRetry = std::function<void(std::function<void(bool)>)>;

  static inline Engine::PerRun<std::shared_ptr<ILoadPattern>> LoadPattern{std::make_shared<DefaultLoadPattern>()};
  static inline Engine::PerRun<std::string> RESOURCES_LOCAL_DIRECTORY{"Assets/Resources/"};
  static inline Engine::PerRun<std::string> GAME_FOLDER;
  static inline Engine::PerRun<std::string> SUBGAME_RESOURCES_DIRECTORY{"Assets/Game/" + GAME_FOLDER + "/"};
  static inline Engine::PerRun<std::string> MAINGAME_RESOURCES_DIRECTORY{"Assets/MainApp/"};
  static inline const std::string CONTAINER_RESOURCES_DIRECTORY = "Assets/TGLibraryArboHollin/";

  static void SetGameFolderName(const std::string& gameName);

  // Typed form: the sub-game's content falls back to the main app's whenever the
  // replaced path loads there.
  static ObjectPtr Load(const Engine::TypeInfo* type, const std::string& asset, bool isMainApp);
  // Generic form: that fallback only when the main app lists the replaced path
  // and the sub-game does not list the path as asked.
  template <class T>
  static std::shared_ptr<T> Load(const std::string& asset, bool isMainApp) {
    return std::dynamic_pointer_cast<T>(LoadGeneric(T::StaticType(), asset, isMainApp));
  }
  static ObjectPtr Load(const std::string& assetName);

  static ObjectPtr LoadByRelativePath(const std::string& assetName);
  static ObjectPtr LoadByRelativePath(const Engine::TypeInfo* systemType, const std::string& assetName);
  static ObjectPtr LoadMainAppResource(const std::string& assetName);
  static ObjectPtr LoadMainAppResource(const Engine::TypeInfo* systemType, const std::string& assetName);
  static ObjectPtr LoadContainerResource(const std::string& assetName);
  static ObjectPtr LoadContainerResource(const Engine::TypeInfo* systemType, const std::string& assetName);

  // Built-in resources first, then the packages; every failure rejects.
  static ObjectPromise LoadPromise(const Engine::TypeInfo* type, const std::string& asset, bool isMainApp,
                                   OnClickRetry onClickRetry);
  static ObjectPromise LoadByRelativePathPromise(const Engine::TypeInfo* type, const std::string& assetName,
                                                 OnClickRetry onClickRetry);
  static ObjectPromise LoadByRelativePathPromise(const std::string& assetName, OnClickRetry onClickRetry);
  static ObjectPromise LoadMainAppResourcePromise(const Engine::TypeInfo* type, const std::string& assetName);
  static Engine::Promise<std::vector<ObjectPtr>> LoadByRelativePathPromiseAll(const std::vector<std::string>& paths);

  // The built-in resource at asset without its extension, relative to "Assets/Resources/".
  static ObjectPtr LoadResources(const Engine::TypeInfo* type, const std::string& asset);
  template <class T>
  static std::shared_ptr<T> LoadResources(const std::string& asset) {
    return std::dynamic_pointer_cast<T>(LoadResources(&T::StaticType(), asset));
  }

  // None for an empty name, a missing file or a read error (logged).
  static std::optional<std::string> LoadTextFile(const std::string& file_name);
  static std::optional<std::vector<uint8_t>> LoadByteFile(const std::string& file_name);

  // The sub-game path moved under the main app's folder.
  static std::string MainAppPathOf(const std::string& asset);

 private:
  static ObjectPtr LoadGeneric(const Engine::TypeInfo& type, const std::string& asset, bool isMainApp);
  static ObjectPtr LoadFrom(const Engine::TypeInfo& type, const std::string& asset, bool isMainApp, bool generic);
  static LoadPatternEnum Pattern();
};
