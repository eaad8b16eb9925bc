#pragma once
// The one implementation behind the container's and the running sub-game's
// content managers: the launch with the shipped-content copy, the table of
// loaded packages (one per manager type) and the blocking loads of packages,
// assets and scenes. T is the concrete manager; the members that do not
// depend on the asked asset type are built once per manager type in
// AssetBundleBaseGameManager.inl.
//
// Every field is public: the promise and web-request loads work on them from
// their own files, and read the launch state as anyone does.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/paths/ResourcesManifest.h"
#include "content/paths/ResourcesPackages.h"
#include "content/emErrorCode.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetBundleManifest.h"
#include "engine/core/AsyncOperation.h"
#include "engine/core/PerRun.h"
#include "engine/core/Scene.h"
#include "engine/routine/Routine.h"
#include "framework/core/MonoSingleton.h"

namespace Engine {
class WebRequest;
}

class AssetBundleManager;
class AssetBundleSubGameManager;

template <class T>
class AssetBundleBaseGameManager : public MonoSingleton<T> {
 public:
  using AssetBundlePtr = std::shared_ptr<Engine::AssetBundle>;
  // Package name (exactly as the caller gave it) to loaded package.
  using AssetBundleTable = std::map<std::string, AssetBundlePtr>;

  // ---- instance fields
  // The game this manager serves, lower case; empty until the first launch.
  std::string GamePackName;
  // The Version of the ResourcesManifest in use, set when a launch succeeds.
  uint32_t Version = 0;
  bool IsReady = false;
  // Set only by the launch: None, LoadMainManifestFailed or LoadResourcesManiFestFailed.
  emErrorCode ErrorCode = emErrorCode::None;
  std::shared_ptr<Engine::AssetBundleManifest> MainManifest;
  std::shared_ptr<::ResourcesManifest> ResourcesManifest;
  std::shared_ptr<::ResourcesPackages> ResourcesPackages;
  // Package web requests in flight, by path (the web-request loads).
  std::map<std::string, std::shared_ptr<Engine::WebRequest>> mCacheRequests;
  // Set by the retry callback of the network check.
  bool hasInput = false;

  // ---- class-level, one set per manager type
  // Created on the first launch, never replaced; the container's lives for
  // the whole run, the sub-game's is unloaded and emptied by each launch.
  static inline Engine::PerRun<std::unique_ptr<AssetBundleTable>> assetbundleDic;
  // The retry prompt: gets a continuation that takes true for "retry".
  static inline Engine::PerRun<std::function<void(std::function<void(bool)>)>> OnClickRetry;
  static constexpr int32_t MAX_RETRY_COUNT = 2;
  // Starts the background fetch of the given packages on the manager (no
  // callbacks). Filled by the web-request loads; TryLoadAsset uses it when no
  // package of an asset could be loaded, and fetches nothing while it is empty.
  static inline std::function<void(T& manager, const std::vector<std::string>& assetbundles)>
      StartPreloadGivenAssetBundles;

  // ---- derived values
  bool IsFailed() const { return ErrorCode != emErrorCode::None; }
  // Common::PATH + "/" + game + "/"; empty (logged) for a refused game name.
  std::string ResRoot() const;
  std::string IsCacheClearedKey() const;
  std::string IsCopiedAllInitialFilesKey() const;
  std::string CopiedVersionKey() const;

  // ---- launch
  // Ready or failed: what callers poll each frame after starting a launch.
  bool WaitForLaunch() const { return IsReady || IsFailed(); }
  // The launch routine, started on the manager's own component.
  virtual Engine::Routine Preprocess(bool isSkipAssetBundle);
  // The copy out of the shipped data; sets *succeeded (when given) to whether
  // every file was copied. The marker stays 0 unless it was.
  virtual Engine::Routine CopyAllInitialFiles(std::shared_ptr<::ResourcesManifest> current, bool isSkipAssetBundle,
                                              bool* succeeded = nullptr);
  // The final loading step; false (logged, ErrorCode set) when a manifest is missing.
  bool PreprocessFinished(std::shared_ptr<::ResourcesManifest> current);
  // ErrorCode = ec, and the warning "[AssetBundleError] - " + name [+ "\n" + message].
  void Error(emErrorCode ec, const std::string& message);

