#include "content/packages/GameResourceManager.h"

#include <filesystem>

#include "content/paths/Common.h"
#include "content/paths/ContentPath.h"
#include "content/paths/Platform.h"
#include "engine/core/PerRun.h"

namespace TAVRO {

const std::string& GameResourceManager::RES_ROOT() {
  // Fixed at the first use in a run; the next run may have another data folder.
  static Engine::PerRun<std::string> root;
  if (root.empty()) root = Platform::PERSISTENT_DATA_PATH() + "/" + Common::ROOT_FOLDER_NAME + "/";
  return root;
}

std::string GameResourceManager::GetAssetBundlePath(const std::string& assetBundleName, const std::string& appName) {
  // The names are checked as one relative path; the answer keeps the plain form
  // (an empty app name gives "//").
  std::string checked;
  if (!ContentPath::Join(RES_ROOT(), appName.empty() ? assetBundleName : appName + "/" + assetBundleName, checked))
    return "";
  return RES_ROOT() + appName + "/" + assetBundleName;
}

bool GameResourceManager::CheckAssetBundleIsReady(const std::string& assetBundleName) {
  const std::string path = GetAssetBundlePath(assetBundleName, "");
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

bool GameResourceManager::LoadScene(const std::string&) { return false; }

bool GameResourceManager::CheckIsSceneReady(const std::string&) { return false; }

std::optional<std::vector<std::string>> GameResourceManager::GetSceneAssetBundles(const std::string&) {
  return std::nullopt;
}

}  // namespace TAVRO
