#include "engine/lua/LuaEnvCore.h"

#include <exception>

#include "engine/assets/Resources.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaError.h"
#include "engine/lua/LuaSafeLibs.h"
#include "engine/lua/LuaTimeLimit.h"

namespace Engine::Lua {
namespace {

const char kTracebackHeader[] = "\nstack traceback:\n";
// How Lua words the warning for an error in a __gc metamethod.
const char kFinalizerError[] = "error in __gc";

// Outside any protected call Lua would abort; a C++ exception at least unwinds.
int Panic(lua_State* L) {
  const char* message = lua_tostring(L, -1);
  throw LuaError(std::string("unprotected Lua error: ") + (message ? message : "(no message)"));
}

int BoundGc(lua_State* L) {
  auto* b = static_cast<BoundBase*>(lua_touserdata(L, 1));
  if (b && b->destroy) {
    auto destroy = b->destroy;
    b->destroy = nullptr;
    destroy(b);
  }
  return 0;
}

// Script output goes to the engine log, where the runner and tests see it.
int Print(lua_State* L) {
  int n = lua_gettop(L);
  luaL_Buffer line;
  luaL_buffinit(L, &line);
  for (int i = 1; i <= n; ++i) {
    if (i > 1) luaL_addchar(&line, '\t');
    luaL_tolstring(L, i, nullptr);
    luaL_addvalue(&line);
  }
  luaL_pushresult(&line);
  size_t len = 0;
  const char* text = lua_tolstring(L, -1, &len);
  bool failed = false;
  try {
    Log::Info(std::string(text, len));
  } catch (const std::exception&) {  // nothing C++ may escape into Lua from a plain C function
    failed = true;
  }
  if (failed) return luaL_error(L, "print: the log failed");
  return 0;
}

int IsNull(lua_State* L) {
  lua_pushboolean(L, IsNullAt(L, 1));
  return 1;
}

// typeof(CS.X) answers the class table, which is how a type is named in calls
// such as obj:GetComponent(typeof(CS.Engine.Transform)).
int TypeOf(lua_State* L) {
  luaL_argexpected(L, ClassOfTable(L, 1) != nullptr, 1, "exported class");
  lua_settop(L, 1);
  return 1;
}

int NewRef(lua_State* L) { return luaL_ref(L, LUA_REGISTRYINDEX); }

// Every environment opened, for the unload of unreferenced assets; main thread.
std::vector<std::weak_ptr<LuaEnvCore>>& OpenCores() {
  static auto* cores = new std::vector<std::weak_ptr<LuaEnvCore>>();
  return *cores;
}

// Userdata that scripts dropped still hold their assets until a collection finalizes them.
void CollectAll() {
  auto& cores = OpenCores();
  std::erase_if(cores, [](const std::weak_ptr<LuaEnvCore>& c) { return c.expired(); });
  const auto copy = cores;  // a finalizer may open an environment
  for (const auto& weak : copy) {
    auto core = weak.lock();
    LuaEnvCore::Entry entry(core.get());
    if (lua_State* L = entry.State()) lua_gc(L, LUA_GCCOLLECT);
  }
}

}  // namespace

std::shared_ptr<LuaEnvCore> LuaEnvCore::Open() {
  std::shared_ptr<LuaEnvCore> core(new LuaEnvCore());
  lua_State* L = luaL_newstate();
  if (!L) throw LuaError("cannot create a Lua state");
  core->mL = L;
  *static_cast<LuaEnvCore**>(lua_getextraspace(L)) = core.get();
  lua_atpanic(L, &Panic);
  lua_setwarnf(L, &LuaEnvCore::Warn, core.get());
  Protected(L, [&](lua_State* S) {
    OpenSafeLibs(S);

    lua_newtable(S);  // one userdata per C++ object, dropped once Lua forgets it
    lua_newtable(S);
    lua_pushliteral(S, "v");
    lua_setfield(S, -2, "__mode");
    lua_setmetatable(S, -2);
    core->mObjectCache = NewRef(S);

    lua_newtable(S);
    lua_pushcfunction(S, &BoundGc);
    lua_setfield(S, -2, "__gc");
    lua_pushliteral(S, "bound function");
    lua_setfield(S, -2, "__name");
    core->mBoundMeta = NewRef(S);

    lua_newtable(S);
    lua_pushvalue(S, -1);
    lua_setglobal(S, "CS");
    core->mRoot = NewRef(S);

    lua_register(S, "IsNull", &IsNull);
    lua_register(S, "print", &Print);
    lua_register(S, "typeof", &TypeOf);
  });
  LuaTimeLimit::Install(L);
  OpenCores().push_back(core);
  Resources::AddCollector(&CollectAll);
  return core;
}

LuaEnvCore::~LuaEnvCore() { CloseNow(); }

void LuaEnvCore::Close() {
  if (!mL) return;
  if (mDepth > 0) {
    mClosePending = true;
    mSelf = shared_from_this();
    return;
  }
  CloseNow();
}

void LuaEnvCore::FinishPendingClose() {
  mClosePending = false;
  auto keep = std::move(mSelf);  // may be the last owner: frees the core after the close
  CloseNow();
}

void LuaEnvCore::CloseNow() {
  if (!mL || mClosing) return;
  mClosing = true;
  mCall.Begin();  // finalizers run by the close get a time of their own
  // Handlers this environment added to engine events must not outlive it.
  auto subscriptions = std::move(mSubscriptions);
  mSubscriptions.clear();
  for (auto& [key, s] : subscriptions)
    if (s.removeAtClose && s.remove) s.remove();
  lua_close(mL);
  mL = nullptr;
  mClasses.clear();
  mEngineClasses.clear();
  mLoaders.clear();
}

// ---------------------------------------------------------------- protected calls

namespace {

// "chunk:line: " of the innermost Lua function on the stack, as Lua puts it
// before a string error; nothing when no Lua function is there.
void PushWhere(lua_State* L) {
  lua_Debug ar;
  for (int level = 1; lua_getstack(L, level, &ar); ++level) {
    if (lua_getinfo(L, "Sl", &ar) && ar.currentline > 0) {
      lua_pushfstring(L, "%s:%d: ", ar.short_src, ar.currentline);
      return;
    }
  }
  lua_pushliteral(L, "");
}

// The text of an error object that is not a string: a number as Lua writes it,
// else its __tostring, run protected (a failing one must not hide the error).
void PushErrorObjectText(lua_State* L, int idx) {
  if (lua_type(L, idx) == LUA_TNUMBER) {
    lua_pushvalue(L, idx);
    lua_tostring(L, -1);
    return;
  }
  if (luaL_getmetafield(L, idx, "__tostring") != LUA_TNIL) {
    lua_pushvalue(L, idx);
    if (lua_pcall(L, 1, 1, 0) == LUA_OK && lua_type(L, -1) == LUA_TSTRING) return;
    lua_pop(L, 1);
  }
  lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, idx));
}

