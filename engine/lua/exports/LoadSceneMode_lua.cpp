#include "engine/core/Scene.h"

#include <stdexcept>

#include "engine/core/Format.h"
#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"

namespace Engine::Lua {

LoadSceneMode CheckedSceneMode(LoadSceneMode mode) {
  if (mode != LoadSceneMode::Single && mode != LoadSceneMode::Additive)
    throw std::invalid_argument("a LoadSceneMode expected (Single 0, Additive 1), got " +
                                Format::Int(static_cast<int>(mode)));
  return mode;
}

void BindLoadSceneModeLua(LuaEnv& env) {
  BindEnum(env, "Engine.LoadSceneMode",
           {{"Single", static_cast<long long>(LoadSceneMode::Single)},
            {"Additive", static_cast<long long>(LoadSceneMode::Additive)}});
}

}  // namespace Engine::Lua
