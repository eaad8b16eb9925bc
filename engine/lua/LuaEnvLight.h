#pragma once
// A Lua environment: one lua_State with the standard libraries as scripts may
// have them (engine/lua/LuaSafeLibs.h), the time limits (LuaTimeLimit.h), the
// CS table of exported classes, IsNull(obj), print into the engine log, and the
// module loaders of its host. Main thread only.
//
//   Engine::Lua::LuaEnv env;
//   env.AddLoader([](std::string& path) -> std::optional<std::string> { ... });
//   auto results = env.DoString("return require('GameMain')", "boot");
//
// This header is what holds and calls an environment (components, managers):
// no Lua header, no conversions. The template members (GetGlobal<T>,
// SetGlobal, LuaTable::Get<T>, LuaFunction::Invoke...) are defined in
// engine/lua/LuaStack.h; include engine/lua/LuaEnv.h where they are used.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lua/LuaError.h"
#include "engine/lua/LuaValue.h"

struct lua_State;

namespace Engine::Lua {

class LuaEnvCore;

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
  using Loader = std::function<std::optional<std::string>(std::string& path)>;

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
  T GetGlobal(const std::string& name) const;
  template <class T>
  void SetGlobal(const std::string& name, T&& value);
  LuaTable NewTable();

  // Loaders are tried in the order added, after package.preload and before the
  // Lua file searcher.
  void AddLoader(Loader loader);

  // Frees the state; references into it turn invalid. Asked from inside a call
  // into this environment, it happens when that call returns.
  void Close();
  void Dispose() { Close(); }
  bool IsClosed() const;

  // Null once closed.
  lua_State* State() const;
  const std::shared_ptr<LuaEnvCore>& Core() const { return mCore; }

 private:
  std::shared_ptr<LuaEnvCore> mCore;
};

}  // namespace Engine::Lua