int PushTraceback(lua_State* L) {
  luaL_traceback(L, L, nullptr, 1);
  return 1;
}

}  // namespace

int LuaEnvCore::MessageHandler(lua_State* L) {
  // Lua puts the position before string errors only; a table or nil raised
  // would otherwise reach the log without saying where.
  if (lua_type(L, 1) != LUA_TSTRING) {
    PushWhere(L);
    PushErrorObjectText(L, 1);
    lua_concat(L, 2);
    lua_replace(L, 1);
  }
  luaL_traceback(L, L, lua_tostring(L, 1), 1);
  return 1;
}

std::string LuaEnvCore::TracebackHere(lua_State* L) {
  if (!lua_checkstack(L, LUA_MINSTACK)) return {};
  lua_pushcfunction(L, &PushTraceback);
  std::string out;
  if (lua_pcall(L, 0, 1, 0) == LUA_OK) out = lua_tostring(L, -1);
  lua_pop(L, 1);
  return out;
}

void LuaEnvCore::SplitTraceback(const std::string& full, std::string& message, std::string& traceback) {
  size_t at = full.rfind(kTracebackHeader);
  if (at == std::string::npos) {
    message = full;
    traceback.clear();
    return;
  }
  message = full.substr(0, at);
  traceback = full.substr(at + 1);
}

int LuaEnvCore::PushHandler(lua_State* L) {
  if (!lua_checkstack(L, LUA_MINSTACK)) throw LuaError("Lua stack overflow");
  lua_pushcfunction(L, &MessageHandler);
  return lua_gettop(L);
}

void LuaEnvCore::ThrowCallError(lua_State* L, int handler) {
  size_t len = 0;
  const char* s = lua_tolstring(L, -1, &len);
  std::string full = s ? std::string(s, len) : std::string("(error object is not a string)");
  lua_settop(L, handler - 1);
  std::string message, traceback;
  SplitTraceback(full, message, traceback);
  if (Of(L).mCall.stop != LuaTimeLimit::Stop::None) throw LuaStopped(message, traceback);
  throw LuaError(message, traceback);
}

void LuaEnvCore::ThrowResultError(lua_State* L, int fnRef, const std::string& what) {
  std::string where;
  lua_Debug ar;
  lua_rawgeti(L, LUA_REGISTRYINDEX, fnRef);
  if (lua_getinfo(L, ">S", &ar) && ar.linedefined > 0)
    where = std::string(ar.short_src) + ":" + Format::Int(ar.linedefined) + ": ";
  throw LuaError(where + "result of the Lua function: " + what, TracebackHere(L));
}

void LuaEnvCore::ProtectedCall(lua_State* L, int nargs, int nresults) {
  if (!lua_checkstack(L, LUA_MINSTACK)) throw LuaError("Lua stack overflow");
  int fn = lua_gettop(L) - nargs;
  lua_pushcfunction(L, &MessageHandler);
  lua_insert(L, fn);
  CallAboveHandler(L, fn, nresults);
  lua_remove(L, fn);
}

