/*
 * Runs Lua text and manages one Lua state through a shared LuaEnvCore. DoString compiles a chunk,
 * runs it under a protected call and copies the results off the stack; TryDoString turns its
 * exceptions into a result. Once State() answers null, running text throws, while the collector
 * and table calls do nothing or answer empty.
 */
#include "engine/lua/LuaEnv.h"

#include <exception>
#include <type_traits>

namespace Engine::Lua {

static_assert(std::is_same_v<LuaEnv::Loader, LuaEnvCore::Loader>);

LuaEnv::LuaEnv() : mCore(LuaEnvCore::Open()) {}

LuaEnv::~LuaEnv() { Close(); }

std::vector<LuaValue> LuaEnv::DoString(std::string_view text, const std::string& chunkName,
                                       const LuaTable& envTable) {
  const std::string label = LuaTimeLimit::ChunkLabel(text);  // outlives the entry that points to it
  LuaEnvCore::Entry entry(mCore.get());
  entry.SetLabel(label);
  lua_State* L = entry.State();
  if (!L) throw LuaError("the Lua environment is closed");
  if (envTable && envTable.State() != L) throw LuaError("the environment table belongs to another Lua environment");
  if (!lua_checkstack(L, LUA_MINSTACK)) throw LuaError("Lua stack overflow");
  // The caller may already have values on this stack; only what lies above base is taken or
  // dropped.
  int base = lua_gettop(L);
  if (luaL_loadbufferx(L, text.data(), text.size(), chunkName.c_str(), "t") != LUA_OK) {
    std::string message = lua_tostring(L, -1);
    lua_settop(L, base);
    // Nothing ran, so no handler saw it: the stack is the caller's, if any.
    throw LuaError(message, LuaEnvCore::TracebackHere(L));
  }
  if (envTable) {
    envTable.Push(L);
    // The first upvalue of a loaded chunk is _ENV, its table of globals. On failure lua_setupvalue
    // leaves the value on the stack, hence the pop.
    if (!lua_setupvalue(L, -2, 1)) lua_pop(L, 1);
  }
  LuaEnvCore::ProtectedCall(L, 0, LUA_MULTRET);
  std::vector<LuaValue> out;
  int top = lua_gettop(L);
  out.reserve(static_cast<size_t>(top - base));
  for (int i = base + 1; i <= top; ++i) out.push_back(LuaValue::FromStack(L, i));
  lua_settop(L, base);
  return out;
}

LuaRunResult LuaEnv::TryDoString(std::string_view text, const std::string& chunkName, const LuaTable& envTable) {
  LuaRunResult result;
  try {
    result.values = DoString(text, chunkName, envTable);
    result.ok = true;
  } catch (const LuaError& e) {
    result.message = e.Message();
    result.traceback = e.Traceback();
  } catch (const std::exception& e) {
    result.message = e.what();
  }
  return result;
}

void LuaEnv::Tick() {
  LuaEnvCore::Entry entry(mCore.get());
  // A kilobyte of collector debt a frame: an idle environment still collects
  // bit by bit, without a full incremental step in every frame.
  if (lua_State* L = entry.State()) lua_gc(L, LUA_GCSTEP, 1);
}

void LuaEnv::FullGc() {
  LuaEnvCore::Entry entry(mCore.get());
  if (lua_State* L = entry.State()) lua_gc(L, LUA_GCCOLLECT);
}

size_t LuaEnv::MemoryBytes() const {
  lua_State* L = mCore->State();
  if (!L) return 0;
  // Lua gives whole kilobytes and the remaining bytes apart: 300 and 20 make 307220.
  return static_cast<size_t>(lua_gc(L, LUA_GCCOUNT)) * 1024 + static_cast<size_t>(lua_gc(L, LUA_GCCOUNTB));
}

LuaTable LuaEnv::Globals() const {
  lua_State* L = mCore->State();
  if (!L) return {};
  lua_pushglobaltable(L);
  LuaTable globals(L, -1);
  lua_pop(L, 1);
  return globals;
}

LuaTable LuaEnv::NewTable() {
  lua_State* L = mCore->State();
  if (!L) return {};
  lua_newtable(L);
  LuaTable table(L, -1);
  lua_pop(L, 1);
  return table;
}

// The first loader also puts the core's searcher second in package.searchers, ahead of Lua's own
// file searchers; a closed core ignores the call.
void LuaEnv::AddLoader(Loader loader) { mCore->AddLoader(std::move(loader)); }

// While a call into Lua is still running, the core only notes the close and carries it out later.
void LuaEnv::Close() { mCore->Close(); }

bool LuaEnv::IsClosed() const { return !mCore->IsOpen(); }

lua_State* LuaEnv::State() const { return mCore->State(); }

}  // namespace Engine::Lua
