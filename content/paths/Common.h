#pragma once
// The content system's static facade: folder roots and file names, the path
// rules of a game folder, the loaders of the content files and the copies out
// of the shipped data. Every game and file name goes through ContentPath, so a
// refused name (logged) gives an empty path and the operation on it fails.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content/paths/FileHelper.h"
#include "content/paths/ResourcesManifest.h"
#include "content/paths/ResourcesPackages.h"
#include "engine/core/PerRun.h"
#include "engine/routine/Routine.h"

namespace Engine {
class AssetBundleManifest;
class GameObject;
class Transform;
}  // namespace Engine

class Common {
 public:
  static inline const std::string ROOT_FOLDER_NAME = "AssetBundle";
  static inline const std::string MAIN_MANIFEST_FILE_NAME = "AssetBundle";
  static inline const std::string RESOURCES_MANIFEST_FILE_NAME = "ResourcesManifest.cfg";
  static inline const std::string RESOURCES_PACKAGE_FILE_NAME = "ResourcesPackage.cfg";
  static inline const std::string MAINAPP = "mainapp";
  // The two files that describe a game folder, in copy order.
  static inline const std::vector<std::string> MAIN_CONFIG_NAME_ARRAY{"AssetBundle", "ResourcesManifest.cfg"};

  // The installed content: the writable data folder + "/AssetBundle".
  static std::string PATH();
  // The shipped content: the shipped read-only data + "/AssetBundle".
  static std::string INITIAL_PATH();
  // Staging of downloads: PATH + "/Cache".
  static std::string CACHE_PATH();

  // (resource server base URL, game name) -> that game's content URL; set by GameManager.
  static inline Engine::PerRun<std::function<std::string(const std::string& url, const std::string& gamename)>>
      GetAssetBundleDownloadURLBySubGameFunc;

  // ---- path rules; the game name is lower-cased. Empty (logged) for a refused name.
  // Under PATH when the settings asset's IsNeedHotFix is set (or there is no
  // settings asset), else under INITIAL_PATH.
  static std::string GetFileFullName(const std::string& file, const std::string& gamename);
  static std::string GetInitialFileFullName(const std::string& file, const std::string& gamename);
  static std::string GetCacheFileFullName(const std::string& file, const std::string& gamename);
  // url with one "/" before "AssetBundle/".
  static std::string CalcAssetBundleDownloadURL(const std::string& url);
  // Names from the root down to the object, joined with "/".
  static std::string CalcTransformHierarchyPath(const Engine::Transform* trans);
  // A copy of the built-in template under parent whose UI texts (inactive ones too)
  // on objects named "@..." take I18N.Get of that whole name; none without a template.
  static Engine::GameObject* InstantiateDump(const std::string& path, Engine::GameObject* parent);

  // ---- loaders
  static std::shared_ptr<Engine::AssetBundleManifest> LoadMainManifest(const std::string& gameName);
  // "\" read as "/"; none with "No file exist: " + path when absent, none
  // without a log of ours when the package does not load.
  static std::shared_ptr<Engine::AssetBundleManifest> LoadMainManifestByPath(const std::string& full_name);
  static std::shared_ptr<ResourcesManifest> LoadResourcesManifest(const std::string& gameName);
  static std::shared_ptr<ResourcesManifest> LoadResourcesManifestByPath(const std::string& full_name);
  // Never none: a missing or bad file gives an empty table.
  static std::shared_ptr<ResourcesPackages> LoadResourcesPackages(const std::string& gameName);
  static std::shared_ptr<ResourcesPackages> LoadResourcesPackagesByPath(const std::string& full_name);

  // ---- routines, started by the caller; onFinished gets whether the file was copied
  static Engine::Routine StartCopyFile(std::string str, std::string dest, FileHelper::OnCopied onFinished = {});
  // From GetInitialFileFullName to GetFileFullName of the file and game.
  static Engine::Routine StartCopyInitialFile(std::string local_name, std::string gameName,
                                              FileHelper::OnCopied onFinished = {});

 private:
  static std::string GameFile(const std::string& root, const std::string& file, const std::string& gamename);
};
