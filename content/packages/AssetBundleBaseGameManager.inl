#pragma once
// Member definitions of AssetBundleBaseGameManager<T>, included by the one
// file of each manager type that instantiates it (after its StaticType).
#include "content/packages/AssetBundleBaseGameManager.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <set>
#include <system_error>

#include "content/packages/AssetBundleManager.h"
#include "content/packages/AssetBundleSubGameManager.h"
#include "content/paths/Common.h"
#include "content/paths/ContentPath.h"
#include "content/packages/FileCopyBatch.h"
#include "content/paths/FileHelper.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/storage/PlayerPrefs.h"
#include "framework/helpers/QVUtils.h"
#include "framework/core/SettingReader.h"


namespace AssetBundleBaseGameManagerDetail {

namespace fs = std::filesystem;
using Engine::Log;
using Engine::PlayerPrefs;

// Without a settings asset the writable folder is used, as Common does.
inline bool NeedHotFix() {
  SettingAsset* s = SettingReader::ScriptableObject();
  return !s || s->IsNeedHotFix;
}

inline bool Exists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::exists(path, ec);
}

inline bool IsFile(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(path, ec);
}

// Removes path (a file or a folder with its contents) when it lies strictly
// below root; anything else is refused with an error log.
inline void RemoveBelow(const std::string& path, const std::string& root) {
  if (!ContentPath::AllowsWrite("Delete", path, root)) return;
  std::error_code ec;
  if (fs::equivalent(path, root, ec)) {
    Log::Error("Delete refused: " + path + " is the folder itself");
    return;
  }
  fs::remove_all(path, ec);
  if (ec) Log::Error("Delete failed: " + path + ": " + ec.message());
}

inline std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace AssetBundleBaseGameManagerDetail

// Only the two manager files include this one.
using namespace AssetBundleBaseGameManagerDetail;

// ---------------------------------------------------------------- derived values

template <class T>
std::string AssetBundleBaseGameManager<T>::ResRoot() const {
  std::string root;
  if (!ContentPath::JoinFolder(Common::PATH(), ContentPath::ToLower(GamePackName), root)) return {};
  return root + "/";
}

template <class T>
std::string AssetBundleBaseGameManager<T>::IsCacheClearedKey() const {
  return "IsCleared_" + QVUtils::GetThisAppVerName();
}

template <class T>
std::string AssetBundleBaseGameManager<T>::IsCopiedAllInitialFilesKey() const {
  return GamePackName + "_CopyAllInitialFiles_IsFinished";
}

template <class T>
std::string AssetBundleBaseGameManager<T>::CopiedVersionKey() const {
  return "Copied_Version_" + GamePackName;
}

template <class T>
std::string AssetBundleBaseGameManager<T>::ClassName() {
  return T::StaticType().name;
}

template <class T>
typename AssetBundleBaseGameManager<T>::AssetBundleTable& AssetBundleBaseGameManager<T>::Table() {
  if (!assetbundleDic) assetbundleDic = std::make_unique<AssetBundleTable>();
  return *assetbundleDic;
}

// ---------------------------------------------------------------- launch

template <class T>
void AssetBundleBaseGameManager<T>::ResetLaunch() {
  IsReady = false;
  ErrorCode = emErrorCode::None;
  this->StopAllCoroutines();
}

template <class T>
void AssetBundleBaseGameManager<T>::StartPreprocess(bool isSkipAssetBundle) {
  this->StartCoroutine(Preprocess(isSkipAssetBundle));
}

