#pragma once
// "ResourcesManifest.cfg": a game folder's content packages with the assets
// and scenes in each, and the lookup tables built from it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "content/paths/JsonRecord.h"

// Lookups built from the raw record after loading.
struct ResourcesManifestData {
  // Asset path -> names of the packages that list it, in file order.
  std::unordered_map<std::string, std::vector<std::string>> AssetTable;
  // Scene path -> the first package that lists it.
  std::unordered_map<std::string, std::string> SceneTable;
};

struct ResourcesManifestRawData {
  struct AssetBundle {
    std::optional<std::string> AssetBundleName;
    // Lower-case full asset paths with extension.
    JsonRecord::List<std::string> Assets = std::vector<std::string>{};
    JsonRecord::List<std::string> Scenes = std::vector<std::string>{};
    int64_t Size = 0;
    int32_t LoadOrder = 255;
    bool IsEmbeded = false;
    int64_t CompressSize = 0;
    bool IsCompress = false;
    uint32_t Crc = 0;

    // "\n" + name + "\nSize:" + Size + "\nCrc:" + Crc in upper-case hexadecimal.
    std::string ToString() const;

    static auto JsonFields() {
      using JsonRecord::Field;
      return std::make_tuple(Field("AssetBundleName", &AssetBundle::AssetBundleName),
                             Field("Assets", &AssetBundle::Assets), Field("Scenes", &AssetBundle::Scenes),
                             Field("Size", &AssetBundle::Size), Field("LoadOrder", &AssetBundle::LoadOrder),
                             Field("IsEmbeded", &AssetBundle::IsEmbeded),
                             Field("CompressSize", &AssetBundle::CompressSize),
                             Field("IsCompress", &AssetBundle::IsCompress), Field("Crc", &AssetBundle::Crc));
    }
  };

  struct Scene {
    std::optional<std::string> SceneLevelName;
    std::optional<std::string> ScenePath;
    std::optional<std::string> SceneConfigPath;

    static auto JsonFields() {
      using JsonRecord::Field;
      return std::make_tuple(Field("SceneLevelName", &Scene::SceneLevelName), Field("ScenePath", &Scene::ScenePath),
                             Field("SceneConfigPath", &Scene::SceneConfigPath));
    }
  };

  uint32_t Version = 0;
  JsonRecord::Table<AssetBundle> AssetBundles = OrderedTable<std::shared_ptr<AssetBundle>>{};
  JsonRecord::Table<Scene> Scenes = OrderedTable<std::shared_ptr<Scene>>{};

  static auto JsonFields() {
    using JsonRecord::Field;
    return std::make_tuple(Field("Version", &ResourcesManifestRawData::Version),
                           Field("AssetBundles", &ResourcesManifestRawData::AssetBundles),
                           Field("Scenes", &ResourcesManifestRawData::Scenes));
  }

  // None when the file is missing or unreadable (SimpleJsonReader).
  static std::shared_ptr<ResourcesManifestRawData> Load(const std::string& file_name);
  // The text with surrounding white space removed, then read.
  static std::shared_ptr<ResourcesManifestRawData> LoadContent(const std::string& content);
  bool Save(const std::string& file_name) const;
  std::shared_ptr<ResourcesManifestData> Build() const;
};
