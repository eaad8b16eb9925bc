/*
 * Registers the main manager with Lua: the shared bindings first, then its own launch, relaunch
 * and cache wipe on the same binder.
 */
#include "content/packages/AssetBundleManager.h"

#include "content/packages/AssetBundleBaseGameManager_lua.h"
#include "content/ContentLua.h"

void BindAssetBundleManagerLua(Engine::Lua::LuaEnv& env) {
  using M = AssetBundleManager;
  Engine::Lua::ClassBinder<M> b(env, "AssetBundleManager");
  AssetBundleManagerLua::BindShared(b)
      .Method("Launch", &M::Launch)
      .Method("Relaunch", &M::Relaunch)
      .Method("ClearErrorCache", &M::ClearErrorCache);
}
