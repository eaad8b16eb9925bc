#include "engine/assets/GameObjectTemplate.h"

#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"

namespace Engine::Lua {

// A template has nothing to read from Lua: scripts pass it to Engine.Object.Instantiate.
void BindGameObjectTemplateLua(LuaEnv& env) { ClassBinder<GameObjectTemplate>(env, "Engine.GameObjectTemplate"); }

}  // namespace Engine::Lua
