/*
 * Binds GameManager to Lua under its own name, on top of what BindManagerBase adds. Scripts reach
 * the object through Instance and assign localGameStateInfo, which GetGameStateInfo then reads.
 */
#include "luahost/GameManager.h"

#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"
#include "framework/core/MonoSingleton_lua.h"
#include "luahost/LuaHostLua.h"

void BindGameManagerLua(Engine::Lua::LuaEnv& env) {
  using M = GameManager;
  Engine::Lua::ClassBinder<M> b(env, "GameManager");
  // SummaryInfo is static in C++ but bound as an instance property, so its getter ignores the
  // object it receives.
  MonoSingletonLua::BindManagerBase(b)
      .StaticProperty("Instance",
                      [] {
                        // The runtime check comes before the singleton is asked for.
                        Engine::Lua::RequireRuntime();
                        return M::Instance();
                      })
      .Function("CalcAssetBundleDownloadURLBySubGame", &M::CalcAssetBundleDownloadURLBySubGame)
      .Method("StartGame", &M::StartGame)
      .Method("GetGameStateInfo", &M::GetGameStateInfo)
      .Method("GetAppResInfo", &M::GetAppResInfo)
      .Property("SummaryInfo", [](const M&) { return M::SummaryInfo(); })
      .Field("localGameStateInfo", &M::localGameStateInfo)
      .Field("OnAssetBundleDownloadUpdate", &M::OnAssetBundleDownloadUpdate)
      .InstanceEvent("onStartGameCallback", &M::onStartGameCallback);
}
