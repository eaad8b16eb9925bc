/*
 * Runs the UI binders in array order; a new one belongs after those that bind its base classes.
 */
#include "engine/lua/exports/EngineExports.h"
#include "engine/lua/exports/UiExports.h"

namespace Engine::Lua {

void BindUiLua(LuaEnv& env) {
  static void (*const kBinders[])(LuaEnv&) = {&BindEventSystemLua, &BindGraphicLua, &BindCanvasLua, &BindLayoutLua,
                                              &BindControlsLua};
  for (auto bind : kBinders) bind(env);
}

}  // namespace Engine::Lua
