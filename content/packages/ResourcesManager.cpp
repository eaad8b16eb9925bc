/*
 * Finds assets by path in content packages and built-in resources, as far as the installed load
 * pattern allows, and reads plain files whole. The public loaders put a folder in front of the
 * name and end in LoadFrom, which blocks and returns null on a miss, or in LoadPromise, which
 * rejects. Main-app paths go to one package manager and other paths to the sub-game's, with the
 * main app as second choice. SetGameFolderName sets the folder that relative loads and this second
 * choice depend on, so it has to run before them.
 */
#include "content/packages/ResourcesManager.h"

#include <exception>
#include <fstream>
#include <iterator>

#include "content/packages/AssetBundleManager.h"
#include "content/packages/AssetBundleSubGameManager.h"
#include "content/packages/AssetBundlePromiseLoads.h"
#include "content/paths/FileHelper.h"
#include "engine/assets/Resources.h"
#include "engine/core/Asset.h"
#include "engine/core/Log.h"

namespace {

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again: "a/a" with "a" to "aa" gives "aa/aa" and ends. An empty search text matches
// at any position and would loop forever, hence the early return.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

bool IsMainAppPath(const std::string& asset, bool isMainApp) {
  return isMainApp || asset.find("Assets/MainApp/") != std::string::npos;
}

// A manager that does not exist yet counts as a miss, so the caller goes on to its next source.
template <class M>
ResourcesManager::ObjectPtr AskLoad(M* manager, const Engine::TypeInfo& type, const std::string& asset) {
  return manager ? manager->LoadAsset(type, asset) : nullptr;
}

// Alive and not yet destroyed: a destroyed object counts as not found.
bool Found(const ResourcesManager::ObjectPtr& object) { return object && !object->IsDestroyRequested(); }

}  // namespace

// Without an installed pattern the answer is StreamingAssets, which enables no source: blocking
// loads return null and LoadPromise rejects.
LoadPatternEnum ResourcesManager::Pattern() {
  return LoadPattern ? LoadPattern->ResourcesLoadPatternEnum() : LoadPatternEnum::StreamingAssets;
}

void ResourcesManager::SetGameFolderName(const std::string& gameName) {
  GAME_FOLDER = gameName;
  SUBGAME_RESOURCES_DIRECTORY = "Assets/Game/" + gameName + "/";
}

// With the game folder "chess", "Assets/Game/chess/ui/a.png" becomes "Assets/MainApp/ui/a.png". A
// path outside the current game's folder comes back unchanged.
std::string ResourcesManager::MainAppPathOf(const std::string& asset) {
  return ReplaceAll(asset, SUBGAME_RESOURCES_DIRECTORY, "Assets/MainApp/");
}

// Packages are asked before built-in resources, and the first live object wins. The type is a
// reference here, so callers holding a pointer check it for null first.
ResourcesManager::ObjectPtr ResourcesManager::LoadFrom(const Engine::TypeInfo& type, const std::string& asset,
                                                       bool isMainApp, bool generic) {
  const LoadPatternEnum pattern = Pattern();
  if (UsesContentPackages(pattern)) {
    if (IsMainAppPath(asset, isMainApp)) {
      if (ObjectPtr found = AskLoad(AssetBundleManager::Instance(), type, asset); Found(found)) return found;
    } else {
      if (ObjectPtr found = AskLoad(AssetBundleSubGameManager::Instance(), type, asset); Found(found)) return found;
    }
    const std::string mainPath = MainAppPathOf(asset);
    // A typed load tries the main app's copy unconditionally; a generic one does so if
    // ShouldFallbackFromMain agrees for this pair of paths.
    if (!generic || AssetBundleManager::ShouldFallbackFromMain(mainPath, asset)) {
      if (ObjectPtr found = AskLoad(AssetBundleManager::Instance(), type, mainPath); Found(found)) {
        Engine::Log::Warning("Subapp res loading from main: " + asset);
        return found;
      }
    }
  }
  if (UsesBuiltInResources(pattern)) return LoadResources(&type, asset);
  return nullptr;
}

