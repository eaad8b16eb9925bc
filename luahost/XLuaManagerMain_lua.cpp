/*
 * Exposes XLuaManagerMain to Lua, with BindShared adding the base manager's members before the
 * static containerPathFolder field.
 */
#include "luahost/XLuaManagerMain.h"

#include "luahost/LuaHostLua.h"
#include "luahost/XLuaBaseManager_lua.h"

void BindXLuaManagerMainLua(Engine::Lua::LuaEnv& env) {
  using M = XLuaManagerMain;
  Engine::Lua::ClassBinder<M> b(env, "XLuaManagerMain");
  XLuaBaseManagerLua::BindShared(b).StaticField("containerPathFolder", &M::containerPathFolder);
}
