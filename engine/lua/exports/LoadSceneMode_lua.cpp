/*
 * Publishes the scene-load modes as a Lua enum and checks mode numbers coming back from scripts
 * against the same name table.
 */
#include "engine/core/Scene.h"

#include <stdexcept>
#include <string>

#include "engine/core/Format.h"
#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"

namespace Engine::Lua {

LoadSceneMode CheckedSceneMode(LoadSceneMode mode) {
  using Names = EnumNames<LoadSceneMode>;
  if (Names::Contains(mode)) return mode;
  // The error text is built from the enum's names, so it follows the enum when modes are added.
  std::string known;
  for (const auto& [value, name] : Names::All())
    known += (known.empty() ? "" : ", ") + std::string(name) + " " + Format::Int(static_cast<int>(value));
  throw std::invalid_argument("a LoadSceneMode expected (" + known + "), got " + Format::Int(static_cast<int>(mode)));
}

void BindLoadSceneModeLua(LuaEnv& env) { BindEnum<LoadSceneMode>(env, "Engine.LoadSceneMode"); }

}  // namespace Engine::Lua
