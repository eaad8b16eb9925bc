#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Hash128.h"
#include "engine/core/Asset.h"

namespace Engine {

// The engine manifest of a game's packages: their hashes and dependencies, in the
// order the file lists them (docs/formats.md, "Engine manifest"). It is the asset
// "AssetBundleManifest" of the package file named "AssetBundle".
class AssetBundleManifest final : public Asset {
  ARBO_TYPE(AssetBundleManifest, Asset)
 public:
  AssetBundleManifest() = default;

  // None with an error log naming source when the bytes are not a manifest.
  static std::shared_ptr<AssetBundleManifest> Parse(const std::vector<uint8_t>& bytes, const std::string& source);

  std::vector<std::string> GetAllAssetBundles() const;
  // Empty for a package the manifest does not list.
  std::vector<std::string> GetDirectDependencies(const std::string& assetBundleName) const;
  std::vector<std::string> GetAllDependencies(const std::string& assetBundleName) const;
  // The all-zero hash for a package the manifest does not list.
  Hash128 GetAssetBundleHash(const std::string& assetBundleName) const;

 private:
  struct Package {
    std::string name;
    Hash128 hash;
    std::vector<std::string> dependencies;
    std::vector<std::string> allDependencies;
  };
  const Package* Find(const std::string& name) const;

  std::vector<Package> mPackages;
  std::map<std::string, size_t, std::less<>> mIndex;
};

}  // namespace Engine
