#include "luahost/XLuaManager.h"

#include <optional>
#include <string>
#include <tuple>

#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"
#include "luahost/LuaHostLua.h"

// CustomLoader answers the script text (nil when none) and the rewritten path.
void BindXLuaManagerLua(Engine::Lua::LuaEnv& env) {
  using M = XLuaManager;
  Engine::Lua::ClassBinder<M>(env, "XLuaManager")
      .StaticProperty("Instance",
                      [] {
                        Engine::Lua::RequireRuntime();  // the first use makes the host
                        return M::Instance();
                      })
      .StaticProperty("CurrentGameFolder", [] { return M::CurrentGameFolder; })
      .StaticProperty("HasGameStart", [] { return M::HasGameStart; })
      .Function("CustomLoader",
                [](std::string filepath) {
                  std::optional<std::string> text = M::CustomLoader(filepath);
                  return std::make_tuple(text, filepath);
                })
      .Method("RestartGame", [](M& host) { host.StartCoroutine(host.RestartGame()); })
      .Method("QuitGame", &M::QuitGame);
}
