/*
 * Answers package, asset and scene queries from two linked objects: the raw record as read from
 * the file, and the lookups that Build derives from it. Load and LoadContent both end in FromRaw,
 * which builds the lookups once. Package queries and FindScene read RawData, while the asset and
 * scene path queries read Data. A later change to RawData therefore does not reach Data until
 * Build is run again and its result stored.
 */
#include "content/paths/ResourcesManifest.h"

#include "engine/core/Log.h"

using Engine::Log;

// A null raw record gives a null manifest, so a failed read reaches the callers of Load and
// LoadContent as null.
std::shared_ptr<ResourcesManifest> ResourcesManifest::FromRaw(std::shared_ptr<ResourcesManifestRawData> raw) {
  if (!raw) return nullptr;
  auto manifest = std::make_shared<ResourcesManifest>();
  // Build has to run before the move on the next line, which leaves raw null.
  manifest->Data = raw->Build();
  manifest->RawData = std::move(raw);
  return manifest;
}

std::shared_ptr<ResourcesManifest> ResourcesManifest::Load(const std::string& fileName) {
  return FromRaw(ResourcesManifestRawData::Load(fileName));
}

std::shared_ptr<ResourcesManifest> ResourcesManifest::LoadContent(const std::string& content) {
  return FromRaw(ResourcesManifestRawData::LoadContent(content));
}

// Only the raw record is written. Data is left out because Build can derive it again from RawData.
bool ResourcesManifest::Save(const std::string& filePath) const {
  if (!RawData) {
    Log::Error("ResourcesManifest.Save: no data to write to " + filePath);
    return false;
  }
  return RawData->Save(filePath);
}

std::shared_ptr<ResourcesManifest::AssetBundle> ResourcesManifest::Find(const std::string& assetbundlename) const {
  if (!RawData || !RawData->AssetBundles) return nullptr;
  const std::shared_ptr<AssetBundle>* found = RawData->AssetBundles->Find(assetbundlename);
  return found ? *found : nullptr;
}

// The steps go from missing or empty table to missing name, so the log tells the two cases apart.
bool ResourcesManifest::CheckRawData(const std::string& assetbundleName) const {
  if (!RawData || !RawData->AssetBundles || RawData->AssetBundles->empty()) {
    Log::Error("ResourcesManifest RawData is Empty");
    return false;
  }
  if (assetbundleName.empty() || RawData->AssetBundles->Contains(assetbundleName)) return true;
  Log::Error("ResourcesManifest RawData not contains: " + Log::Quote(assetbundleName));
  return false;
}

// An empty name passes CheckRawData when the table has entries, so it then gives null without a
// log unless a package is stored under the empty name.
std::shared_ptr<ResourcesManifest::AssetBundle> ResourcesManifest::GetAssetBundleInfo(
    const std::string& assetbundleName) const {
  return CheckRawData(assetbundleName) ? Find(assetbundleName) : nullptr;
}

// A result of 0 means either an unknown package, which is logged, or a stored size of 0.
int64_t ResourcesManifest::GetAssetBundleSize(const std::string& assetbundleName) const {
  std::shared_ptr<AssetBundle> bundle = GetAssetBundleInfo(assetbundleName);
  return bundle ? bundle->Size : 0;
}

uint32_t ResourcesManifest::GetAssetBundleCrc(const std::string& assetbundleName) const {
  std::shared_ptr<AssetBundle> bundle = GetAssetBundleInfo(assetbundleName);
  return bundle ? bundle->Crc : 0;
}

// Uses Find directly, so an unknown name gives 0 without the error that the size and crc queries
// log.
int64_t ResourcesManifest::GetAssetBundleCompressSize(const std::string& assetbunlename) const {
  std::shared_ptr<AssetBundle> bundle = Find(assetbunlename);
  return bundle ? bundle->CompressSize : 0;
}

bool ResourcesManifest::IsPermanent(const std::string&) const { return false; }

// Returns a copy of the list. An asset that no package lists is an ordinary result and is not
// logged; only missing lookups are.
std::optional<std::vector<std::string>> ResourcesManifest::GetAllAssetBundleName(const std::string& asset) const {
  if (!Data) {
    Log::Error("ResourceManifest AssetTable is null, can not load:" + asset);
    return std::nullopt;
  }
  auto it = Data->AssetTable.find(asset);
  if (it == Data->AssetTable.end()) return std::nullopt;
  return it->second;
}

// Takes the scene's path, not its level name. Unlike the asset query, a path that is not listed is
// logged.
std::optional<std::string> ResourcesManifest::GetAssetBundleNameByScene(const std::string& scene_path) const {
  if (!Data) {
    Log::Error("Data.SceneTable == null");
    return std::nullopt;
  }
  auto it = Data->SceneTable.find(scene_path);
  if (it == Data->SceneTable.end()) {
    Log::Error("Data.SceneTable.ContainsKey false:" + Log::Quote(scene_path));
    return std::nullopt;
  }
  return it->second;
}

// Each test relies on the ones before it, so the order must stay. A found scene returns from
// inside the chain, which means the log below is reached only with problem set.
std::shared_ptr<ResourcesManifest::Scene> ResourcesManifest::FindScene(const std::string& scene_name) const {
  const char* problem = nullptr;
  std::string detail;
  if (!RawData) problem = "RawData is null";
  else if (!RawData->Scenes) problem = "RawData.Scenes is null";
  else if (RawData->Scenes->empty()) problem = "RawData.Scenes.Count == 0";
  else if (const std::shared_ptr<Scene>* scene = RawData->Scenes->Find(scene_name)) return *scene;
  else {
    problem = "RawData.Scenes.ContainsKey false:";
    detail = scene_name;
  }
  Log::Error(problem + detail);
  return nullptr;
}

// Resolves in two steps: the level name finds the Scene record in RawData, then its ScenePath
// finds the package in Data. A record without a ScenePath is looked up as the empty path.
std::optional<std::string> ResourcesManifest::GetAssetBundleNameBySceneLevelName(const std::string& scene_name) const {
  std::shared_ptr<Scene> scene = FindScene(scene_name);
  if (!scene) return std::nullopt;
  return GetAssetBundleNameByScene(scene->ScenePath.value_or(""));
}

std::vector<std::string> ResourcesManifest::GetSameLoadOrderAssetBundles(int32_t loadOrder, bool isGeneral) const {
  std::vector<std::string> names;
  // Besides logging, this guards the loop, which dereferences both RawData and AssetBundles.
  if (!CheckRawData("")) return names;
  for (const auto& [name, bundle] : *RawData->AssetBundles) {
    if (!bundle) continue;
    // The conditional binds last, so loadOrder counts only when isGeneral is false. With loadOrder
    // 3, an embedded package of LoadOrder 3 is left out; with isGeneral true it is listed whatever
    // its LoadOrder.
    const bool wanted = isGeneral ? bundle->IsEmbeded : !bundle->IsEmbeded && bundle->LoadOrder == loadOrder;
    if (wanted) names.push_back(name);
  }
  return names;
}
