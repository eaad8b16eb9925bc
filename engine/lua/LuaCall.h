#pragma once
// Calling C++ from Lua: the arguments of a callable are read from the stack
// with LuaStack, its result pushed back, and any C++ exception turned into a
// Lua error in one place (RaiseBindingError). Each bound callable is a C
// closure with the callable in its upvalue, so a call costs no lookup and no
// allocation beyond what the arguments themselves need.
#include <lua.hpp>

#include <array>
#include <exception>
#include <functional>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaOverloads.h"
#include "engine/lua/LuaStack.h"

namespace Engine::Lua {

template <class... T>
struct TypeList {};

// ---- what a callable takes and answers

template <class F>
struct CallableTraits : CallableTraits<decltype(&F::operator())> {};
template <class R, class... A>
struct CallableTraits<R (*)(A...)> {
  using Result = R;
  using Args = TypeList<A...>;
};
template <class R, class... A>
struct CallableTraits<R (*)(A...) noexcept> : CallableTraits<R (*)(A...)> {};
template <class R, class C, class... A>
struct CallableTraits<R (C::*)(A...)> : CallableTraits<R (*)(A...)> {};
template <class R, class C, class... A>
struct CallableTraits<R (C::*)(A...) const> : CallableTraits<R (*)(A...)> {};
template <class R, class C, class... A>
struct CallableTraits<R (C::*)(A...) noexcept> : CallableTraits<R (*)(A...)> {};
template <class R, class C, class... A>
struct CallableTraits<R (C::*)(A...) const noexcept> : CallableTraits<R (*)(A...)> {};

// A member function as a callable taking its object first.
template <class M>
struct MemberCall;
template <class R, class C, class... A>
struct MemberCall<R (C::*)(A...)> {
  R (C::*m)(A...);
  R operator()(C& self, A... a) const { return (self.*m)(std::forward<A>(a)...); }
};
template <class R, class C, class... A>
struct MemberCall<R (C::*)(A...) const> {
  R (C::*m)(A...) const;
  R operator()(const C& self, A... a) const { return (self.*m)(std::forward<A>(a)...); }
};
template <class R, class C, class... A>
struct MemberCall<R (C::*)(A...) noexcept> : MemberCall<R (C::*)(A...)> {
  MemberCall(R (C::*f)(A...) noexcept) : MemberCall<R (C::*)(A...)>{f} {}
};
template <class R, class C, class... A>
struct MemberCall<R (C::*)(A...) const noexcept> : MemberCall<R (C::*)(A...) const> {
  MemberCall(R (C::*f)(A...) const noexcept) : MemberCall<R (C::*)(A...) const>{f} {}
};

template <class F>
auto AsCallable(F f) {
  if constexpr (std::is_member_function_pointer_v<F>) return MemberCall<F>{f};
  else return f;
}

// ---- one argument

template <class A, bool IsState = std::is_same_v<std::remove_cvref_t<A>, lua_State*>>
struct Arg {
  using D = std::remove_cvref_t<A>;
  using Got = decltype(LuaStack<D>::Get(std::declval<lua_State*>(), 0));
  static constexpr bool kByRef = std::is_reference_v<Got>;
  using Stored = std::conditional_t<kByRef, std::remove_reference_t<Got>*, Got>;
  static constexpr int kConsumes = 1;
  static constexpr bool kOptional = IsOptional<D>::value;

