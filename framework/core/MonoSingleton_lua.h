#pragma once
// What every exported manager takes from its base MonoSingleton<T>: Startup,
// DestroySelf and Dispose (the manager's own when it overrides it).
#include "engine/lua/ClassBinder.h"

namespace MonoSingletonLua {

template <class M>
Engine::Lua::ClassBinder<M>& BindManagerBase(Engine::Lua::ClassBinder<M>& binder) {
  return binder.Method("Startup", [](M& m) { m.Startup(); })
      .Method("DestroySelf", [](M& m) { m.DestroySelf(); })
      .Method("Dispose", [](M& m) { m.Dispose(); });
}

}  // namespace MonoSingletonLua
