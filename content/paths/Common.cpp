/*
 * Builds the paths of a game's content files and loads or copies the files found there. Path
 * building runs through one private helper that joins root, lower-cased game name and file name,
 * and the by-name loaders resolve a path first and then hand it to their by-path twin. The
 * settings asset decides whether installed or shipped content is read, so the same call can name
 * different files under different settings.
 */
#include "content/paths/Common.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "content/paths/ContentPath.h"
#include "content/paths/Platform.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetBundleManifest.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "framework/core/SettingReader.h"

std::string Common::PATH() { return Platform::PERSISTENT_DATA_PATH() + "/" + ROOT_FOLDER_NAME; }
std::string Common::INITIAL_PATH() { return Platform::STREAMING_ASSETS_PATH() + "/" + ROOT_FOLDER_NAME; }
std::string Common::CACHE_PATH() { return PATH() + "/Cache"; }

// Joins in two steps so the folder and the file name are each checked by ContentPath. With root
// "data", game "Poker" and file "a.cfg" the result is "data/poker/a.cfg"; a refusal at either step
// gives an empty string.
std::string Common::GameFile(const std::string& root, const std::string& file, const std::string& gamename) {
  std::string folder, full;
  if (!ContentPath::JoinFolder(root, ContentPath::ToLower(gamename), folder)) return {};
  if (!ContentPath::Join(folder, file, full)) return {};
  return full;
}

std::string Common::GetFileFullName(const std::string& file, const std::string& gamename) {
  SettingAsset* settings = SettingReader::ScriptableObject();
  // Without a settings asset the flag comes from a default-built SettingAsset, so the fallback
  // follows that class's initialiser.
  const bool hotFix = settings ? settings->IsNeedHotFix : SettingAsset().IsNeedHotFix;
  return GameFile(hotFix ? PATH() : INITIAL_PATH(), file, gamename);
}

std::string Common::GetInitialFileFullName(const std::string& file, const std::string& gamename) {
  return GameFile(INITIAL_PATH(), file, gamename);
}

std::string Common::GetCacheFileFullName(const std::string& file, const std::string& gamename) {
  return GameFile(CACHE_PATH(), file, gamename);
}

std::string Common::CalcAssetBundleDownloadURL(const std::string& url) {
  std::string out = url;
  // Both "res" and "res/" give "res/AssetBundle/". An empty url gives "/AssetBundle/".
  if (out.empty() || out.back() != '/') out += '/';
  return out + "AssetBundle/";
}

// Recurses up to the root, then appends names on the way back: "Canvas", then "Canvas/Panel". Null
// gives an empty string.
std::string Common::CalcTransformHierarchyPath(const Engine::Transform* trans) {
  if (!trans) return {};
  const Engine::Transform* parent = trans->parent();
  if (!parent) return trans->GetName();
  return CalcTransformHierarchyPath(parent) + "/" + trans->GetName();
}

std::shared_ptr<Engine::AssetBundleManifest> Common::LoadMainManifest(const std::string& gameName) {
  return LoadMainManifestByPath(GetFileFullName(MAIN_MANIFEST_FILE_NAME, gameName));
}

std::shared_ptr<Engine::AssetBundleManifest> Common::LoadMainManifestByPath(const std::string& full_name) {
  std::string path = full_name;
  std::replace(path.begin(), path.end(), '\\', '/');
  std::error_code ec;
  // The error_code overload reports a failed lookup as false instead of throwing, and a directory
  // is refused too.
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) {
    Engine::Log::Error("No file exist: " + path);
    return nullptr;
  }
  std::shared_ptr<Engine::AssetBundle> bundle = Engine::AssetBundle::LoadFromFile(path);
  if (!bundle) return nullptr;
  auto manifest = bundle->LoadAsset<Engine::AssetBundleManifest>("AssetBundleManifest");
  // The manifest object outlives its package.
  bundle->Unload(false);
  return manifest;
}

std::shared_ptr<ResourcesManifest> Common::LoadResourcesManifest(const std::string& gameName) {
  return ResourcesManifest::Load(GetFileFullName(RESOURCES_MANIFEST_FILE_NAME, gameName));
}

std::shared_ptr<ResourcesManifest> Common::LoadResourcesManifestByPath(const std::string& full_name) {
  return ResourcesManifest::Load(full_name);
}

std::shared_ptr<ResourcesPackages> Common::LoadResourcesPackages(const std::string& gameName) {
  return LoadResourcesPackagesByPath(GetFileFullName(RESOURCES_PACKAGE_FILE_NAME, gameName));
}

std::shared_ptr<ResourcesPackages> Common::LoadResourcesPackagesByPath(const std::string& full_name) {
  auto packages = std::make_shared<ResourcesPackages>();
  // The table is returned whatever Load makes of the file, so callers needn't test for null.
  packages->Load(full_name);
  return packages;
}

// Parameters are taken by value because the coroutine can outlive the caller's strings; references
// could dangle after the first suspension.
Engine::Routine Common::StartCopyFile(std::string str, std::string dest, FileHelper::OnCopied onFinished) {
  co_await FileHelper::CopyStreamingAssetsToFile(std::move(str), std::move(dest), std::move(onFinished));
}

Engine::Routine Common::StartCopyInitialFile(std::string local_name, std::string gameName,
                                             FileHelper::OnCopied onFinished) {
  const std::string game = ContentPath::ToLower(gameName);
  const std::string from = GetInitialFileFullName(local_name, game);
  const std::string to = GetFileFullName(local_name, game);
  // This test must precede the equality test below: two refused names are both empty, would
  // compare equal and would be reported as a success.
  if (from.empty() || to.empty()) {
    // The refused name was logged by the path rule.
    co_await Engine::NextFrame{};
    // Called after a frame's wait, so this early exit also answers asynchronously.
    if (onFinished) onFinished(false);
    co_return;
  }
  if (from == to) {
    // Without IsNeedHotFix both rules name the shipped file: it is already in place.
    co_await Engine::NextFrame{};
    if (onFinished) onFinished(true);
    co_return;
  }
  // The callback is moved only here, after both early exits have returned, so it is still intact
  // when they call it.
  co_await FileHelper::CopyStreamingAssetsToFile(from, to, std::move(onFinished));
}
