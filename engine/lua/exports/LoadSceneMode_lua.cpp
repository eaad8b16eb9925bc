#include "engine/core/Scene.h"

#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"

namespace Engine::Lua {

void BindLoadSceneModeLua(LuaEnv& env) {
  BindEnum(env, "Engine.LoadSceneMode",
           {{"Single", static_cast<long long>(LoadSceneMode::Single)},
            {"Additive", static_cast<long long>(LoadSceneMode::Additive)}});
}

}  // namespace Engine::Lua
