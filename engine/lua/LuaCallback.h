#pragma once
// Lua functions held by C++ as callbacks that run later, inside C++ work that a
// Lua error must not stop (a download step, a routine): the error is logged
// with the slot's name and the Lua stack, and the call answers R{}. The
// function is a registry reference, so it dies with its environment (a call
// after that does nothing but warn).
//
//   d->OnDone = Engine::Lua::Logged<void(GameDownloader*)>(fn, "GameDownloader.OnDone");
#include <exception>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/TracedError.h"
#include "engine/lua/LuaStack.h"

namespace Engine::Lua {

template <class Sig>
class LoggedCallback;

template <class R, class... A>
class LoggedCallback<R(A...)> {
 public:
  LoggedCallback(LuaFunction fn, std::string label) : mFn(std::move(fn)), mLabel(std::move(label)) {}

  R operator()(A... args) const {
    try {
      return mFn.template Invoke<R>(args...);
    } catch (const std::exception& e) {
      Log::Error(mLabel + ": " + ErrorText(e));
    }
    if constexpr (!std::is_void_v<R>) return R();
  }
  const LuaFunction& Function() const { return mFn; }

 private:

  LuaFunction mFn;
  std::string mLabel;
};

// The callback of a Lua function; empty for none (nil).
template <class Sig>
std::function<Sig> Logged(const LuaFunction& fn, const std::string& label) {
  if (!fn) return {};
  return LoggedCallback<Sig>(fn, label);
}

// A std::function field as Lua reads it: the Lua function set from Lua (nil in
// another environment), a C++ callable as a function, nothing as nil.
template <class Sig>
struct LuaCallbackField {
  std::function<Sig> fn;
};

template <class Sig>
struct LuaStack<LuaCallbackField<Sig>> {
  static void Push(lua_State* L, const LuaCallbackField<Sig>& field) {
    if (const auto* logged = field.fn.template target<LoggedCallback<Sig>>()) logged->Function().Push(L);
    else LuaStack<std::function<Sig>>::Push(L, field.fn);
  }
};

}  // namespace Engine::Lua