  static Stored Fetch(lua_State* L, int idx) {
    if constexpr (kByRef) return &LuaStack<D>::Get(L, idx);
    else return LuaStack<D>::Get(L, idx);
  }
  static decltype(auto) Pass(Stored& s) {
    if constexpr (kByRef) return static_cast<std::remove_reference_t<Got>&>(*s);
    else if constexpr (std::is_lvalue_reference_v<A>) return static_cast<Stored&>(s);
    else return static_cast<Stored&&>(s);
  }
};

// lua_State* parameters get the state and take no Lua argument.
template <class A>
struct Arg<A, true> {
  using Stored = lua_State*;
  static constexpr int kConsumes = 0;
  static constexpr bool kOptional = true;
  static Stored Fetch(lua_State* L, int) { return L; }
  static Stored Pass(Stored s) { return s; }
};

template <class... A>
constexpr std::array<int, sizeof...(A)> LuaOffsets() {
  std::array<int, sizeof...(A)> out{};
  [[maybe_unused]] int n = 0;
  [[maybe_unused]] size_t i = 0;
  ((out[i++] = n, n += Arg<A>::kConsumes), ...);
  return out;
}

template <class List>
struct Arity;
template <class... A>
struct Arity<TypeList<A...>> {
  static constexpr int Max() { return (0 + ... + Arg<A>::kConsumes); }
  // Lua arguments up to the last one that is not optional.
  static constexpr int Min() {
    int n = 0, required = 0;
    ((Arg<A>::kConsumes ? (++n, required = Arg<A>::kOptional ? required : n) : 0), ...);
    return required;
  }
};

template <class List>
struct PopFront;
template <class H, class... T>
struct PopFront<TypeList<H, T...>> {
  using Head = H;
  using Tail = TypeList<T...>;
};

// ---- results

template <class T>
struct IsTuple : std::false_type {};
template <class... T>
struct IsTuple<std::tuple<T...>> : std::true_type {};
template <class A, class B>
struct IsTuple<std::pair<A, B>> : std::true_type {};

// A result Lua receives as that many values (what a chunk answered, say).
struct LuaMultipleResults {
  std::vector<LuaValue> values;
};

template <class R>
int PushResult(lua_State* L, R&& value) {
  using D = std::remove_cvref_t<R>;
  if constexpr (std::is_same_v<D, LuaMultipleResults>) {
    const int n = static_cast<int>(value.values.size());
    if (!lua_checkstack(L, n)) throw std::runtime_error("too many results");
    for (const LuaValue& v : value.values) v.Push(L);
    return n;
  } else if constexpr (IsTuple<D>::value) {
    std::apply([L](auto&&... e) { (LuaStack<std::remove_cvref_t<decltype(e)>>::Push(L, e), ...); }, value);
    return static_cast<int>(std::tuple_size_v<D>);
  } else if constexpr (std::is_lvalue_reference_v<R> && BoundClass<D>) {
    LuaStack<std::remove_reference_t<R>*>::Push(L, &value);  // a reference into C++: by pointer, not a copy
    return 1;
  } else {
    LuaStack<D>::Push(L, value);
    return 1;
  }
}

template <class R, class F, class... A, size_t... I, class... Pre>
int ApplyArgs([[maybe_unused]] lua_State* L, F& f, [[maybe_unused]] int first, TypeList<A...>,
              std::index_sequence<I...>, Pre&&... pre) {
  [[maybe_unused]] constexpr auto offsets = LuaOffsets<A...>();
  std::tuple<typename Arg<A>::Stored...> args{Arg<A>::Fetch(L, first + offsets[I])...};
  if constexpr (std::is_void_v<R>) {
    std::invoke(f, std::forward<Pre>(pre)..., Arg<A>::Pass(std::get<I>(args))...);
    return 0;
  } else {
    return PushResult<R>(L, std::invoke(f, std::forward<Pre>(pre)..., Arg<A>::Pass(std::get<I>(args))...));
  }
}

// Calls f(pre..., args read from Lua starting at stack index `first`) and pushes its result.
template <class R, class F, class... A, class... Pre>
int CallWith(lua_State* L, F& f, int first, TypeList<A...> list, Pre&&... pre) {
  return ApplyArgs<R>(L, f, first, list, std::index_sequence_for<A...>{}, std::forward<Pre>(pre)...);
}

// ---- errors

// Raises the Lua error for an exception out of binding `b` (arguments read from
// `first` on): "bad argument #2 to 'QVUtils.Foo' (number expected, got string)",
// "Engine.GameObject.SetActive: object was destroyed", "QVUtils.Foo: <what()>".
[[noreturn]] void RaiseBindingError(lua_State* L, const BoundBase& b, const std::exception& e, int first);

// The object a method or property was called on, as T.
template <class T>
T* SelfOf(lua_State* L, const BoundBase& b) {
  if (LuaBox* box = ToBox(L, 1)) {
    if (box->IsDead()) throw LuaDestroyedError();
    if (void* p = CastBox(*box, *b.cls)) return static_cast<T*>(p);
  }
  throw LuaTypeError(1, b.cls->fullName + " expected, got " + DescribeAt(L, 1));
}

template <class P, class T>
decltype(auto) SelfAs(T* self) {
  if constexpr (std::is_pointer_v<std::remove_cvref_t<P>>) return static_cast<std::remove_cvref_t<P>>(self);
  else return static_cast<std::remove_reference_t<P>&>(*self);
}

// ---- thunks: static (no self) and member (self at 1)

template <class F, int First>
int StaticThunk(lua_State* L, BoundBase* base) {
  auto* b = static_cast<Bound<F>*>(base);
  using Traits = CallableTraits<F>;
  try {
    return CallWith<typename Traits::Result>(L, b->fn, First, typename Traits::Args{});
  } catch (const std::exception& e) {
    RaiseBindingError(L, *b, e, First);
  }
}

template <class T, class F, int First>
int MemberThunk(lua_State* L, BoundBase* base) {
  auto* b = static_cast<Bound<F>*>(base);
  using Traits = CallableTraits<F>;
  using Split = PopFront<typename Traits::Args>;
  try {
    T* self = SelfOf<T>(L, *b);
    return CallWith<typename Traits::Result>(L, b->fn, First, typename Split::Tail{},
                                             SelfAs<typename Split::Head>(self));
  } catch (const std::exception& e) {
    RaiseBindingError(L, *b, e, First);
  }
}

template <int (*Thunk)(lua_State*, BoundBase*)>
int ClosureEntry(lua_State* L) {
  return Thunk(L, static_cast<BoundBase*>(lua_touserdata(L, lua_upvalueindex(1))));
}

enum class ArityOf { None, Function, Member };

template <class... A>
void SetParams(BoundBase& b, TypeList<A...>) {
  b.params = LuaParamsOf<A...>::kParams.data();
  b.paramCount = LuaParamsOf<A...>::kCount;
}

// Makes the userdata of a bound callable (left on the stack) with its thunk and arity.
template <class F, int (*Thunk)(lua_State*, BoundBase*), ArityOf Mode = ArityOf::Function>
Bound<F>* MakeBound(lua_State* L, F fn, LuaClass* cls, std::string name, BoundBase::Kind kind) {
  Bound<F>* b = NewBound(L, std::move(fn));
  b->thunk = Thunk;
  b->cls = cls;
  b->name = std::move(name);
  b->kind = kind;
  if constexpr (Mode == ArityOf::Member) {
    using Args = typename PopFront<typename CallableTraits<F>::Args>::Tail;
    b->minArgs = Arity<Args>::Min();
    b->maxArgs = Arity<Args>::Max();
    SetParams(*b, Args{});
  } else if constexpr (Mode == ArityOf::Function) {
    using Args = typename CallableTraits<F>::Args;
    b->minArgs = Arity<Args>::Min();
    b->maxArgs = Arity<Args>::Max();
    SetParams(*b, Args{});
  }
  return b;
}

template <class F>
void PushCallable(lua_State* L, F fn, const std::string& name) {
  auto callable = AsCallable(std::move(fn));
  using C = decltype(callable);
  MakeBound<C, &StaticThunk<C, 1>>(L, std::move(callable), nullptr, name, BoundBase::Kind::Function);
  lua_pushcclosure(L, &ClosureEntry<&StaticThunk<C, 1>>, 1);
}

}  // namespace Engine::Lua
