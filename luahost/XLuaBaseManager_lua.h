#pragma once
// What the Lua glue of both hosts shares: the single instance, the manager
// base, the class-level names and folders, the module loader, the environment
// and its updater, and running text there.
#include <optional>
#include <string>
#include <tuple>

#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"
#include "framework/core/MonoSingleton_lua.h"

namespace XLuaBaseManagerLua {

// The environment comes as a weak handle (CS.Engine.LuaEnv), nil while there is
// none; it is read-only: the host builds and drops it.
template <class M>
Engine::Lua::ClassBinder<M>& BindShared(Engine::Lua::ClassBinder<M>& b) {
  MonoSingletonLua::BindManagerBase(b);
  return b
      .StaticProperty("Instance",
                      [] {
                        Engine::Lua::RequireRuntime();  // the first use makes the host
                        return M::Instance();
                      })
      .StaticField("frameworkPathFolder", &M::frameworkPathFolder)
      .StaticProperty("CurrentGameFolder", [] { return M::CurrentGameFolder.Value(); })
      .StaticProperty("HasGameStart", [] { return M::HasGameStart.Value(); })
      .StaticProperty("gamePathFolder", [] { return M::gamePathFolder(); })
      .Constant("commonMainScriptName", M::commonMainScriptName)
      .Constant("gameMainScriptName", M::gameMainScriptName)
      // The script text (nil when no place has it) and the rewritten path, as require gets them.
      .Function("CustomLoader",
                [](std::string filepath) {
                  std::optional<std::string> text = M::CustomLoader(filepath);
                  return std::make_tuple(text, filepath);
                })
      .Property("luaEnv", [](const M& m) { return m.luaEnv; })
      .Property("luaUpdater", [](const M& m) { return m.luaUpdater; })
      .Method("GetLuaEnv", [](const M& m) { return m.GetLuaEnv(); })
      .Method("SafeDoString",
              [](const M& m, const std::string& text, bool isLoggingError) { m.SafeDoString(text, isLoggingError); })
      .Method("LoadScript", [](const M& m, const std::string& scriptName) { m.LoadScript(scriptName); })
      .Method("ReloadScript", [](const M& m, const std::string& scriptName) { m.ReloadScript(scriptName); })
      .Method("Restart", [](M& m) { m.Restart(); });
}

}  // namespace XLuaBaseManagerLua
