/*
 * Starts the main game's content launch on wake and again on request. Launch sets the game name,
 * resets the launch state and wipes stale caches before preprocessing begins, so that the wipe
 * cannot delete files preprocessing is working with.
 */
#include "content/packages/AssetBundleManager.h"

#include "content/packages/AssetBundleBaseGameManager.inl"

#include <filesystem>
#include <system_error>

#include "content/paths/Common.h"
#include "content/paths/ContentPath.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/storage/AppFolders.h"
#include "engine/storage/PlayerPrefs.h"
#include "framework/core/SettingReader.h"

namespace fs = std::filesystem;

const Engine::TypeInfo& AssetBundleManager::StaticType() {
  static const auto& t =
      Engine::TypeBuilder<AssetBundleManager>("AssetBundleManager", "AssetBundleBrowser.AssetBundlePacker.AssetBundleManager")
          .Done();
  return t;
}

void AssetBundleManager::Awake() {
  AssetBundleBaseGameManager<AssetBundleManager>::Awake();
  Launch();
}

void AssetBundleManager::Launch() {
  GamePackName = Common::MAINAPP;
  Table();
  ResetLaunch();
  ClearErrorCache();
  StartPreprocess(false);
}

bool AssetBundleManager::Relaunch() {
  // Neither ready nor failed counts as still running, so a second launch is refused.
  if (!IsReady && !IsFailed()) return false;
  Launch();
  return true;
}

void AssetBundleManager::ClearErrorCache() {
  SettingAsset* settings = SettingReader::ScriptableObject();
  const std::string key = IsCacheClearedKey();
  // The stored value makes later launches return here; a missing settings asset also means no
  // wipe.
  if (!settings || !settings->IsClearCache || Engine::PlayerPrefs::GetInt(key, 0) != 0) return;
  std::error_code ec;
  const std::string root = Common::PATH();
  const bool exists = fs::exists(root, ec);
  Engine::Log::Info("Delete cached assetbundle: " + Engine::Format::Bool(exists));
  if (exists) {
    fs::remove_all(root, ec);
    if (ec) Engine::Log::Error("Delete failed: " + root + ": " + ec.message());
  }
  if (GetGameListFunc) {
    for (const std::string& name : GetGameListFunc()) {
      // A game name from the state file only ever names a folder below the cache folder.
      std::string folder;
      if (!ContentPath::JoinFolder(Engine::AppFolders::temporaryCachePath(), name, folder)) continue;
      if (fs::exists(folder, ec)) fs::remove_all(folder, ec);
    }
  }
  // Stored even if a deletion failed, so the wipe is not repeated under this key.
  Engine::PlayerPrefs::SetInt(key, 1);
  Engine::PlayerPrefs::Save();
}

// Pairs with the header's extern template; without it the base's members would not link.
template class AssetBundleBaseGameManager<AssetBundleManager>;