ResourcesManager::ObjectPtr ResourcesManager::Load(const Engine::TypeInfo* type, const std::string& asset,
                                                   bool isMainApp) {
  if (!type) return nullptr;
  return LoadFrom(*type, asset, isMainApp, false);
}

ResourcesManager::ObjectPtr ResourcesManager::LoadGeneric(const Engine::TypeInfo& type, const std::string& asset,
                                                          bool isMainApp) {
  return LoadFrom(type, asset, isMainApp, true);
}

ResourcesManager::ObjectPtr ResourcesManager::Load(const std::string& assetName) {
  return LoadGeneric(Engine::Object::StaticType(), assetName, false);
}

ResourcesManager::ObjectPtr ResourcesManager::LoadByRelativePath(const std::string& assetName) {
  return LoadGeneric(Engine::Object::StaticType(), SUBGAME_RESOURCES_DIRECTORY + assetName, false);
}
ResourcesManager::ObjectPtr ResourcesManager::LoadByRelativePath(const Engine::TypeInfo* systemType,
                                                                 const std::string& assetName) {
  return Load(systemType, SUBGAME_RESOURCES_DIRECTORY + assetName, false);
}
ResourcesManager::ObjectPtr ResourcesManager::LoadMainAppResource(const std::string& assetName) {
  return LoadGeneric(Engine::Object::StaticType(), MAINGAME_RESOURCES_DIRECTORY + assetName, true);
}
ResourcesManager::ObjectPtr ResourcesManager::LoadMainAppResource(const Engine::TypeInfo* systemType,
                                                                  const std::string& assetName) {
  return Load(systemType, MAINGAME_RESOURCES_DIRECTORY + assetName, true);
}
// The true flag sends the path to the main app's manager even if it does not contain
// "Assets/MainApp/".
ResourcesManager::ObjectPtr ResourcesManager::LoadContainerResource(const std::string& assetName) {
  return LoadGeneric(Engine::Object::StaticType(), CONTAINER_RESOURCES_DIRECTORY + assetName, true);
}
ResourcesManager::ObjectPtr ResourcesManager::LoadContainerResource(const Engine::TypeInfo* systemType,
                                                                    const std::string& assetName) {
  return Load(systemType, CONTAINER_RESOURCES_DIRECTORY + assetName, true);
}

// A null type or an empty path is rejected before a source is touched. Under All, built-in
// resources are asked first here, whereas LoadFrom asks them last, so an asset present in both can
// come from a different source than in a blocking load.
ResourcesManager::ObjectPromise ResourcesManager::LoadPromise(const Engine::TypeInfo* type, const std::string& asset,
                                                              bool isMainApp, OnClickRetry onClickRetry) {
  if (!type) return ObjectPromise::Rejected("type is NULL: " + asset);
  if (asset.empty()) return ObjectPromise::Rejected("asset path is NullOrEmpty");
  const LoadPatternEnum pattern = Pattern();
  if (UsesBuiltInResources(pattern)) {
    if (ObjectPtr found = LoadResources(type, asset); Found(found)) return ObjectPromise::Resolved(found);
  }
  // No source is left under Original or StreamingAssets: say so instead of staying pending.
  if (!UsesContentPackages(pattern)) return ObjectPromise::Rejected("can NOT load asset under this load pattern: " + asset);
  // The callbacks below use this reference after the function has returned, so the TypeInfo must
  // outlive the promise. A function-local static, such as the one CoroutineExecutor::StaticType
  // returns, does.
  const Engine::TypeInfo& t = *type;
  if (IsMainAppPath(asset, isMainApp)) return AssetBundlePromiseLoads::LoadAssetPromise(AssetBundleManager::Instance(), t, asset, onClickRetry);
  const std::string mainPath = MainAppPathOf(asset);
  return AssetBundlePromiseLoads::LoadAssetPromise(AssetBundleSubGameManager::Instance(), t, asset, onClickRetry)
      .Then(
          [&t, mainPath, onClickRetry](const ObjectPtr& found) -> ObjectPromise {
            // The sub-game's promise can resolve with null or with an object already marked for
            // destruction. Both count as a miss, and the main app's result then stands, including
            // its error; the sub-game has no error of its own to report in this branch.
            if (Found(found)) return ObjectPromise::Resolved(found);
            return AssetBundlePromiseLoads::LoadAssetPromise(AssetBundleManager::Instance(), t, mainPath, onClickRetry);
          },
          // As the blocking form: what the sub-game cannot give comes from the main app;
          // when neither can, the sub-game's error names the path as asked.
          [&t, mainPath, onClickRetry](const std::string& subError) -> ObjectPromise {
            return AssetBundlePromiseLoads::LoadAssetPromise(AssetBundleManager::Instance(), t, mainPath, onClickRetry)
                .Catch([subError](const std::string&) { return ObjectPromise::Rejected(subError); });
          });
}

