#pragma once
// Finds and caches one settings-like asset from the built-in resources,
// preferring the sub-game's own asset over the container's.
#include <memory>
#include <string>

#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/core/PerRun.h"

template <class READER_T, class ASSET_T>
class IScriptableObjectReader {
 public:
  virtual ~IScriptableObjectReader() = default;

  // The cached asset, loaded on first use; none when neither asset exists.
  static ASSET_T* ScriptableObject() {
    ASSET_T* asset = Find();
    IScriptableObjectReader& reader = s_reader;
    if (!asset)
      Engine::Log::Error("Resources 资源目录中无法找到 配置文件 -> " + reader.ScriptableObjectAssetNameInResources());
    return asset;
  }
  // The same without the missing-asset line, for a caller that only looks ahead.
  static ASSET_T* Find() {
    IScriptableObjectReader& reader = s_reader;
    if (!s_asset) s_asset = Engine::Resources::Load<ASSET_T>(reader.SubGameScriptableObjectAssetNameInResources());
    if (!s_asset) s_asset = Engine::Resources::Load<ASSET_T>(reader.ScriptableObjectAssetNameInResources());
    return s_asset.get();
  }

  static inline READER_T s_reader{};
  static inline Engine::PerRun<std::shared_ptr<ASSET_T>> s_asset;

 protected:
  virtual std::string ScriptableObjectAssetNameInResources() = 0;
  virtual std::string SubGameScriptableObjectAssetNameInResources() = 0;
};
