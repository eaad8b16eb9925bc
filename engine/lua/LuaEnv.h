#pragma once
// A Lua environment: one lua_State with the standard libraries as scripts may
// have them (engine/lua/LuaSafeLibs.h), the time limits (LuaTimeLimit.h), the
// CS table of exported classes, IsNull(obj), print into the engine log, and the
// module loaders of its host. Main thread only.
//
//   Engine::Lua::LuaEnv env;
//   env.AddLoader([](std::string& path) -> std::optional<std::string> { ... });
//   auto results = env.DoString("return require('GameMain')", "boot");
#include <lua.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lua/LuaCall.h"
#include "engine/lua/LuaEnvCore.h"
#include "engine/lua/LuaError.h"
#include "engine/lua/LuaStack.h"
#include "engine/lua/LuaValue.h"

namespace Engine::Lua {

struct LuaRunResult {
  bool ok = false;
  std::string message;    // the error message when !ok
  std::string traceback;  // the Lua stack when !ok
  std::vector<LuaValue> values;
};

class LuaEnv {
 public:
  // Answers the source of a module, or nullopt to let the next loader try. The
  // module name comes in `path`; a loader may rewrite it to the file it found,
  // which then names the chunk in error messages ("@" + path).
  using Loader = LuaEnvCore::Loader;

  LuaEnv();
  ~LuaEnv();
  LuaEnv(const LuaEnv&) = delete;
  LuaEnv& operator=(const LuaEnv&) = delete;

  // Runs text as a chunk named chunkName (Lua shows it as [string "name"]; a
  // name starting with "@" or "=" reads as a file name). With envTable set, the
  // chunk reads and writes its globals there. Throws LuaError on a syntax or run
  // error, and when the environment is closed; LuaStopped when a time limit
  // stopped it (named by the text's first line).
  std::vector<LuaValue> DoString(std::string_view text, const std::string& chunkName = "chunk",
                                 const LuaTable& envTable = LuaTable());
  // The same, catching every error.
  LuaRunResult TryDoString(std::string_view text, const std::string& chunkName = "chunk",
                           const LuaTable& envTable = LuaTable());

  // An incremental collection step (cheap; once a frame).
  void Tick();
  void FullGc();
  size_t MemoryBytes() const;

  LuaTable Globals() const;
  LuaValue GetGlobal(const std::string& name) const { return Globals().Get(name); }
  template <class T>
  T GetGlobal(const std::string& name) const {
    return Globals().Get<T>(name);
  }
  template <class T>
  void SetGlobal(const std::string& name, T&& value) {
    Globals().Set(name, std::forward<T>(value));
  }
  LuaTable NewTable();

  // Loaders are tried in the order added, after package.preload and before the
  // Lua file searcher.
  void AddLoader(Loader loader);

  // Frees the state; references into it turn invalid. Asked from inside a call
  // into this environment, it happens when that call returns.
  void Close();
  void Dispose() { Close(); }
  bool IsClosed() const { return !mCore->IsOpen(); }

  // Null once closed.
  lua_State* State() const { return mCore->State(); }
  const std::shared_ptr<LuaEnvCore>& Core() const { return mCore; }

 private:
  std::shared_ptr<LuaEnvCore> mCore;
};

}  // namespace Engine::Lua
