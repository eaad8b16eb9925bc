#pragma once
// The Lua surface of one C++ class, declared in one place (its "Foo_lua.cpp"):
//
//   void BindQVUtilsLua(Engine::Lua::LuaEnv& env) {
//     Engine::Lua::ClassBinder<QVUtils>(env, "QVUtils")
//         .Function("GetVersion", &QVUtils::GetVersion)        // CS.QVUtils.GetVersion()
//         .StaticProperty("isReady", &QVUtils::IsReady)         // CS.QVUtils.isReady
//         .StaticEvent("OnBannerShow", QVUtils::OnBannerShow)   // CS.QVUtils.OnBannerShow("+", fn)
//         .Method("Play", &QVUtils::Play)                       // obj:Play(...)
//         .Property("volume", &QVUtils::GetVolume, &QVUtils::SetVolume)  // obj.volume
//         .Enum<QVUtils::emState>("emState");                   // CS.QVUtils.emState.Completed
//   }
//
// Functions bound twice under one name are told apart by argument count, then
// by the kinds of the arguments (engine/lua/LuaOverloads.h).
// Engine classes find their base through T::Base; others name it with Base<B>().
// A registered type's serialised fields (engine/core/FieldDef.h) become Lua
// fields of the same names when the class is first exported; a binding needs a
// line only where Lua differs (read-only, another name, another conversion).
#include <lua.hpp>

#include <string>
#include <tuple>
#include <utility>

#include "engine/core/Event.h"
#include "engine/core/FieldDef.h"
#include "engine/core/PerRun.h"
#include "engine/lua/LuaCall.h"
#include "engine/lua/LuaCallback.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaEnum.h"
#include "engine/lua/LuaEnv.h"

namespace Engine::Lua {

// Binds the userdata (or any value) on top of the stack as `name` of the class
// table (static) or of the methods table (method); a second binding of the same
// name becomes an overload (engine/lua/LuaOverloads.h). Pops the value.
void AddFunction(lua_State* L, LuaClass& cls, const std::string& name, bool method, lua_CFunction entry);
// Sets table[name] = top of the stack (a property accessor or a plain value) and pops it.
void SetInRegistryTable(lua_State* L, int tableRef, const std::string& name);
// table[name] = nil
void ClearInRegistryTable(lua_State* L, int tableRef, const std::string& name);
void SetInClassTable(lua_State* L, const LuaClass& cls, const std::string& name);
void SetMeta(lua_State* L, const LuaClass& cls, const std::string& name);
void SetConstructor(lua_State* L, const LuaClass& cls);

// ---- events: ("+", fn) adds fn, ("-", fn) removes what the same fn added
char EventOp(lua_State* L, int opIndex);
// Pushes the bookkeeping table of one event owner (key: light userdata).
void PushEventBook(lua_State* L, int booksIndex, void* owner);
void RememberSubscription(lua_State* L, int bookIndex, int fnIndex, int key);
void ForgetSubscription(lua_State* L, int bookIndex, int fnIndex);
void PushEventBooks(lua_State* L);  // a fresh table of books

template <class... A>
int StaticEventThunk(lua_State* L, BoundBase* base) {
  auto* b = static_cast<Bound<Engine::Event<A...>*>*>(base);
  try {
    char op = EventOp(L, 1);
    PushEventBook(L, lua_upvalueindex(2), b->fn);
    int book = lua_gettop(L);
    if (op == '+') {
      Engine::Event<A...>* event = b->fn;
      int id = event->Add(LuaStack<std::function<void(A...)>>::Get(L, 2));
      int key = LuaEnvCore::Of(L).AddSubscription([event, id] { event->Remove(id); }, true);
      RememberSubscription(L, book, 2, key);
    } else {
      ForgetSubscription(L, book, 2);
    }
    return 0;
  } catch (const std::exception& e) {
    RaiseBindingError(L, *b, e, 1);
  }
}

template <class T, class Access, class... A>
int InstanceEventThunk(lua_State* L, BoundBase* base) {
  auto* b = static_cast<Bound<Access>*>(base);
  try {
    T* self = SelfOf<T>(L, *b);
    char op = EventOp(L, 2);
    PushEventBook(L, lua_upvalueindex(2), IdentityOf(*ToBox(L, 1)));
    int book = lua_gettop(L);
    if (op == '+') {
      Access access = b->fn;
      int id = access(*self).Add(LuaStack<std::function<void(A...)>>::Get(L, 3));
      int key = 0;
      LuaEnvCore& core = LuaEnvCore::Of(L);
      if constexpr (std::is_base_of_v<Object, T>) {
        // An engine object may be freed first; its token tells.
        auto token = static_cast<Object*>(self)->Token();
        key = core.AddSubscription([token, self, access, id] { if (token->object) access(*self).Remove(id); }, true);
      } else {
        key = core.AddSubscription([self, access, id] { access(*self).Remove(id); }, false);
      }
      RememberSubscription(L, book, 3, key);
    } else {
      ForgetSubscription(L, book, 3);
    }
    return 0;
  } catch (const std::exception& e) {
    RaiseBindingError(L, *b, e, 2);
  }
}

template <class T>
class ClassBinder {
 public:
  ClassBinder(LuaEnv& env, const std::string& fullName) : ClassBinder(env.State(), fullName) {}
  ClassBinder(lua_State* L, const std::string& fullName) : mL(L) {
    if (!L) throw LuaError("cannot export " + fullName + ": the Lua environment is closed");
    mClass = &ClassOf<T>(L);
    const bool first = !mClass->named;
    NameClass(L, *mClass, fullName);
    // Once: a later binder of the same class must not undo what the first one changed.
    if constexpr (HasSerialisedFields<T>)
      if (first) std::apply([this](const auto&... f) { (Field(f.name, f.member), ...); }, T::SerialisedFields());
  }