template <class T>
Engine::Routine AssetBundleBaseGameManager<T>::Preprocess(bool isSkipAssetBundle) {
  const std::string game = GamePackName;
  const std::string root = ResRoot();
  if (!root.empty()) FileHelper::ConfirmDirectory(root);

  bool copy = false;
  std::shared_ptr<::ResourcesManifest> current;
  const std::string manifestPath = Common::GetFileFullName(Common::RESOURCES_MANIFEST_FILE_NAME, game);
  if (!IsFile(manifestPath)) {
    copy = true;
  } else {
    const std::string cachePath = Common::GetCacheFileFullName(Common::RESOURCES_MANIFEST_FILE_NAME, game);
    co_await Common::StartCopyFile(Common::GetInitialFileFullName(Common::RESOURCES_MANIFEST_FILE_NAME, game),
                                   cachePath);
    std::shared_ptr<::ResourcesManifest> shipped;
    if (IsFile(cachePath)) shipped = Common::LoadResourcesManifestByPath(cachePath);
    if (shipped && shipped->RawData) {
      current = Common::LoadResourcesManifestByPath(manifestPath);
      const uint32_t shippedVersion = shipped->RawData->Version;
      SettingAsset* settings = SettingReader::ScriptableObject();
      if (!current || !current->RawData) {
        Log::Info(Log::Quote(game) + "  COPY TRUE: ResourcesManifest Null");
        current.reset();
        copy = true;
      } else if (current->RawData->Version < shippedVersion) {
        Log::Info(Log::Quote(game) + "  COPY TRUE: Current Version smaller than Resource Version :" +
                  Engine::Format::UInt(current->RawData->Version) + "  <  " + Engine::Format::UInt(shippedVersion));
        copy = true;
      } else if (current->RawData->Version == shippedVersion &&
                 PlayerPrefs::GetInt(IsCopiedAllInitialFilesKey(), 1) == 0) {
        Log::Info(Log::Quote(game) + "  COPY TRUE: Current Version == Resource Version :" +
                  Engine::Format::UInt(current->RawData->Version) + "  ==  " + Engine::Format::UInt(shippedVersion) +
                  "     " + IsCopiedAllInitialFilesKey() + ":0");
        copy = true;
      } else if (settings && settings->isSingleGameApp &&
                 QVUtils::GetThisAppVerName() != PlayerPrefs::GetString(CopiedVersionKey(), "")) {
        Log::Info(Log::Quote(game) + "  do_initial_copy ===> Sub true");
        copy = true;
        settings->IsNeedHotFix = true;
      } else {
        Log::Info(Log::Quote(game) + "  COPY FALSE: the shipped version " + Engine::Format::UInt(shippedVersion) +
                  " is not newer than the data folder's version " + Engine::Format::UInt(current->RawData->Version) +
                  ": the shipped content is not copied");
      }
    }
    if (IsFile(cachePath)) RemoveBelow(cachePath, Common::CACHE_PATH());
  }

  if (copy) {
    co_await CopyAllInitialFiles(current, isSkipAssetBundle);
    // The copy replaced the writable manifest: serve the one just copied.
    current.reset();
  }
  if (!PreprocessFinished(current)) Log::Error(Log::Quote(game) + "  assetbundle manager Launch Fail!");
}

