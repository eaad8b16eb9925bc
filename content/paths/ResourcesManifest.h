#pragma once
// The loaded "ResourcesManifest.cfg" of a game folder: its raw record and the
// lookups built from it, with the package and scene queries of the managers.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/paths/ResourcesManifestRawData.h"

class ResourcesManifest {
 public:
  using AssetBundle = ResourcesManifestRawData::AssetBundle;
  using Scene = ResourcesManifestRawData::Scene;

  std::shared_ptr<ResourcesManifestRawData> RawData = std::make_shared<ResourcesManifestRawData>();
  std::shared_ptr<ResourcesManifestData> Data = std::make_shared<ResourcesManifestData>();

  // None when the file is missing or unreadable.
  static std::shared_ptr<ResourcesManifest> Load(const std::string& fileName);
  // The same from JSON text.
  static std::shared_ptr<ResourcesManifest> LoadContent(const std::string& content);
  bool Save(const std::string& filePath) const;

  // The package record; none without a log.
  std::shared_ptr<AssetBundle> Find(const std::string& assetbundlename) const;
  // An empty name checks only that the table has entries. Logs when false.
  bool CheckRawData(const std::string& assetbundleName) const;
  std::shared_ptr<AssetBundle> GetAssetBundleInfo(const std::string& assetbundleName) const;
  int64_t GetAssetBundleSize(const std::string& assetbundleName) const;
  uint32_t GetAssetBundleCrc(const std::string& assetbundleName) const;
  int64_t GetAssetBundleCompressSize(const std::string& assetbunlename) const;
  bool IsPermanent(const std::string& assetbundlename) const;
  // The packages that list the asset, in file order; none when it is not listed.
  std::optional<std::vector<std::string>> GetAllAssetBundleName(const std::string& asset) const;
  std::optional<std::string> GetAssetBundleNameByScene(const std::string& scene_path) const;
  std::shared_ptr<Scene> FindScene(const std::string& scene_name) const;
  std::optional<std::string> GetAssetBundleNameBySceneLevelName(const std::string& scene_name) const;
  // Packages of one preload group, in file order. Not general: the packages
  // that are not embedded and whose LoadOrder is loadOrder. General: every
  // embedded package, once each.
  std::vector<std::string> GetSameLoadOrderAssetBundles(int32_t loadOrder, bool isGeneral) const;

 private:
  static std::shared_ptr<ResourcesManifest> FromRaw(std::shared_ptr<ResourcesManifestRawData> raw);
};
