#include "content/ContentLua.h"

#include "engine/lua/LuaExports.h"

void RegisterContentLua() {
  using Binder = void (*)(Engine::Lua::LuaEnv&);
  static constexpr struct {
    const char* name;
    Binder bind;
  } kBinders[] = {
      {"MainApp.SummaryModel", &BindSummaryModelLua},
      {"MainApp.LocalGameStateInfo", &BindLocalGameStateInfoLua},
  };
  for (const auto& b : kBinders) Engine::Lua::LuaExports::Add(b.name, b.bind);
}
