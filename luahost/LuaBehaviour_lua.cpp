#include "luahost/LuaBehaviour.h"

#include "engine/lua/ClassBinder.h"
#include "luahost/LuaHostLua.h"

// Its members are those of CS.LuaBehaviourBase.
void BindLuaBehaviourLua(Engine::Lua::LuaEnv& env) { Engine::Lua::ClassBinder<LuaBehaviour>(env, "LuaBehaviour"); }
