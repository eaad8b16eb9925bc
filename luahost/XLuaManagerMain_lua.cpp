#include "luahost/XLuaManagerMain.h"

#include <optional>
#include <string>
#include <tuple>

#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"
#include "luahost/LuaHostLua.h"

void BindXLuaManagerMainLua(Engine::Lua::LuaEnv& env) {
  using M = XLuaManagerMain;
  Engine::Lua::ClassBinder<M>(env, "XLuaManagerMain")
      .StaticProperty("Instance",
                      [] {
                        Engine::Lua::RequireRuntime();
                        return M::Instance();
                      })
      .StaticField("containerPathFolder", &M::containerPathFolder)
      .Function("CustomLoader", [](std::string filepath) {
        std::optional<std::string> text = M::CustomLoader(filepath);
        return std::make_tuple(text, filepath);
      });
}