ResourcesManager::ObjectPromise ResourcesManager::LoadByRelativePathPromise(const Engine::TypeInfo* type,
                                                                            const std::string& assetName,
                                                                            OnClickRetry onClickRetry) {
  return LoadPromise(type, SUBGAME_RESOURCES_DIRECTORY + assetName, false, std::move(onClickRetry));
}
ResourcesManager::ObjectPromise ResourcesManager::LoadByRelativePathPromise(const std::string& assetName,
                                                                            OnClickRetry onClickRetry) {
  return LoadByRelativePathPromise(&Engine::Object::StaticType(), assetName, std::move(onClickRetry));
}
ResourcesManager::ObjectPromise ResourcesManager::LoadMainAppResourcePromise(const Engine::TypeInfo* type,
                                                                             const std::string& assetName) {
  return LoadPromise(type, MAINGAME_RESOURCES_DIRECTORY + assetName, true, nullptr);
}

// Starts the loads one after another without waiting in between, as plain Objects under the
// sub-game folder and without a retry handler, then joins them into one promise.
Engine::Promise<std::vector<ResourcesManager::ObjectPtr>> ResourcesManager::LoadByRelativePathPromiseAll(
    const std::vector<std::string>& paths) {
  std::vector<ObjectPromise> each;
  each.reserve(paths.size());
  for (const std::string& path : paths) each.push_back(LoadByRelativePathPromise(path, nullptr));
  return ObjectPromise::All(each);
}

// The extension is removed before the lookup, so "icon.png" and "icon.prefab" in one folder lead
// to the same path and the requested type has to tell them apart. An empty relative path ends the
// load with null before the engine is asked.
ResourcesManager::ObjectPtr ResourcesManager::LoadResources(const Engine::TypeInfo* type, const std::string& asset) {
  if (!type) return nullptr;
  const std::string path = FileHelper::AbsoluteToRelativePath(RESOURCES_LOCAL_DIRECTORY, FileHelper::GetPathWithoutExtension(asset));
  if (path.empty()) return nullptr;
  return Engine::Resources::Load(path, *type);
}

namespace {
// Shared by the text and byte loaders. A file that cannot be opened gives nullopt without a log,
// while an existing empty file gives an empty value, so callers can tell the two apart.
// Exceptions, such as bad_alloc on a huge file, are logged and turned into nullopt instead of
// reaching the caller.
template <class Out>
std::optional<Out> ReadWhole(const std::string& file_name) {
  if (file_name.empty()) return std::nullopt;
  try {
    std::ifstream in(file_name, std::ios::binary);
    if (!in) return std::nullopt;
    // Stream buffer iterators copy raw bytes, whitespace included, and binary mode leaves line
    // endings as stored. The iterators do not convert to characters or bytes, so the braces select
    // the range constructor, not a list of elements.
    Out out{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
      Engine::Log::Error("Read failed: " + file_name);
      return std::nullopt;
    }
    return out;
  } catch (const std::exception& e) {
    Engine::Log::Error(e.what());
    return std::nullopt;
  }
}
}  // namespace

// The bytes are returned without decoding, so a byte order mark at the start of the file stays in
// the string.
std::optional<std::string> ResourcesManager::LoadTextFile(const std::string& file_name) {
  return ReadWhole<std::string>(file_name);
}

std::optional<std::vector<uint8_t>> ResourcesManager::LoadByteFile(const std::string& file_name) {
  return ReadWhole<std::vector<uint8_t>>(file_name);
}
