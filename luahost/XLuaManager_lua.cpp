/*
 * Exposes XLuaManager to Lua; RestartGame returns a routine, so its binding starts that routine as
 * a coroutine on the host.
 */
#include "luahost/XLuaManager.h"

#include "luahost/LuaHostLua.h"
#include "luahost/XLuaBaseManager_lua.h"

void BindXLuaManagerLua(Engine::Lua::LuaEnv& env) {
  using M = XLuaManager;
  Engine::Lua::ClassBinder<M> b(env, "XLuaManager");
  XLuaBaseManagerLua::BindShared(b)
      .Method("RestartGame", [](M& host) { host.StartCoroutine(host.RestartGame()); })
      .Method("QuitGame", &M::QuitGame);
}
