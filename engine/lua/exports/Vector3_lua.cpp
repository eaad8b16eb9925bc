/*
 * Binds the three-component vector through BindVector, including z, Cross, forward and back.
 */
#include "engine/lua/exports/EngineExports.h"
#include "engine/lua/exports/VectorBinding.h"

namespace Engine::Lua {

void BindVector3Lua(LuaEnv& env) { BindVector<3>(env, "Engine.Vector3"); }

}  // namespace Engine::Lua