template <class T>
Engine::Routine AssetBundleBaseGameManager<T>::CopyAllInitialFiles(std::shared_ptr<::ResourcesManifest> current,
                                                                   bool isSkipAssetBundle, bool* succeeded) {
  const std::string game = GamePackName;
  const std::string marker = IsCopiedAllInitialFilesKey();
  if (succeeded) *succeeded = false;
  Log::Info(Log::Quote(game) + "  Start => CopyAllInitialFiles");
  PlayerPrefs::SetInt(marker, 0);
  PlayerPrefs::Save();

  // With the shipped data in use the copy would land on itself: nothing to copy.
  if (!NeedHotFix()) {
    PlayerPrefs::SetInt(marker, 1);
    PlayerPrefs::Save();
    if (succeeded) *succeeded = true;
    co_return;
  }

  bool allCopied = true;
  auto copied = [&allCopied](bool ok) { allCopied = allCopied && ok; };
  for (const std::string& name : Common::MAIN_CONFIG_NAME_ARRAY)
    co_await Common::StartCopyInitialFile(name, game, copied);

  // The manifest just copied lists the packages to copy; the one held before
  // the copy only adds the folders of packages to clear away.
  std::shared_ptr<::ResourcesManifest> shipped = Common::LoadResourcesManifest(game);
  if (!shipped || !shipped->RawData) {
    Log::Warning(Log::Quote(game) + "  Can't load ResourcesManifest file!");
    co_return;
  }
  if (isSkipAssetBundle) {
    if (allCopied) {
      PlayerPrefs::SetInt(marker, 1);
      PlayerPrefs::Save();
    }
    if (succeeded) *succeeded = allCopied;
    co_return;
  }

  Log::Info(Log::Quote(game) + "   => CopyAllInitialFiles : copy assetbundle");
  const std::string lowerGame = ContentPath::ToLower(game);
  std::string gameRoot;
  if (!ContentPath::JoinFolder(Common::PATH(), lowerGame, gameRoot)) co_return;
  auto ownPackages = [&lowerGame](const std::shared_ptr<::ResourcesManifest>& m) {
    std::vector<std::string> names;
    if (!m || !m->RawData || !m->RawData->AssetBundles) return names;
    for (const auto& entry : *m->RawData->AssetBundles) {
      if (!entry.second || !entry.second->AssetBundleName) continue;
      const std::string& name = *entry.second->AssetBundleName;
      if (ContentPath::ToLower(name).rfind(lowerGame, 0) == 0) names.push_back(name);
    }
    return names;
  };
  const std::vector<std::string> toCopy = ownPackages(shipped);

  // Clear each package's place once: its own folder below the game folder,
  // or the file itself when it lies in the game folder (which also holds the
  // configuration files just copied).
  std::set<std::string> cleared;
  std::vector<std::string> toClear = ownPackages(current);
  toClear.insert(toClear.end(), toCopy.begin(), toCopy.end());
  for (const std::string& name : toClear) {
    std::string dest;
    if (!ContentPath::Join(gameRoot, name, dest)) continue;  // refused, logged
    const std::string folder = FolderOf(name).empty() ? dest : gameRoot + "/" + FolderOf(name);
    if (!cleared.insert(folder).second || !Exists(folder)) continue;
    Log::Info(Log::Quote(game) + "   Delete directory:" + Log::Quote(folder));
    RemoveBelow(folder, gameRoot);
  }

  SettingAsset* settings = SettingReader::ScriptableObject();
  const bool copyOnLoad = settings && settings->IsRealtimeHotFix;
  // Plain files are copied ahead on workers while the loop below still takes
  // them one a frame; other sources (URLs) go through the copy routine.
  std::vector<FileCopyBatch::Entry> plain;
  std::vector<long> batchIndex(toCopy.size(), -1);
  for (size_t i = 0; !copyOnLoad && i < toCopy.size(); ++i) {
    if (!ContentPath::CheckName(toCopy[i]).empty()) continue;  // refused (and logged) in the loop below
    const std::string from = Common::GetInitialFileFullName(toCopy[i], lowerGame);
    const std::string to = Common::GetFileFullName(toCopy[i], lowerGame);
    if (from.empty() || to.empty() || from == to || from.find("://") != std::string::npos) continue;
    if (!ContentPath::AllowsWrite("FileHelper.CopyStreamingAssetsToFile", to, Common::PATH())) continue;
    batchIndex[i] = static_cast<long>(plain.size());
    plain.push_back({from, to});
  }
  FileCopyBatch batch(std::move(plain));

  for (size_t i = 0; i < toCopy.size(); ++i) {
    const std::string& name = toCopy[i];
    Log::Info(Log::Quote(game) + "    => CopyAllInitialFiles : " + Log::Quote(name));
    std::string dest;
    if (!ContentPath::Join(gameRoot, name, dest)) {
      allCopied = false;
      continue;
    }
    if (copyOnLoad) {
      FileHelper::ConfirmDirectory(FolderOf(dest));
      co_await Engine::NextFrame{};  // copied on first load
    } else if (batchIndex[i] >= 0) {
      const size_t entry = static_cast<size_t>(batchIndex[i]);
      Engine::WaitUntil done([&batch, entry] { return batch.IsDone(entry); });
      co_await done;
      co_await Engine::NextFrame{};
      copied(batch.Succeeded(entry));
    } else {
      co_await Common::StartCopyInitialFile(name, game, copied);
    }
  }

  if (!allCopied) {
    Log::Warning(Log::Quote(game) + "  CopyAllInitialFiles incomplete: the copy runs again at the next start");
    co_return;
  }
  PlayerPrefs::SetInt(marker, 1);
  PlayerPrefs::SetString(CopiedVersionKey(), QVUtils::GetThisAppVerName());
  PlayerPrefs::Save();
  if (succeeded) *succeeded = true;
  Log::Info(Log::Quote(game) + " => CopyAllInitialFiles End");
}

