/*
 * One template adds the same Lua members to the binder of whichever manager type it is given.
 * Fields are bound through member pointers and methods through small lambdas, so the type needs
 * only members with these names and matching calls. The caller makes the binder and gets the same
 * one back by reference, ready for the type's own members to be chained on.
 */
#pragma once
// What the Lua glue of both content managers shares: the single instance, the
// launch state (read-only) and the queries.
#include <string>

#include "engine/lua/ClassBinder.h"

namespace AssetBundleManagerLua {

template <class M>
Engine::Lua::ClassBinder<M>& BindShared(Engine::Lua::ClassBinder<M>& b) {
  // Instance goes through a getter, so a read asks M::Instance() again instead of keeping a
  // pointer from binding time. The lambdas take M itself, which also fits methods that M inherits.
  return b.StaticProperty("Instance", [] { return M::Instance(); })
      .ReadOnlyField("GamePackName", &M::GamePackName)
      .ReadOnlyField("Version", &M::Version)
      .ReadOnlyField("IsReady", &M::IsReady)
      .ReadOnlyField("ErrorCode", &M::ErrorCode)
      .Property("IsFailed", [](const M& m) { return m.IsFailed(); })
      .Method("WaitForLaunch", [](const M& m) { return m.WaitForLaunch(); })
      .Method("HasAsset", [](const M& m, const std::string& asset) { return m.HasAsset(asset); })
      .Method("IsExist", [](const M& m, const std::string& name) { return m.IsExist(name); })
      .Method("IsAssetExist", [](const M& m, const std::string& asset) { return m.IsAssetExist(asset); })
      .Method("IsSceneExist", [](const M& m, const std::string& scene) { return m.IsSceneExist(scene); })
      .Method("CheckIsSceneReady", [](M& m, const std::string& scene) { return m.CheckIsSceneReady(scene); })
      .Method("FindAllAssetNames", [](M& m, const std::string& name) { return m.FindAllAssetNames(name); })
      .Method("FindAllAssetBundleNameByAsset",
              [](const M& m, const std::string& asset) { return m.FindAllAssetBundleNameByAsset(asset); })
      .Method("FindAssetBundleNameByScene",
              [](const M& m, const std::string& scene) { return m.FindAssetBundleNameByScene(scene); })
      .Method("FindAllAssetBundleFilesNameByPackage",
              [](const M& m, const std::string& package) { return m.FindAllAssetBundleFilesNameByPackage(package); });
}

}  // namespace AssetBundleManagerLua
