/*
 * Binds the one method this class adds for Lua; the binder of its base is registered ahead of this
 * one.
 */
#include "luahost/LuaBehaviourMain.h"

#include "engine/lua/ClassBinder.h"
#include "luahost/LuaHostLua.h"

void BindLuaBehaviourMainLua(Engine::Lua::LuaEnv& env) {
  Engine::Lua::ClassBinder<LuaBehaviourMain>(env, "LuaBehaviourMain")
      .Method("Native_Callback", &LuaBehaviourMain::Native_Callback);
}
