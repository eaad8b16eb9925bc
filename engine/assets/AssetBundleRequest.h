#pragma once
#include <memory>

#include "engine/core/AsyncOperation.h"
#include "engine/core/Object.h"

namespace Engine {

class AssetBundle;

// A package load that finishes in a later frame; assetBundle() is none when it failed.
class AssetBundleCreateRequest final : public AsyncOperation {
 public:
  const std::shared_ptr<AssetBundle>& assetBundle() const { return mAssetBundle; }

 private:
  friend class AssetBundle;
  std::shared_ptr<AssetBundle> mAssetBundle;
};

// An asset load from a package that finishes in a later frame; asset() is none when
// the package lacks it, holds it in another type, or was unloaded meanwhile.
class AssetBundleRequest final : public AsyncOperation {
 public:
  const std::shared_ptr<Object>& asset() const { return mAsset; }

 private:
  friend class AssetBundle;
  std::shared_ptr<Object> mAsset;
};

}  // namespace Engine