void LuaEnvCore::RunProtected(lua_State* L, void (*run)(void*, lua_State*), void* data) {
  struct Job {
    void (*run)(void*, lua_State*);
    void* data;
  } job{run, data};
  lua_pushcfunction(L, [](lua_State* S) -> int {
    auto* j = static_cast<Job*>(lua_touserdata(S, 1));
    lua_remove(S, 1);
    bool failed = false;
    try {
      j->run(j->data, S);
    } catch (const std::exception& e) {
      lua_pushstring(S, e.what());
      failed = true;
    }
    if (failed) return lua_error(S);
    return 0;
  });
  lua_pushlightuserdata(L, &job);
  ProtectedCall(L, 1, 0);
}

// ---------------------------------------------------------------- loaders

void LuaEnvCore::AddLoader(Loader loader) {
  if (!loader || !IsOpen()) return;
  mLoaders.push_back(std::move(loader));
  if (mSearcherInstalled) return;
  mSearcherInstalled = true;
  Protected(mL, [](lua_State* L) {
    lua_getglobal(L, "package");
    if (lua_getfield(L, -1, "searchers") != LUA_TTABLE) luaL_error(L, "package.searchers is missing");
    lua_Integer n = static_cast<lua_Integer>(lua_rawlen(L, -1));
    for (lua_Integer i = n; i >= 2; --i) {
      lua_rawgeti(L, -1, i);
      lua_rawseti(L, -2, i + 1);
    }
    lua_pushcfunction(L, &LuaEnvCore::Searcher);
    lua_rawseti(L, -2, 2);
  });
}

int LuaEnvCore::Searcher(lua_State* L) {
  LuaEnvCore& core = Of(L);
  std::string name = luaL_checkstring(L, 1);
  std::string failure;
  for (size_t i = 0; i < core.mLoaders.size(); ++i) {
    Loader loader = core.mLoaders[i];  // a loader may add loaders
    std::string path = name;
    std::optional<std::string> source;
    try {
      source = loader(path);
    } catch (const std::exception& e) {
      failure = e.what();
    }
    if (!failure.empty()) break;
    if (!source) continue;
    std::string chunk = "@" + path;
    if (luaL_loadbufferx(L, source->data(), source->size(), chunk.c_str(), "t") != LUA_OK) {
      failure = std::string("error loading module '") + name + "' from '" + path + "':\n\t" + lua_tostring(L, -1);
      break;
    }
    lua_pushstring(L, path.c_str());
    return 2;
  }
  if (!failure.empty()) {
    lua_pushstring(L, failure.c_str());
    return lua_error(L);
  }
  lua_pushfstring(L, "no custom loader found '%s'", name.c_str());
  return 1;
}

// ---------------------------------------------------------------- subscriptions

int LuaEnvCore::AddSubscription(std::function<void()> remove, bool removeAtClose) {
  int key = mNextSubscription++;
  mSubscriptions[key] = {std::move(remove), removeAtClose};
  return key;
}

void LuaEnvCore::RemoveSubscription(int key) {
  auto it = mSubscriptions.find(key);
  if (it == mSubscriptions.end()) return;
  auto remove = std::move(it->second.remove);
  mSubscriptions.erase(it);
  if (remove) remove();
}

// ---------------------------------------------------------------- classes

LuaClass& LuaEnvCore::AddClass(int key) {
  if (key >= static_cast<int>(mClasses.size())) mClasses.resize(key + 1);
  auto& slot = mClasses[key];
  if (!slot) {
    slot = std::make_unique<LuaClass>();
    slot->key = key;
  }
  return *slot;
}

LuaClass* LuaEnvCore::FindEngineClass(const TypeInfo* type) const {
  auto it = mEngineClasses.find(type);
  return it == mEngineClasses.end() ? nullptr : it->second;
}

void LuaEnvCore::SetEngineClass(const TypeInfo* type, LuaClass& cls, bool replace) {
  auto& slot = mEngineClasses[type];
  if (!slot || replace) slot = &cls;
}

// ---------------------------------------------------------------- warnings

void LuaEnvCore::Warn(void* ud, const char* message, int tocont) {
  auto* core = static_cast<LuaEnvCore*>(ud);
  if (!tocont && core->mWarning.empty() && message[0] == '@') {  // control message
    std::string control = message + 1;
    if (control == "on") core->mWarningsOn = true;
    if (control == "off") core->mWarningsOn = false;
    return;
  }
  // Called from inside Lua (collections too): nothing may be thrown from here.
  try {
    core->mWarning += message;
    if (tocont) return;
    // Lua reports an error in a finalizer only as a warning; it is an error all
    // the same, and "@off" must not hide it. Finalizers run without a message
    // handler and their stack is gone by now, so it comes without one.
    if (core->mWarning.rfind(kFinalizerError, 0) == 0) Log::Error("Lua warning: " + core->mWarning);
    else if (core->mWarningsOn) Log::Warning("Lua warning: " + core->mWarning);
  } catch (const std::exception&) {
  }
  core->mWarning.clear();
}

}  // namespace Engine::Lua