template <class T>
bool AssetBundleBaseGameManager<T>::PreprocessFinished(std::shared_ptr<::ResourcesManifest> current) {
  const std::string lowerGame = ContentPath::ToLower(GamePackName);
  MainManifest = Common::LoadMainManifest(lowerGame);
  if (!MainManifest) {
    Error(emErrorCode::LoadMainManifestFailed, GamePackName + " Can't load MainManifest file!");
    return false;
  }
  ResourcesManifest = current ? current : Common::LoadResourcesManifest(lowerGame);
  if (!ResourcesManifest || !ResourcesManifest->RawData) {
    ResourcesManifest.reset();
    Error(emErrorCode::LoadResourcesManiFestFailed, Log::Quote(GamePackName) + " Can't load ResourcesInfo file!");
    return false;
  }
  ResourcesPackages = Common::LoadResourcesPackages(lowerGame);
  Version = ResourcesManifest->RawData->Version;
  IsReady = ErrorCode == emErrorCode::None;
  Log::Info(Log::Quote(GamePackName) + " AssetbundleSubGameManager launch finish:" + Log::Quote(lowerGame));
  return true;
}

template <class T>
void AssetBundleBaseGameManager<T>::Error(emErrorCode ec, const std::string& message) {
  ErrorCode = ec;
  std::string text = "[AssetBundleError] - " + ToString(ec);
  if (!message.empty()) text += "\n" + message;
  Log::Warning(text);
}

// ---------------------------------------------------------------- packages

template <class T>
typename AssetBundleBaseGameManager<T>::AssetBundlePtr AssetBundleBaseGameManager<T>::LoadAssetBundle(
    const std::string& assetbundlename, const std::string& subapp) {
  if (assetbundlename.empty() || !MainManifest) return nullptr;
  AssetBundleTable& table = Table();
  if (auto it = table.find(assetbundlename); it != table.end()) return it->second;
  const std::string lowerGame = ContentPath::ToLower(subapp);
  if (lowerGame.empty() || ContentPath::ToLower(assetbundlename).find(lowerGame) == std::string::npos) return nullptr;

  std::string baseFolder, path;
  if (!ContentPath::JoinFolder(NeedHotFix() ? Common::PATH() : Common::INITIAL_PATH(), lowerGame, baseFolder) ||
      !ContentPath::Join(baseFolder, assetbundlename, path))
    return nullptr;
  AssetBundlePtr bundle;
  if (IsFile(path)) {
    bundle = Engine::AssetBundle::LoadFromFile(path);
  } else {
    std::string shippedFolder, shipped, writableFolder, writable;
    if (!ContentPath::JoinFolder(Common::INITIAL_PATH(), lowerGame, shippedFolder) ||
        !ContentPath::Join(shippedFolder, assetbundlename, shipped) ||
        !ContentPath::JoinFolder(Common::PATH(), lowerGame, writableFolder) ||
        !ContentPath::Join(writableFolder, assetbundlename, writable))
      return nullptr;
    FileHelper::SyncCopyStreamingAssetsToFile(shipped, writable);
    if (IsFile(writable)) bundle = Engine::AssetBundle::LoadFromFile(writable);
  }
  if (bundle) table[assetbundlename] = bundle;
  return bundle;
}

template <class T>
typename AssetBundleBaseGameManager<T>::AssetBundlePtr AssetBundleBaseGameManager<T>::LoadAssetBundle(
    const std::string& assetBundleName) {
  return LoadAssetBundle(assetBundleName, Common::MAINAPP);
}

namespace AssetBundleBaseGameManagerDetail {

// The sub-game's package first, then the container's.
inline std::shared_ptr<Engine::AssetBundle> LoadFromEitherManager(const std::string& name) {
  if (AssetBundleSubGameManager* sub = AssetBundleSubGameManager::Instance())
    if (auto bundle = sub->LoadAssetBundle(name)) return bundle;
  if (AssetBundleManager* main = AssetBundleManager::Instance()) return main->LoadAssetBundle(name);
  return nullptr;
}

}  // namespace AssetBundleBaseGameManagerDetail

