#pragma once
// Paths of content packages in the writable content folder, by package and app
// name. Nothing in the system calls it; it is kept for scripts and tools.
#include <optional>
#include <string>
#include <vector>

namespace TAVRO {

class GameResourceManager {
 public:
  // The writable data folder + "/AssetBundle/", fixed at first use.
  static const std::string& RES_ROOT();

  // RES_ROOT + appName + "/" + assetBundleName; "" (logged) when a name would
  // lead outside the content folder.
  static std::string GetAssetBundlePath(const std::string& assetBundleName, const std::string& appName);
  // Whether the file GetAssetBundlePath(assetBundleName, "") exists.
  static bool CheckAssetBundleIsReady(const std::string& assetBundleName);
  static bool LoadScene(const std::string& sceneName);
  static bool CheckIsSceneReady(const std::string& sceneName);
  // None: scenes are not tracked by package here.
  static std::optional<std::vector<std::string>> GetSceneAssetBundles(const std::string& sceneName);
};

}  // namespace TAVRO
