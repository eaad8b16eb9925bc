#include "content/packages/AssetBundleSubGameManager.h"

#include "content/packages/AssetBundleBaseGameManager_lua.h"
#include "content/ContentLua.h"

// Game names are checked by the launch itself: a refused one fails it with
// LoadMainManifestFailed.
void BindAssetBundleSubGameManagerLua(Engine::Lua::LuaEnv& env) {
  using M = AssetBundleSubGameManager;
  Engine::Lua::ClassBinder<M> b(env, "AssetBundleSubGameManager");
  AssetBundleManagerLua::BindShared(b).Method("Launch", &M::Launch).Method("Relaunch", &M::Relaunch);
}