template <class T>
typename AssetBundleBaseGameManager<T>::AssetBundlePtr AssetBundleBaseGameManager<T>::LoadAssetBundleAndDependencies(
    const std::string& assetbundlename, bool isLogError) {
  if (assetbundlename.empty()) {
    Log::Error("assetbundlename is null!");
    return nullptr;
  }
  if (!MainManifest) {
    Log::Error("Main manifest is null!");
    return nullptr;
  }
  // Copied: loading a dependency may launch the other manager.
  const std::shared_ptr<Engine::AssetBundleManifest> manifest = MainManifest;
  for (const std::string& dependency : manifest->GetAllDependencies(assetbundlename)) {
    if (LoadFromEitherManager(dependency)) continue;
    if (isLogError)
      Log::Error(Log::Quote(assetbundlename) + "'s Dependencie AssetBundle can't find. Name is " + Log::Quote(dependency) + "!");
    return nullptr;
  }
  return LoadFromEitherManager(assetbundlename);
}

// ---------------------------------------------------------------- assets

template <class T>
std::shared_ptr<Engine::Object> AssetBundleBaseGameManager<T>::LoadFromPackages(const std::vector<std::string>& names,
                                                                                const std::string& asset,
                                                                                const Engine::TypeInfo& type,
                                                                                bool& anyLoaded) {
  anyLoaded = false;
  for (const std::string& name : names) {
    AssetBundlePtr bundle = LoadAssetBundleAndDependencies(name, true);
    if (!bundle) continue;
    anyLoaded = true;
    if (auto found = bundle->LoadAsset(asset, type)) return found;
  }
  return nullptr;
}

template <class T>
std::shared_ptr<Engine::Object> AssetBundleBaseGameManager<T>::LoadAsset(const Engine::TypeInfo& type,
                                                                         const std::string& asset) {
  if (!IsReady) return nullptr;
  try {
    const std::string path = ContentPath::ToLower(asset);
    auto names = FindAllAssetBundleNameByAsset(path);
    if (!names) return nullptr;
    bool anyLoaded = false;
    return LoadFromPackages(*names, path, type, anyLoaded);
  } catch (const std::exception& e) {
    Log::Error(std::string("AssetBundleSubGameManager.LoadAsset is falid!  ") + e.what() + "\n");
    return nullptr;
  }
}

template <class T>
std::shared_ptr<Engine::AssetBundleRequest> AssetBundleBaseGameManager<T>::LoadAssetAsync(const Engine::TypeInfo& type,
                                                                                          const std::string& asset) {
  if (!IsReady) return nullptr;
  try {
    const std::string path = ContentPath::ToLower(asset);
    auto names = FindAllAssetBundleNameByAsset(path);
    if (!names) return nullptr;
    for (const std::string& name : *names) {
      AssetBundlePtr bundle = LoadAssetBundleAndDependencies(name, true);
      if (bundle && bundle->Contains(path)) return bundle->LoadAssetAsync(path, type);
    }
    return nullptr;
  } catch (const std::exception& e) {
    Log::Error(std::string("AssetBundleSubGameManager.LoadAsset is falid!\n") + e.what());
    return nullptr;
  }
}

// ---------------------------------------------------------------- queries

template <class T>
bool AssetBundleBaseGameManager<T>::HasAsset(const std::string& asset) const {
  if (!IsReady || GamePackName.empty()) return false;
  auto names = FindAllAssetBundleNameByAsset(ContentPath::ToLower(asset));
  if (!names) return false;
  const std::string lowerGame = ContentPath::ToLower(GamePackName);
  for (const std::string& name : *names)
    if (ContentPath::ToLower(name).find(lowerGame) != std::string::npos) return true;
  return false;
}

template <class T>
bool AssetBundleBaseGameManager<T>::ShouldFallbackFromMain(const std::string& mainAsset, const std::string& asset) {
  AssetBundleManager* main = AssetBundleManager::Instance();
  AssetBundleSubGameManager* sub = AssetBundleSubGameManager::Instance();
  return main && main->HasAsset(mainAsset) && !(sub && sub->HasAsset(asset));
}

