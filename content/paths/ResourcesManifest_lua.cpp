/*
 * Exposes the manifest types to Lua in two ways. The raw record and its nested records go through
 * BindRecord, which takes their fields from JsonFields, so a field added there appears in Lua
 * without a change here. The lookups and the manifest itself are not JSON records, so their fields
 * are named by hand.
 */
#include "content/paths/ResourcesManifest.h"

#include <memory>
#include <string>

#include "content/ContentLua.h"
#include "content/paths/JsonRecord_lua.h"

// The loaded "ResourcesManifest.cfg" the managers hold, its raw record with the
// package and scene records, and the lookups built from it. Records are shared:
// a change made in Lua is the manifest's; the lookups are copies.
void BindResourcesManifestLua(Engine::Lua::LuaEnv& env) {
  using JsonRecordLua::BindRecord;
  using Raw = ResourcesManifestRawData;
  // AssetBundles and Scenes are table fields, so assigning one goes through KeepOrder. That order
  // matters beyond the saved file, because Build and GetSameLoadOrderAssetBundles follow it.
  BindRecord<Raw>(env, "ResourcesManifestRawData")
      .Function("Load", &Raw::Load)
      .Function("LoadContent", &Raw::LoadContent)
      .Method("Save", &Raw::Save)
      .Method("Build", &Raw::Build);
  BindRecord<Raw::AssetBundle>(env, "ResourcesManifestRawData.AssetBundle")
      .Method("ToString", &Raw::AssetBundle::ToString);
  BindRecord<Raw::Scene>(env, "ResourcesManifestRawData.Scene");

  using Data = ResourcesManifestData;
  // This type has no JsonFields, which BindRecord needs.
  Engine::Lua::ClassBinder<Data>(env, "ResourcesManifestData")
      .Constructor([] { return std::make_shared<Data>(); })
      .Field("AssetTable", &Data::AssetTable)
      .Field("SceneTable", &Data::SceneTable);

  using RM = ResourcesManifest;
  // Assigning RawData does not refresh Data. A script that changes packages has to call Build on
  // the raw record and assign the result to Data before asset or scene path queries see the
  // change.
  Engine::Lua::ClassBinder<RM>(env, "ResourcesManifest")
      .Constructor([] { return std::make_shared<RM>(); })
      .Field("RawData", &RM::RawData)
      .Field("Data", &RM::Data)
      .Function("Load", &RM::Load)
      .Function("LoadContent", &RM::LoadContent)
      .Method("Save", &RM::Save)
      .Method("Find", &RM::Find)
      .Method("CheckRawData", &RM::CheckRawData)
      .Method("GetAssetBundleInfo", &RM::GetAssetBundleInfo)
      .Method("GetAssetBundleSize", &RM::GetAssetBundleSize)
      .Method("GetAssetBundleCrc", &RM::GetAssetBundleCrc)
      .Method("GetAssetBundleCompressSize", &RM::GetAssetBundleCompressSize)
      .Method("IsPermanent", &RM::IsPermanent)
      .Method("GetAllAssetBundleName", &RM::GetAllAssetBundleName)
      .Method("GetAssetBundleNameByScene", &RM::GetAssetBundleNameByScene)
      .Method("FindScene", &RM::FindScene)
      .Method("GetAssetBundleNameBySceneLevelName", &RM::GetAssetBundleNameBySceneLevelName)
      .Method("GetSameLoadOrderAssetBundles", &RM::GetSameLoadOrderAssetBundles);
}
