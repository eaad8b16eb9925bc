#include "luahost/SceneInjections.h"

#include "engine/lua/ClassBinder.h"
#include "luahost/LuaHostLua.h"

// variables is a copy: assign a whole list back to change it.
void BindSceneInjectionsLua(Engine::Lua::LuaEnv& env) {
  Engine::Lua::ClassBinder<SceneInjections>(env, "SceneInjections").Field("variables", &SceneInjections::variables);
}