  // ---- packages
  // One package of game subapp, from the table, the game's folder or (copied
  // first) the shipped data; none when the name is refused or nothing loads.
  AssetBundlePtr LoadAssetBundle(const std::string& assetbundlename, const std::string& subapp);
  // The manager's own entry: game "mainapp" here; the sub-game's own game in
  // AssetBundleSubGameManager.
  virtual AssetBundlePtr LoadAssetBundle(const std::string& assetBundleName);
  // The package after all its dependencies, each from the sub-game's manager
  // first, then the container's.
  AssetBundlePtr LoadAssetBundleAndDependencies(const std::string& assetbundlename, bool isLogError);

  // ---- assets; none on failure, never throw
  std::shared_ptr<Engine::Object> LoadAsset(const Engine::TypeInfo& type, const std::string& asset);
  template <class U>
  std::shared_ptr<U> LoadAsset(const std::string& asset);
  std::shared_ptr<Engine::AssetBundleRequest> LoadAssetAsync(const Engine::TypeInfo& type, const std::string& asset);
  template <class U>
  std::shared_ptr<Engine::AssetBundleRequest> LoadAssetAsync(const std::string& asset) {
    return LoadAssetAsync(U::StaticType(), asset);
  }
  // The path is used as given; starts a background fetch when no package loads.
  std::shared_ptr<Engine::Object> TryLoadAsset(const Engine::TypeInfo& type, const std::string& asset);
  template <class U>
  std::shared_ptr<U> TryLoadAsset(const std::string& asset) {
    return std::dynamic_pointer_cast<U>(TryLoadAsset(U::StaticType(), asset));
  }

  // ---- queries
  bool HasAsset(const std::string& asset) const;
  // The container lists mainAsset and the sub-game does not list asset.
  static bool ShouldFallbackFromMain(const std::string& mainAsset, const std::string& asset);
  // Whether the package file lies in this manager's own game folder.
  bool IsExist(const std::string& assetbundlename) const;
  bool IsAssetExist(const std::string& asset) const;
  bool IsSceneExist(const std::string& scene_name) const;
  std::optional<std::vector<std::string>> FindAllAssetNames(const std::string& assetbundlename);
  std::optional<std::vector<std::string>> FindAllAssetBundleNameByAsset(const std::string& asset) const;
  std::optional<std::string> FindAssetBundleNameByScene(const std::string& scene_name) const;
  std::optional<std::vector<std::string>> FindAllAssetBundleFilesNameByPackage(const std::string& package_name) const;

  // ---- scenes
  bool CheckIsSceneReady(const std::string& sceneName);
  // The engine's scene load of a scene in a package of this manager; none when not ready or not found.
  Engine::AsyncOperationPtr LoadSceneAsync(const std::string& scene_name, Engine::LoadSceneMode mode);

 protected:
  AssetBundleBaseGameManager() = default;

  // "AssetBundleManager" or "AssetBundleSubGameManager".
  static std::string ClassName();
  // The table, created on first use.
  static AssetBundleTable& Table();
  // Not ready, no error, every routine of the component stopped.
  void ResetLaunch();
  void StartPreprocess(bool isSkipAssetBundle);

 private:
  // The asset from the first of the packages that loads (with its
  // dependencies) and holds it; anyLoaded tells whether some package loaded.
  std::shared_ptr<Engine::Object> LoadFromPackages(const std::vector<std::string>& names, const std::string& asset,
                                                   const Engine::TypeInfo& type, bool& anyLoaded);
};

template <class T>
template <class U>
std::shared_ptr<U> AssetBundleBaseGameManager<T>::LoadAsset(const std::string& asset) {
  return std::dynamic_pointer_cast<U>(LoadAsset(U::StaticType(), asset));
}

template <class T>
std::shared_ptr<Engine::Object> AssetBundleBaseGameManager<T>::TryLoadAsset(const Engine::TypeInfo& type,
                                                                           const std::string& asset) {
  auto names = FindAllAssetBundleNameByAsset(asset);
  if (!names || names->empty()) return nullptr;
  bool anyLoaded = false;
  auto found = LoadFromPackages(*names, asset, type, anyLoaded);
  if (!anyLoaded && StartPreloadGivenAssetBundles) StartPreloadGivenAssetBundles(static_cast<T&>(*this), *names);
  return found;
}
