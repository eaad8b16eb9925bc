#pragma once
// The Lua surface of a serialised event (engine/core/SerialisedEvent.h), as
// scripts use it: e:AddListener(fn), e:RemoveListener(fn) (the same function
// removes what it added), e:RemoveAllListeners(), e:Invoke(...),
// e:GetPersistentEventCount(). A listener's Lua error is logged with the event's
// name and stops neither the raise nor the C++ that raised it. Listeners an
// environment added go when it closes.
#include <memory>
#include <string>

#include "engine/core/SerialisedEvent.h"
#include "engine/lua/ClassBinder.h"

namespace Engine::Lua {

template <class E, bool Add>
int SerialisedListenerThunk(lua_State* L, BoundBase* base) {
  auto* b = static_cast<Bound<int>*>(base);
  try {
    E* self = SelfOf<E>(L, *b);
    if (!lua_isfunction(L, 2)) ThrowTypeError(L, 2, "function");
    LuaBox* box = ToBox(L, 1);
    PushEventBook(L, lua_upvalueindex(2), IdentityOf(*box));
    const int book = lua_gettop(L);
    if constexpr (Add) {
      const auto id = self->AddListener(Logged<typename E::Signature>(LuaStack<LuaFunction>::Get(L, 2), b->name));
      std::weak_ptr<void> alive = box->keep;
      const int key = LuaEnvCore::Of(L).AddSubscription(
          [alive, self, id] {
            if (auto held = alive.lock()) self->RemoveListener(id);
          },
          true);
      RememberSubscription(L, book, 2, key);
    } else {
      ForgetSubscription(L, book, 2);
    }
    return 0;
  } catch (const std::exception& e) {
    RaiseBindingError(L, *b, e, 2);
  }
}

template <class E, bool Add>
void BindSerialisedListenerForm(lua_State* L, LuaClass& cls, int books, const char* name) {
  MakeBound<int, &SerialisedListenerThunk<E, Add>, ArityOf::None>(L, 0, &cls, cls.fullName + "." + name,
                                                                   BoundBase::Kind::Method);
  lua_pushvalue(L, books);
  lua_pushcclosure(L, &ClosureEntry<&SerialisedListenerThunk<E, Add>>, 2);
  SetInRegistryTable(L, cls.methods, name);
}

// Binds E (a SerialisedEvent or a type derived from one) under fullName.
template <class E>
ClassBinder<E> BindSerialisedEvent(LuaEnv& env, const std::string& fullName) {
  ClassBinder<E> binder(env, fullName);
  lua_State* L = env.State();
  LuaClass& cls = ClassOf<E>(L);
  // Both forms share one book of subscriptions, so a remove finds what the add kept.
  PushEventBooks(L);
  const int books = lua_gettop(L);
  BindSerialisedListenerForm<E, true>(L, cls, books, "AddListener");
  BindSerialisedListenerForm<E, false>(L, cls, books, "RemoveListener");
  lua_pop(L, 1);
  binder.Method("RemoveAllListeners", [](E& e) { e.RemoveAllListeners(); })
      .Method("GetPersistentEventCount", [](const E& e) { return e.GetPersistentEventCount(); })
      .Method("Invoke", &E::Invoke);
  return binder;
}

}  // namespace Engine::Lua
