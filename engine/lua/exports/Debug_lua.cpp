#include "engine/core/Log.h"
#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"

namespace Engine::Lua {
namespace {

// The message as Lua's tostring writes it (so nil, tables and objects log too).
std::string TextAt(lua_State* L, int idx) {
  size_t len = 0;
  const char* s = luaL_tolstring(L, idx, &len);
  std::string text(s, len);
  lua_pop(L, 1);
  return text;
}

// A context object, when given, goes with the entry.
const Object* ContextAt(lua_State* L, int idx) {
  LuaBox* box = ToBox(L, idx);
  return box && box->token ? box->token->object : nullptr;
}

template <LogLevel Level>
void Write(lua_State* L) {
  Log::Write(Level, TextAt(L, 1), ContextAt(L, 2));
}

}  // namespace

// Engine::Log under the name scripts know.
void BindDebugLua(LuaEnv& env) {
  ClassBinder<Log>(env, "Engine.Debug")
      .Function("Log", &Write<LogLevel::Info>)
      .Function("LogWarning", &Write<LogLevel::Warning>)
      .Function("LogError", &Write<LogLevel::Error>);
}

}  // namespace Engine::Lua
