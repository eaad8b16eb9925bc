#pragma once
// The state behind a LuaEnv. References into the environment (tables, functions,
// callbacks) hold it weakly, so they stay safe once the environment is closed.
#include <lua.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/lua/LuaTimeLimit.h"

namespace Engine {
struct TypeInfo;
}

namespace Engine::Lua {

struct LuaClass;

class LuaEnvCore : public std::enable_shared_from_this<LuaEnvCore> {
 public:
  using Loader = std::function<std::optional<std::string>(std::string& path)>;

  static std::shared_ptr<LuaEnvCore> Open();
  ~LuaEnvCore();
  LuaEnvCore(const LuaEnvCore&) = delete;
  LuaEnvCore& operator=(const LuaEnvCore&) = delete;

  static LuaEnvCore& Of(lua_State* L) { return **static_cast<LuaEnvCore**>(lua_getextraspace(L)); }

  // Null once closed (or while closing: nothing may enter Lua then).
  lua_State* State() const { return mClosing ? nullptr : mL; }
  bool IsOpen() const { return mL && !mClosing; }
  // Closes now, or when the outermost call into Lua returns if one is running.
  void Close();

  // Held by every C++ entry into Lua, so that a close asked from inside a call
  // waits for the call to return instead of freeing the running state (the core
  // keeps itself alive until then). The outermost entry is one call for the
  // time limit. Null is allowed: State() answers null.
  class Entry {
   public:
    explicit Entry(LuaEnvCore* core) : mCore(core) {
      if (mCore && mCore->mDepth++ == 0) mCore->mCall.Begin();
    }
    ~Entry() {
      if (!mCore || --mCore->mDepth != 0) return;
      mCore->mCall.label = nullptr;
      if (mCore->mClosePending) mCore->FinishPendingClose();
    }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
    lua_State* State() const { return mCore ? mCore->State() : nullptr; }
    // Names the call in a time-limit stop; only the outermost entry's counts,
    // and the text must outlive the entry.
    void SetLabel(const std::string& label) const {
      if (mCore && mCore->mDepth == 1) mCore->mCall.label = &label;
    }

   private:
    LuaEnvCore* mCore;
  };

  // Runs work(L) in protected mode: a Lua error or a C++ exception inside it
  // comes out as LuaError with the message and the Lua stack.
  template <class Work>
  static void Protected(lua_State* L, Work&& work) {
    struct Adapter {
      static void Run(void* data, lua_State* state) { (*static_cast<std::remove_reference_t<Work>*>(data))(state); }
    };
    RunProtected(L, &Adapter::Run, &work);
  }
  static void RunProtected(lua_State* L, void (*run)(void*, lua_State*), void* data);
  // Calls the function below nargs arguments with the message handler; throws
  // LuaError on failure (the stack is back to below the function then).
  static void ProtectedCall(lua_State* L, int nargs, int nresults);
  // The fast form for calls from C++: the message handler is at `handler`, the
  // function right above it, then its arguments up to the top.
  static int PushHandler(lua_State* L);  // answers the handler's index
  static void CallAboveHandler(lua_State* L, int handler, int nresults) {
    int status = lua_pcall(L, lua_gettop(L) - handler - 1, nresults, handler);
    if (status != LUA_OK) ThrowCallError(L, handler);
  }
  [[noreturn]] static void ThrowCallError(lua_State* L, int handler);
  // A function (registry reference fnRef) answered a result of the wrong kind:
  // the error names where the function is defined.
  [[noreturn]] static void ThrowResultError(lua_State* L, int fnRef, const std::string& what);
  // Splits "message\nstack traceback:..." as the message handler builds it.
  static void SplitTraceback(const std::string& full, std::string& message, std::string& traceback);
  // The one message handler of calls from C++: the message (a non-string
  // error object gets the position and a text), then the Lua stack where the
  // error was raised. Runs only on error.
  static int MessageHandler(lua_State* L);
  // "stack traceback:..." of the code running on L now, for errors no message
  // handler saw (a chunk that does not compile); empty when it cannot be made.
  static std::string TracebackHere(lua_State* L);

  // ---- module loaders (tried in order, before the standard searchers)
  void AddLoader(Loader loader);

  // ---- event subscriptions made from Lua; removed when the environment closes
  int AddSubscription(std::function<void()> remove, bool removeAtClose);
  void RemoveSubscription(int key);

  // ---- exported classes, by the key of their C++ type
  LuaClass* FindClass(int key) const {
    return key < static_cast<int>(mClasses.size()) ? mClasses[key].get() : nullptr;
  }
  LuaClass& AddClass(int key);
  LuaClass* FindEngineClass(const TypeInfo* type) const;
  void SetEngineClass(const TypeInfo* type, LuaClass& cls, bool replace);

  // Registry slots of the binding machinery.
  int mObjectCache = LUA_NOREF;  // light key -> userdata, weak values: one userdata per object
  int mBoundMeta = LUA_NOREF;    // metatable of bound C++ callables
  int mRoot = LUA_NOREF;         // the CS table
  // The call running now, for the time-limit hook.
  LuaTimeLimit::Call mCall;

 private:
  LuaEnvCore() = default;
  void CloseNow();
  void FinishPendingClose();
  static int Searcher(lua_State* L);
  static void Warn(void* ud, const char* message, int tocont);

  lua_State* mL = nullptr;
  bool mClosing = false;
  bool mClosePending = false;
  int mDepth = 0;
  std::shared_ptr<LuaEnvCore> mSelf;  // held while a close waits for a call to return

  std::vector<Loader> mLoaders;
  bool mSearcherInstalled = false;

  struct Subscription {
    std::function<void()> remove;
    bool removeAtClose;
  };
  std::map<int, Subscription> mSubscriptions;
  int mNextSubscription = 1;

  std::vector<std::unique_ptr<LuaClass>> mClasses;
  std::unordered_map<const TypeInfo*, LuaClass*> mEngineClasses;

  std::string mWarning;  // pieces of a warning being written
  bool mWarningsOn = true;
};

}  // namespace Engine::Lua
