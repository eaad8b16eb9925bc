/*
 * Exposes the behaviour to Lua under the name LuaBehaviourBase: scripts reach its environment
 * table and instance table and can call the listed methods. The injections, the fetched functions
 * and the engine hooks are not bound here.
 */
#include "luahost/LuaBehaviourBase.h"

#include "engine/lua/ClassBinder.h"
#include "luahost/LuaHostLua.h"

void BindLuaBehaviourBaseLua(Engine::Lua::LuaEnv& env) {
  using B = LuaBehaviourBase;
  Engine::Lua::ClassBinder<B>(env, "LuaBehaviourBase")
      .Field("scriptEnv", &B::scriptEnv)
      .Field("returnScriptEnv", &B::returnScriptEnv)
      .Method("ApplicationDidEnterBackground", &B::ApplicationDidEnterBackground)
      .Method("ApplicationWillEnterForeground", &B::ApplicationWillEnterForeground)
      .Method("GetTable", &B::GetTable)
      .Method("AnimationCallback", &B::AnimationCallback)
      .Method("SetScript", &B::SetScript);
}