  const LuaClass& Class() const { return *mClass; }

  template <class B>
  ClassBinder& Base() {
    static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>);
    SetClassBase(mL, *mClass, ClassOf<B>(mL), &Upcast<T, B>);
    return *this;
  }

  // ---- statics: CS.Class.Name(...), CS.Class.name, CS.Class.name = v

  template <class F>
  ClassBinder& Function(const std::string& name, F fn) {
    auto callable = AsCallable(std::move(fn));
    using C = decltype(callable);
    MakeBound<C, &StaticThunk<C, 1>>(mL, std::move(callable), mClass, Qualified(name), BoundBase::Kind::Function);
    AddFunction(mL, *mClass, name, false, &ClosureEntry<&StaticThunk<C, 1>>);
    return *this;
  }
  // A plain C function that reads the stack itself.
  ClassBinder& RawFunction(const std::string& name, lua_CFunction fn) {
    lua_pushcfunction(mL, fn);
    SetInClassTable(mL, *mClass, name);
    return *this;
  }
  template <class G>
  ClassBinder& StaticProperty(const std::string& name, G getter) {
    using C = decltype(AsCallable(getter));
    MakeBound<C, &StaticThunk<C, 3>>(mL, AsCallable(getter), mClass, Qualified(name), BoundBase::Kind::StaticGetter);
    SetInRegistryTable(mL, mClass->staticGetters, name);
    return *this;
  }
  template <class G, class S>
  ClassBinder& StaticProperty(const std::string& name, G getter, S setter) {
    StaticProperty(name, std::move(getter));
    using C = decltype(AsCallable(setter));
    MakeBound<C, &StaticThunk<C, 3>>(mL, AsCallable(setter), mClass, Qualified(name), BoundBase::Kind::StaticSetter);
    SetInRegistryTable(mL, mClass->staticSetters, name);
    return *this;
  }
  template <class V>
  ClassBinder& StaticField(const std::string& name, V* variable) {
    return StaticProperty(name, [variable]() -> V { return *variable; },
                          [variable](V value) { *variable = std::move(value); });
  }
  // A per-run value reads and writes as the value it holds.
  template <class V, bool IsClass>
  ClassBinder& StaticField(const std::string& name, Engine::PerRun<V, IsClass>* variable) {
    return StaticField(name, &variable->Value());
  }
  template <class V>
  ClassBinder& Constant(const std::string& name, const V& value) {
    LuaStack<V>::Push(mL, value);
    SetInClassTable(mL, *mClass, name);
    return *this;
  }
  template <class... A>
  ClassBinder& StaticEvent(const std::string& name, Engine::Event<A...>& event) {
    MakeBound<Engine::Event<A...>*, &StaticEventThunk<A...>, ArityOf::None>(mL, &event, mClass, Qualified(name),
                                                             BoundBase::Kind::Function);
    PushEventBooks(mL);
    lua_pushcclosure(mL, &ClosureEntry<&StaticEventThunk<A...>>, 2);
    SetInClassTable(mL, *mClass, name);
    return *this;
  }
  // CS.Class.name = E's names table
  template <NamedEnum E>
  ClassBinder& Enum(const std::string& name) {
    BindEnumAt<E>(mL, mClass->fullName + "." + name);
    return *this;
  }
  // CS.Class(...) makes an object: factory answers T (a copy in the userdata),
  // T* or std::shared_ptr<T>.
  template <class F>
  ClassBinder& Constructor(F factory) {
    using C = decltype(AsCallable(factory));
    MakeBound<C, &StaticThunk<C, 2>>(mL, AsCallable(factory), mClass, Qualified("new"), BoundBase::Kind::Function);
    lua_pushcclosure(mL, &ClosureEntry<&StaticThunk<C, 2>>, 1);
    SetConstructor(mL, *mClass);
    return *this;
  }

  // ---- instances: obj:Method(...), obj.name, obj.name = v

