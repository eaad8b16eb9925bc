/*
 * Lets scripts inspect an asset bundle and load from it, at once or through a request. Typed loads
 * receive a TypeInfo pointer that is null for an unknown type, and each of them tests it before
 * dereferencing.
 */
#include "engine/assets/AssetBundle.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"

namespace Engine::Lua {

// Types are a registered type's name or an exported class; an unknown one loads nothing.
void BindAssetBundleLua(LuaEnv& env) {
  ClassBinder<AssetBundleRequest>(env, "Engine.AssetBundleRequest")
      .Base<AsyncOperation>()
      .Property("asset", [](const AssetBundleRequest& r) { return r.asset(); });

  using Bundle = AssetBundle;
  ClassBinder<Bundle>(env, "Engine.AssetBundle")
      .Property("isStreamedSceneAssetBundle", &Bundle::isStreamedSceneAssetBundle)
      .Property("isUnloaded", &Bundle::isUnloaded)
      .Method("GetAllAssetNames", &Bundle::GetAllAssetNames)
      .Method("GetAllScenePaths", &Bundle::GetAllScenePaths)
      .Method("Contains", &Bundle::Contains)
      .Method("LoadAsset", [](Bundle& b, const std::string& name) { return b.LoadAsset(name); })
      .Method("LoadAsset",
              [](Bundle& b, const std::string& name, const TypeInfo* type) -> std::shared_ptr<Object> {
                // A null type gives nil and does not fall back to the untyped LoadAsset above.
                return type ? b.LoadAsset(name, *type) : nullptr;
              })
      .Method("LoadAssetAsync",
              [](Bundle& b, const std::string& name, const TypeInfo* type) -> std::shared_ptr<AssetBundleRequest> {
                // An unknown type gives nil, not a finished request, so scripts must check before
                // reading isDone.
                return type ? b.LoadAssetAsync(name, *type) : nullptr;
              })
      .Method("LoadAllAssets", [](Bundle& b, const TypeInfo* type) {
        // An empty list lets a script loop over the result without a nil check.
        return type ? b.LoadAllAssets(*type) : std::vector<std::shared_ptr<Object>>();
      });
}

}  // namespace Engine::Lua
