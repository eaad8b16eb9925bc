#pragma once
// Overloads of one name: the argument count chooses first (an exact count, else
// a range that leaves trailing optional arguments out). Among overloads of the
// same count:
//   1. the first bound whose parameters take the arguments as they are wins
//      (LuaParam::kinds: an int takes 3 and 3.0, a float any number, a string
//      only strings, T* the userdata of T or a class derived from it, or nil);
//   2. else the one overload whose conversions take them wins (a string
//      parameter takes 2.5, a bool anything); two or more are ambiguous.
// An ambiguous or unmatched call is a Lua error naming the member and the
// kinds of the arguments. A name with one overload of that count calls it
// straight, so its conversion errors read as they do without overloads.
//
// A LuaStack specialisation may state what it takes as it is with
// `static constexpr unsigned kLuaKinds`; without it, and outside the kinds
// below, a parameter is told apart by its conversion only.
#include <lua.hpp>

#include <array>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaStack.h"

namespace Engine::Lua {

class LuaEnv;

// The C function of a name bound more than once; upvalue 1 is its OverloadSet.
int CallOverload(lua_State* L);
// True when Lua cannot tell b from a: the same counts and the same kinds (a
// binding like that replaces the earlier one).
bool SameInLua(const BoundBase& a, const BoundBase& b);

template <class T>
struct IsLuaTableType : std::false_type {};
template <class T, class A>
struct IsLuaTableType<std::vector<T, A>> : std::true_type {};
template <class V, class C, class A>
struct IsLuaTableType<std::map<std::string, V, C, A>> : std::true_type {};
template <class V, class H, class E, class A>
struct IsLuaTableType<std::unordered_map<std::string, V, H, E, A>> : std::true_type {};
template <>
struct IsLuaTableType<Rect> : std::true_type {};
template <>
struct IsLuaTableType<Color> : std::true_type {};

template <class T>
struct IsLuaVector : std::false_type {};
template <glm::length_t N, glm::qualifier Q>
struct IsLuaVector<glm::vec<N, float, Q>> : std::true_type {};

template <class T>
struct IsLuaCallback : std::false_type {};
template <class Sig>
struct IsLuaCallback<std::function<Sig>> : std::true_type {};

// The exported class behind a handle type (T*, Ref<T>, std::shared_ptr<T>), else void.
template <class T>
struct HandleTarget {
  using type = void;
};
template <class T>
  requires std::is_class_v<T>
struct HandleTarget<T*> {
  using type = std::remove_cv_t<T>;
};
template <class T>
struct HandleTarget<Ref<T>> {
  using type = std::remove_cv_t<T>;
};
template <class T>
  requires std::is_class_v<T>
struct HandleTarget<std::shared_ptr<T>> {
  using type = std::remove_cv_t<T>;
};

// Tries a copy: reading a number as text changes the value in its slot, and a
// conversion that fails may leave values on the stack.
template <class D>
bool ConvertsAt(lua_State* L, int idx) {
  const int top = lua_gettop(L);
  lua_pushvalue(L, idx);
  bool ok = true;
  try {
    (void)LuaStack<D>::Get(L, top + 1);
  } catch (const std::exception&) {
    ok = false;
  }
  lua_settop(L, top);
  return ok;
}

// What a parameter of type D takes as it is.
template <class D>
constexpr LuaParam KindsOf() {
  using namespace LuaKind;
  using Target = typename HandleTarget<D>::type;
  if constexpr (requires { LuaStack<D>::kLuaKinds; }) return {LuaStack<D>::kLuaKinds};
  else if constexpr (IsOptional<D>::value) {
    LuaParam p = KindsOf<typename D::value_type>();
    p.kinds |= kNil;
    return p;
  } else if constexpr (std::is_same_v<D, bool>) return {kBoolean};
  else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>) return {kInteger};
  else if constexpr (std::is_floating_point_v<D>) return {kNumber};
  else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view> ||
                     std::is_same_v<D, const char*>)
    return {kString};
  else if constexpr (std::is_same_v<D, std::nullptr_t>) return {kNil};
  else if constexpr (std::is_same_v<D, LuaValue>) return {kAny};
  else if constexpr (std::is_same_v<D, LuaTable>) return {kTable | kNil};
  else if constexpr (std::is_same_v<D, LuaFunction> || IsLuaCallback<D>::value) return {kFunction | kNil};
  else if constexpr (std::is_same_v<D, MessageArg>) return {kNil | kBoolean | kNumber | kString};
  else if constexpr (std::is_same_v<D, const TypeInfo*>) return {kString | kTable};
  else if constexpr (std::is_same_v<D, nlohmann::json>) return {kNil | kBoolean | kNumber | kString | kTable};
  else if constexpr (IsLuaTableType<D>::value) return {kTable};
  else if constexpr (std::is_same_v<Target, LuaEnv>) return {kObject | kNil};  // its handle, any class
  else if constexpr (!std::is_void_v<Target>) return {kObject | kNil, &ClassOf<Target>};
  else if constexpr (BoundClass<D> || IsLuaVector<D>::value) return {kObject, &ClassOf<D>};  // vectors: tables by conversion
  else return {};
}

template <class A>
constexpr bool kTakesLuaArgument = !std::is_same_v<std::remove_cvref_t<A>, lua_State*>;

template <class D>
constexpr LuaParam ParamOf() {
  LuaParam p = KindsOf<D>();
  p.converts = &ConvertsAt<D>;
  return p;
}

template <class A>
constexpr void AddParam(LuaParam*& at) {
  if constexpr (kTakesLuaArgument<A>) *at++ = ParamOf<std::remove_cvref_t<A>>();
}

// The parameters of a callable taking A..., as Lua sees them (lua_State* takes none).
template <class... A>
struct LuaParamsOf {
  static constexpr int kCount = (0 + ... + (kTakesLuaArgument<A> ? 1 : 0));
  static constexpr std::array<LuaParam, kCount> kParams = [] {
    std::array<LuaParam, kCount> out{};
    [[maybe_unused]] LuaParam* at = out.data();
    (AddParam<A>(at), ...);
    return out;
  }();
};

}  // namespace Engine::Lua
