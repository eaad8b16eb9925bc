/*
 * Hands a table of class names and binder functions to the engine's Lua exports. Nothing is bound
 * at this point, because a binder needs an environment and runs when one installs the exports.
 */
#include "luahost/LuaHostLua.h"

#include "engine/lua/LuaExports.h"

void RegisterLuaHostLua() {
  using Binder = void (*)(Engine::Lua::LuaEnv&);
  // Bases before the classes derived from them.
  static constexpr struct {
    const char* name;
    Binder bind;
  } kBinders[] = {
      {"LuaUpdater", &BindLuaUpdaterLua},
      {"XLuaManager", &BindXLuaManagerLua},
      {"XLuaManagerMain", &BindXLuaManagerMainLua},
      {"Injection", &BindInjectionLua},
      {"SceneInjections", &BindSceneInjectionsLua},
      {"LuaBehaviourBase", &BindLuaBehaviourBaseLua},
      {"LuaBehaviour", &BindLuaBehaviourLua},
      {"LuaBehaviourMain", &BindLuaBehaviourMainLua},
      {"PromiseArbo", &BindPromiseArboLua},
      {"PromiseExtensions", &BindPromiseExtensionsLua},
      {"LuaExtensions", &BindLuaExtensionsLua},
      {"ArboEngineObjectExtention", &BindArboEngineObjectExtentionLua},
      {"GameManager", &BindGameManagerLua},
      {"LaunchSceneScript", &BindLaunchSceneScriptLua},
      {"LoadingSceneScript", &BindLoadingSceneScriptLua},
  };
  // Adding in table order is what puts LuaBehaviourBase ahead of LuaBehaviourMain; a new class
  // belongs after its base.
  for (const auto& b : kBinders) Engine::Lua::LuaExports::Add(b.name, b.bind);
}
