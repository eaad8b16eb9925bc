/*
 * Binds the two-component vector through BindVector, without z, Cross, forward and back.
 */
#include "engine/lua/exports/EngineExports.h"
#include "engine/lua/exports/VectorBinding.h"

namespace Engine::Lua {

void BindVector2Lua(LuaEnv& env) { BindVector<2>(env, "Engine.Vector2"); }

}  // namespace Engine::Lua
