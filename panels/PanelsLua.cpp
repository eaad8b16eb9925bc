/*
 * Passes each row of a name and binder table to LuaExports; a class without a row is not added
 * here.
 */
#include "panels/PanelsLua.h"

#include "engine/lua/LuaExports.h"

void RegisterPanelsLua() {
  using Binder = void (*)(Engine::Lua::LuaEnv&);
  static constexpr struct {
    const char* name;
    Binder bind;
  } kBinders[] = {
      {"TAVRO.MODULE.EventTriggerListener", &BindEventTriggerListenerLua},
  };
  for (const auto& b : kBinders) Engine::Lua::LuaExports::Add(b.name, b.bind);
}
