#include "luahost/SceneInjections.h"

#include "engine/lua/ClassBinder.h"
#include "luahost/LuaHostLua.h"

// Its registered field variables comes to Lua as a copy: assign a whole list back to change it.
void BindSceneInjectionsLua(Engine::Lua::LuaEnv& env) {
  Engine::Lua::ClassBinder<SceneInjections>(env, "SceneInjections");
}
