/*
 * Hands the promotion layer's binders to LuaExports under their Lua names; a new class needs its
 * row in this table, or its binder is not added here.
 */
#include "promotion/PromotionLua.h"

#include "engine/lua/LuaExports.h"

void RegisterPromotionLua() {
  using Binder = void (*)(Engine::Lua::LuaEnv&);
  static constexpr struct {
    const char* name;
    Binder bind;
  } kBinders[] = {
      {"MoreGame.PromoteModels", &BindPromoteModelsLua},
      {"MoreGame.C", &BindCLua},
      {"MoreGame.PromoteManager", &BindPromoteManagerLua},
      {"MoreGame.Report", &BindReportLua},
      {"MoreGame.PromoteUIManager", &BindPromoteUIManagerLua},
  };
  for (const auto& b : kBinders) Engine::Lua::LuaExports::Add(b.name, b.bind);
}
