#include "engine/lua/LuaEnv.h"

#include <memory>
#include <optional>
#include <string>

#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"

namespace Engine::Lua {
namespace {

// What Lua holds of an environment: a weak handle. Every push makes a new one,
// so handles compare with ==, not rawequal.
struct LuaEnvHandle {
  std::weak_ptr<LuaEnv> env;
};

LuaEnv& Open(const LuaEnvHandle& handle) {
  std::shared_ptr<LuaEnv> env = handle.env.lock();
  if (!env || env->IsClosed()) throw LuaError("the Lua environment is closed");
  return *env;
}

// Values of another environment: plain ones come across, its tables and functions as nil.
LuaMultipleResults DoString(const LuaEnvHandle& handle, const std::string& text, const std::optional<std::string>& chunkName,
                            const std::optional<LuaTable>& envTable) {
  // Held for the call: the text may make its host drop the environment.
  std::shared_ptr<LuaEnv> env = handle.env.lock();
  if (!env || env->IsClosed()) throw LuaError("the Lua environment is closed");
  return {env->DoString(text, chunkName.value_or("chunk"), envTable.value_or(LuaTable()))};
}

}  // namespace

void LuaStack<std::shared_ptr<LuaEnv>>::Push(lua_State* L, const std::shared_ptr<LuaEnv>& env) {
  if (env) PushValue(L, LuaEnvHandle{env});
  else lua_pushnil(L);
}

std::shared_ptr<LuaEnv> LuaStack<std::shared_ptr<LuaEnv>>::Get(lua_State* L, int idx) {
  if (lua_isnoneornil(L, idx)) return nullptr;
  std::shared_ptr<LuaEnv> env = LuaStack<LuaEnvHandle>::Get(L, idx).env.lock();
  if (!env) throw LuaTypeError(idx, "the Lua environment is gone");
  return env;
}

void BindLuaEnvLua(LuaEnv& env) {
  ClassBinder<LuaEnvHandle>(env, "Engine.LuaEnv")
      .Method("DoString", &DoString)
      .Method("Globals", [](const LuaEnvHandle& h) { return Open(h).Globals(); })
      .Method("NewTable", [](const LuaEnvHandle& h) { return Open(h).NewTable(); })
      .Method("Tick", [](const LuaEnvHandle& h) { Open(h).Tick(); })
      .Method("FullGc", [](const LuaEnvHandle& h) { Open(h).FullGc(); })
      .Method("MemoryBytes", [](const LuaEnvHandle& h) { return static_cast<int64_t>(Open(h).MemoryBytes()); })
      .Method("IsClosed",
              [](const LuaEnvHandle& h) {
                std::shared_ptr<LuaEnv> env = h.env.lock();
                return !env || env->IsClosed();
              })
      .Meta("__eq", [](const LuaEnvHandle& a, const LuaEnvHandle& b) {
        return !a.env.owner_before(b.env) && !b.env.owner_before(a.env);
      })
      .Meta("__tostring", [](const LuaEnvHandle& h) {
        std::shared_ptr<LuaEnv> env = h.env.lock();
        return std::string(!env || env->IsClosed() ? "Engine.LuaEnv (closed)" : "Engine.LuaEnv");
      });
}

}  // namespace Engine::Lua