template <class T>
bool AssetBundleBaseGameManager<T>::IsExist(const std::string& assetbundlename) const {
  if (!IsReady || assetbundlename.empty()) return false;
  return IsFile(Common::GetFileFullName(assetbundlename, GamePackName));
}

template <class T>
bool AssetBundleBaseGameManager<T>::IsAssetExist(const std::string& asset) const {
  if (!IsReady) return false;
  auto names = FindAllAssetBundleNameByAsset(asset);
  if (!names) return false;
  for (const std::string& name : *names)
    if (IsExist(name)) return true;
  return false;
}

template <class T>
bool AssetBundleBaseGameManager<T>::IsSceneExist(const std::string& scene_name) const {
  auto name = FindAssetBundleNameByScene(scene_name);
  return name && !name->empty();
}

template <class T>
std::optional<std::vector<std::string>> AssetBundleBaseGameManager<T>::FindAllAssetNames(
    const std::string& assetbundlename) {
  AssetBundlePtr bundle = LoadAssetBundle(assetbundlename);
  if (!bundle) return std::nullopt;
  return bundle->GetAllAssetNames();
}

template <class T>
std::optional<std::vector<std::string>> AssetBundleBaseGameManager<T>::FindAllAssetBundleNameByAsset(
    const std::string& asset) const {
  if (!IsReady) {
    Log::Error(this->gameObject()->GetName() + " not ready, can not load " + asset);
    return std::nullopt;
  }
  if (!ResourcesManifest) {
    Log::Error("ResourceManifest is null, can not load " + asset);
    return std::nullopt;
  }
  return ResourcesManifest->GetAllAssetBundleName(asset);
}

template <class T>
std::optional<std::string> AssetBundleBaseGameManager<T>::FindAssetBundleNameByScene(
    const std::string& scene_name) const {
  if (!IsReady) {
    Log::Error(ClassName() + " is not ready");
    return std::nullopt;
  }
  if (!ResourcesManifest) {
    Log::Error(ClassName() + " ResourcesManifest is null");
    return std::nullopt;
  }
  return ResourcesManifest->GetAssetBundleNameBySceneLevelName(scene_name);
}

template <class T>
std::optional<std::vector<std::string>> AssetBundleBaseGameManager<T>::FindAllAssetBundleFilesNameByPackage(
    const std::string& package_name) const {
  if (!IsReady || !ResourcesPackages) return std::nullopt;
  auto package = ResourcesPackages->Find(package_name);
  if (!package || !package->AssetList) return std::nullopt;
  std::vector<std::string> result;
  for (const std::string& asset : *package->AssetList) {
    auto names = FindAllAssetBundleNameByAsset(asset);
    if (!names || names->empty() || names->front().empty()) continue;
    if (std::find(result.begin(), result.end(), names->front()) == result.end()) result.push_back(names->front());
  }
  if (result.empty()) return std::nullopt;
  return result;
}

// ---------------------------------------------------------------- scenes

template <class T>
bool AssetBundleBaseGameManager<T>::CheckIsSceneReady(const std::string& sceneName) {
  auto name = FindAssetBundleNameByScene(sceneName);
  if (!name || name->empty()) return false;
  if (LoadAssetBundleAndDependencies(*name, false)) return true;
  Log::Warning("AssetBundleManager.LoadScene() - Can't Load AssetBundle(" + Log::Quote(*name) + ")");
  return false;
}

template <class T>
Engine::AsyncOperationPtr AssetBundleBaseGameManager<T>::LoadSceneAsync(const std::string& scene_name,
                                                                         Engine::LoadSceneMode mode) {
  if (!IsReady) return nullptr;
  try {
    auto name = FindAssetBundleNameByScene(scene_name);
    if (!name || name->empty()) return nullptr;
    if (LoadAssetBundleAndDependencies(*name, true)) return Engine::SceneManager::LoadSceneAsync(scene_name, mode);
    Log::Warning("AssetBundleManager.LoadScene() - Can't Load AssetBundle(" + Log::Quote(*name) + ")");
    return nullptr;
  } catch (const std::exception& e) {
    Log::Error(std::string("AssetBundleManager.LoadAsset is falid!\n") + e.what());
    return nullptr;
  }
}
