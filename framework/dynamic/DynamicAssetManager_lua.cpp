/*
 * Exposes the run-time texture cache and its entries to Lua. Scripts reach the manager through the
 * static Instance, request textures from it, and can look up an entry by key. Such an entry is the
 * shared object in the table itself, so what a script writes to it changes the live cache.
 */
#include "framework/dynamic/DynamicAssetManager.h"

#include "engine/lua/ClassBinder.h"
#include "framework/FrameworkLua.h"
#include "framework/core/MonoSingleton_lua.h"

void BindDynamicAssetManagerLua(Engine::Lua::LuaEnv& env) {
  using M = DynamicAssetManager;
  Engine::Lua::ClassBinder<M> b(env, "DynamicAssetManager");
  MonoSingletonLua::BindManagerBase(b)
      .StaticProperty("Instance", &M::Instance)
      .StaticProperty("transparentSprite", &M::transparentSprite)
      .Method("GetTexture", &M::GetTexture)
      .Method("RemoveTexture", &M::RemoveTexture)
      .Method("RemoveAll", &M::RemoveAll)
      .Method("DisposeDynamicAsset", &M::DisposeDynamicAsset)
      .Method("LogStatusInfo", &M::LogStatusInfo)
      .Method("GetTextureInfo",
              [](const M& m, const std::string& key) -> M::TextureInfoPtr {
                // Expects a key as KeyOf builds it, such as "a/b_True"; an unknown key gives null
                // without a warning.
                auto it = m.mCached.find(key);
                return it == m.mCached.end() ? nullptr : it->second;
              })
      .Property("Count", [](const M& m) { return static_cast<int>(m.mCached.size()); })
      .Field("logDetails", &M::logDetails)
      .Field("isAutoCallArboReleaseEnabled", &M::isAutoCallArboReleaseEnabled);

  using Info = M::TextureInfo;
  // Writes to count go through setCount, so a negative value is stored as 0.
  Engine::Lua::ClassBinder<Info>(env, "DynamicAssetManager.TextureInfo")
      .Property("count", &Info::count, &Info::setCount)
      .Field("texture", &Info::texture)
      .Field("writeable", &Info::writeable)
      .Field("path", &Info::path)
      .Field("gameObjectName", &Info::gameObjectName);
}
