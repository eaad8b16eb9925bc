#include "luahost/LuaUpdater.h"

#include <memory>
#include <stdexcept>

#include "engine/lua/ClassBinder.h"
#include "luahost/LuaHostLua.h"

namespace {

Engine::Lua::LuaEnv& Required(const std::shared_ptr<Engine::Lua::LuaEnv>& env) {
  if (!env || env->IsClosed()) throw std::invalid_argument("an open Engine.LuaEnv expected");
  return *env;
}

}  // namespace

// The functions are references into the environment they were fetched from;
// read from another environment they are nil.
void BindLuaUpdaterLua(Engine::Lua::LuaEnv& env) {
  using U = LuaUpdater;
  Engine::Lua::ClassBinder<U>(env, "LuaUpdater")
      .Field("luaUpdate", &U::luaUpdate)
      .Field("luaLateUpdate", &U::luaLateUpdate)
      .Field("luaFixedUpdate", &U::luaFixedUpdate)
      .Method("OnInit", [](U& u, const std::shared_ptr<Engine::Lua::LuaEnv>& e) { u.OnInit(Required(e)); })
      .Method("Restart", [](U& u, const std::shared_ptr<Engine::Lua::LuaEnv>& e) { u.Restart(Required(e)); })
      .Method("OnDispose", &U::OnDispose);
}
