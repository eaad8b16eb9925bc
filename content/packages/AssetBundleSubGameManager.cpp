/*
 * Switches the base manager from one sub-game to the next: a launch stores the lower-case game
 * name, empties the package table and starts preprocessing, and Relaunch decides whether a launch
 * is needed.
 */
#include "content/packages/AssetBundleSubGameManager.h"

#include "content/packages/AssetBundleBaseGameManager.inl"

#include "content/paths/ContentPath.h"

const Engine::TypeInfo& AssetBundleSubGameManager::StaticType() {
  static const auto& t = Engine::TypeBuilder<AssetBundleSubGameManager>(
                             "AssetBundleSubGameManager", "AssetBundleBrowser.AssetBundlePacker.AssetBundleSubGameManager")
                             .Done();
  return t;
}

void AssetBundleSubGameManager::Launch(const std::string& gamePackName, bool isSkipAssetBundle) {
  GamePackName = ContentPath::ToLower(gamePackName);
  AssetBundleTable& table = Table();
  // Only the packages go: what was loaded from them stays alive.
  for (auto& [name, bundle] : table)
    if (bundle) bundle->Unload(false);
  // Clearing alone would just drop the table's shares, and packages held elsewhere would stay
  // loaded; hence the unloading first.
  table.clear();
  ResetLaunch();
  StartPreprocess(isSkipAssetBundle);
}

bool AssetBundleSubGameManager::Relaunch(const std::string& gamePackName, bool isSkipAssetBundle) {
  if (!IsReady) {
    Launch(gamePackName, false);
    return true;
  }
  if (GamePackName != gamePackName && !IsFailed()) {
    Launch(gamePackName, isSkipAssetBundle);
    return true;
  }
  return false;
}

AssetBundleSubGameManager::AssetBundlePtr AssetBundleSubGameManager::LoadAssetBundle(
    const std::string& assetbundlename) {
  if (GamePackName.empty()) return nullptr;
  return LoadAssetBundle(assetbundlename, ContentPath::ToLower(GamePackName));
}

// The base template's members from the .inl are compiled here for this manager; the header's
// extern declaration relies on it.
template class AssetBundleBaseGameManager<AssetBundleSubGameManager>;