  // fn: a member function, or a callable taking the object (T& or T*) first.
  template <class F>
  ClassBinder& Method(const std::string& name, F fn) {
    auto callable = AsCallable(std::move(fn));
    using C = decltype(callable);
    MakeBound<C, &MemberThunk<T, C, 2>, ArityOf::Member>(mL, std::move(callable), mClass, Qualified(name),
                                              BoundBase::Kind::Method);
    AddFunction(mL, *mClass, name, true, &ClosureEntry<&MemberThunk<T, C, 2>>);
    return *this;
  }
  ClassBinder& RawMethod(const std::string& name, lua_CFunction fn) {
    lua_pushcfunction(mL, fn);
    SetInRegistryTable(mL, mClass->methods, name);
    return *this;
  }
  // Read-only: a setter bound before under the name (a registered field's) goes.
  template <class G>
  ClassBinder& Property(const std::string& name, G getter) {
    Getter(name, std::move(getter));
    ClearInRegistryTable(mL, mClass->setters, name);
    return *this;
  }
  template <class G, class S>
  ClassBinder& Property(const std::string& name, G getter, S setter) {
    Getter(name, std::move(getter));
    using C = decltype(AsCallable(setter));
    MakeBound<C, &MemberThunk<T, C, 3>, ArityOf::Member>(mL, AsCallable(setter), mClass, Qualified(name),
                                              BoundBase::Kind::Setter);
    SetInRegistryTable(mL, mClass->setters, name);
    return *this;
  }
  template <class V, class C>
  ClassBinder& Field(const std::string& name, V C::*member) {
    static_assert(std::is_base_of_v<C, T>);
    return Property(name, [member](const T& self) -> V { return self.*member; },
                    [member](T& self, V value) { self.*member = std::move(value); });
  }
  template <class V, class C>
  ClassBinder& ReadOnlyField(const std::string& name, V C::*member) {
    static_assert(std::is_base_of_v<C, T>);
    return Property(name, [member](const T& self) -> V { return self.*member; });
  }
  // Takes a registered field out of Lua (one that Lua knows by another name).
  ClassBinder& Without(const std::string& name) {
    ClearInRegistryTable(mL, mClass->getters, name);
    ClearInRegistryTable(mL, mClass->setters, name);
    return *this;
  }
  // A std::function field that Lua sets to a function or nil and reads back
  // (LuaCallbackField); the function is called through a LoggedCallback, so a
  // Lua error in it is logged and never thrown into the C++ that calls it.
  template <class Sig, class C>
  ClassBinder& CallbackField(const std::string& name, std::function<Sig> C::*member) {
    static_assert(std::is_base_of_v<C, T>);
    std::string label = Qualified(name);
    return Property(name, [member](const T& self) { return LuaCallbackField<Sig>{self.*member}; },
                    [member, label](T& self, const LuaFunction& fn) { self.*member = Logged<Sig>(fn, label); });
  }
  template <class... A, class C>
  ClassBinder& InstanceEvent(const std::string& name, Engine::Event<A...> C::*member) {
    static_assert(std::is_base_of_v<C, T>);
    auto access = [member](T& self) -> Engine::Event<A...>& { return self.*member; };
    return BindInstanceEvent<decltype(access), A...>(name, access);
  }
  // access: a callable answering the event of an object, Event<A...>&(T&).
  template <class... A, class Access>
  ClassBinder& InstanceEvent(const std::string& name, Access access) {
    return BindInstanceEvent<Access, A...>(name, access);
  }
  // A metamethod of the objects ("__add", "__eq", "__tostring", ...); all its
  // arguments are converted (the object included).
  template <class F>
  ClassBinder& Meta(const std::string& name, F fn) {
    PushCallable(mL, std::move(fn), Qualified(name));
    SetMeta(mL, *mClass, name);
    return *this;
  }
  ClassBinder& RawMeta(const std::string& name, lua_CFunction fn) {
    lua_pushcfunction(mL, fn);
    SetMeta(mL, *mClass, name);
    return *this;
  }

 private:
  std::string Qualified(const std::string& member) const { return mClass->fullName + "." + member; }

  template <class G>
  void Getter(const std::string& name, G getter) {
    using C = decltype(AsCallable(getter));
    MakeBound<C, &MemberThunk<T, C, 2>, ArityOf::Member>(mL, AsCallable(getter), mClass, Qualified(name),
                                              BoundBase::Kind::Getter);
    SetInRegistryTable(mL, mClass->getters, name);
  }

  template <class Access, class... A>
  ClassBinder& BindInstanceEvent(const std::string& name, Access access) {
    MakeBound<Access, &InstanceEventThunk<T, Access, A...>, ArityOf::None>(mL, access, mClass, Qualified(name),
                                                            BoundBase::Kind::Method);
    PushEventBooks(mL);
    lua_pushcclosure(mL, &ClosureEntry<&InstanceEventThunk<T, Access, A...>>, 2);
    SetInRegistryTable(mL, mClass->methods, name);
    return *this;
  }

  lua_State* mL;
  LuaClass* mClass;
};

}  // namespace Engine::Lua
