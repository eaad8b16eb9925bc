/*
 * Gives Lua the asset bundle manifest's queries and the Hash128 values that go with them. No
 * manifest constructor or setter is bound here, so these bindings read a manifest without building
 * or changing one.
 */
#include "engine/assets/AssetBundleManifest.h"

#include <string>

#include "engine/assets/Hash128.h"
#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"

namespace Engine::Lua {

void BindAssetBundleManifestLua(LuaEnv& env) {
  // Lua compares userdata by identity unless __eq is given, so without it two hashes parsed from
  // the same text would differ.
  ClassBinder<Hash128>(env, "Engine.Hash128")
      .Function("Parse", &Hash128::Parse)
      .Method("ToString", &Hash128::ToString)
      .Property("isValid", &Hash128::isValid)
      .Meta("__tostring", [](const Hash128& h) { return h.ToString(); })
      .Meta("__eq", [](const Hash128& a, const Hash128& b) { return a == b; });

  using Manifest = AssetBundleManifest;
  ClassBinder<Manifest>(env, "Engine.AssetBundleManifest")
      .Method("GetAllAssetBundles", &Manifest::GetAllAssetBundles)
      .Method("GetDirectDependencies", &Manifest::GetDirectDependencies)
      .Method("GetAllDependencies", &Manifest::GetAllDependencies)
      .Method("GetAssetBundleHash", &Manifest::GetAssetBundleHash);
}

}  // namespace Engine::Lua
