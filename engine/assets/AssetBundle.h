#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetBundleRequest.h"
#include "engine/assets/PackageArchive.h"
#include "engine/core/Asset.h"

namespace Engine {

// A loaded content package (a ZIP, docs/formats.md "Content package"). A package
// stays loaded, and in GetAllLoadedAssetBundles, until Unload or the end of the
// runtime; a second package of the same name is refused meanwhile. While a package
// with scenes is loaded, SceneManager loads those scenes by name.
// Main thread only; the asynchronous forms read and decode on a worker thread and
// hand the result over at the start of a later frame.
class AssetBundle final : public Asset, public std::enable_shared_from_this<AssetBundle> {
  ARBO_TYPE(AssetBundle, Asset)
 public:
  ~AssetBundle() override;

  // None with an error log when the file or bytes are not a content package, or a
  // package of the same name is loaded.
  static std::shared_ptr<AssetBundle> LoadFromFile(const std::string& path);
  static std::shared_ptr<AssetBundle> LoadFromMemory(std::vector<uint8_t> bytes);
  static std::shared_ptr<AssetBundleCreateRequest> LoadFromFileAsync(const std::string& path);
  static std::shared_ptr<AssetBundleCreateRequest> LoadFromMemoryAsync(std::vector<uint8_t> bytes);
  // Loads a package whose archive was opened elsewhere (off the main thread); none
  // with the reason in error (also logged) when one of the same name is loaded.
  static std::shared_ptr<AssetBundle> FromArchive(std::shared_ptr<PackageArchive> archive, std::string& error);
  static std::vector<std::shared_ptr<AssetBundle>> GetAllLoadedAssetBundles();

  const std::string& name() const { return mName; }
  bool isStreamedSceneAssetBundle() const { return !mArchive->scenes().empty(); }
  bool isUnloaded() const { return mUnloaded; }
  // The ZIP and its index (closed after Unload).
  const std::shared_ptr<PackageArchive>& archive() const { return mArchive; }
  // Full asset paths in lower case, sorted.
  std::vector<std::string> GetAllAssetNames() const;
  // The scenes' paths as the package lists them (case kept).
  std::vector<std::string> GetAllScenePaths() const;
  // By full path (any case) or unique file name, as LoadAsset finds assets.
  bool Contains(const std::string& name) const;

  // The asset of that name, when it is of the asked type; none otherwise (and after
  // Unload, with an error log). The same object answers while anyone holds it.
  std::shared_ptr<Object> LoadAsset(const std::string& name, const TypeInfo& type);
  std::shared_ptr<Object> LoadAsset(const std::string& name) { return LoadAsset(name, Object::StaticType()); }
  template <class T>
  std::shared_ptr<T> LoadAsset(const std::string& name) {
    return std::dynamic_pointer_cast<T>(LoadAsset(name, T::StaticType()));
  }
  std::shared_ptr<AssetBundleRequest> LoadAssetAsync(const std::string& name, const TypeInfo& type);
  template <class T>
  std::shared_ptr<AssetBundleRequest> LoadAssetAsync(const std::string& name) {
    return LoadAssetAsync(name, T::StaticType());
  }
  // Every asset of the package of the asked type, in GetAllAssetNames order.
  std::vector<std::shared_ptr<Object>> LoadAllAssets(const TypeInfo& type);

  // Closes the package: loads answer none from now on and another package of the
  // same name may load. With unloadAllLoadedObjects the objects loaded from it are
  // destroyed: every handle to them answers missing (memory stays valid for holders
  // of shared pointers); without it they live on unchanged.
  void Unload(bool unloadAllLoadedObjects);

 private:
  explicit AssetBundle(std::shared_ptr<PackageArchive> archive);
  static std::shared_ptr<AssetBundleCreateRequest> OpenAsync(
      std::function<std::shared_ptr<PackageArchive>(std::string& error)> open, std::string source);
  static std::shared_ptr<AssetBundle> Loaded(std::shared_ptr<PackageArchive> archive, const std::string& error,
                                             const std::string& source);
  std::string SourceOf(const PackageArchive::Entry& entry) const;
  std::shared_ptr<Asset> Decode(const PackageArchive::Entry& entry, std::vector<uint8_t> bytes) const;
  static bool DecodesOffMainThread(const PackageArchive::Entry& entry);
  std::shared_ptr<Object> Keep(const PackageArchive::Entry& entry, std::shared_ptr<Asset> asset, const TypeInfo& type);
  std::shared_ptr<Asset> Held(const PackageArchive::Entry& entry) const;
  void LogUnloaded(const std::string& asset) const;

  const std::shared_ptr<PackageArchive> mArchive;
  std::map<std::string, std::weak_ptr<Asset>, std::less<>> mLoaded;  // by entry path
  bool mUnloaded = false;
};

}  // namespace Engine
