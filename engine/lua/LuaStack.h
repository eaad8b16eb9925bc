/*
 * Chooses at compile time how a C++ type crosses the Lua stack, and builds typed table access and
 * function calls on that choice. A type without a specialisation of its own falls to the primary
 * template, which takes it for an exported class held in userdata. Containers and optionals
 * convert their parts by going back to LuaStack for the element type, so they nest freely. The
 * containers count on Push leaving exactly one value on top, and on Get leaving the slot where it
 * is. The table and function members at the end first enter the environment through
 * LuaEnvCore::Entry, and answer a default value when there is none to enter.
 */
#pragma once
// Conversions between C++ values and the Lua stack: LuaStack<T>::Push(L, value)
// and LuaStack<T>::Get(L, idx). Get throws LuaTypeError on a value of the wrong
// kind (the bindings turn it into a Lua error naming the class and member).
//
//   bool                      any value (Lua truthiness)
//   integers, enums           numbers (floats truncated toward zero, range checked)
//   float, double             numbers
//   std::string, string_view, const char*   strings (numbers are turned into text)
//   std::optional<T>          nil or none -> nullopt
//   std::vector<T>            array tables; std::map / unordered_map with string keys: tables
//   std::function<R(A...)>    Lua functions (nil -> empty)
//   LuaValue, LuaTable, LuaFunction
//   Vector2, Vector3, Vector4 userdata of Engine.Vector2/3/4, or tables {x=, y=, z=, w=}
//   Rect, Color, nlohmann::json   tables (engine/lua/LuaEngineTypes.h)
//   MessageArg                nil, boolean, number or string
//   const TypeInfo*           a type name or the class table of an engine class
//   T*, Ref<T>                the object's userdata; nil <-> null; a freed engine object reads as null
//   T (exported class)        pushed as a copy inside its userdata; read by reference
#include <lua.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/MessageArg.h"
#include "engine/core/Object.h"
#include "engine/core/TypeRegistry.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaEngineTypes.h"
#include "engine/lua/LuaEnvCore.h"
#include "engine/lua/LuaEnvLight.h"
#include "engine/lua/LuaError.h"
#include "engine/lua/LuaValue.h"

namespace Engine::Lua {

// "<expected> expected, got <what is there>".
[[noreturn]] void ThrowTypeError(lua_State* L, int idx, const std::string& expected);
// Prefixes the detail of a conversion error ("element 3: ...") keeping its index.
[[noreturn]] void ThrowNested(int idx, const std::string& where, const LuaTypeError& inner);
std::string ElementLabel(long long index);

// Binds a C++ callable as a Lua function (defined in engine/lua/LuaCall.h).
template <class F>
void PushCallable(lua_State* L, F fn, const std::string& name);

// ---- exported classes (the default)
template <class T, class Enable = void>
struct LuaStack {
  // Marks the primary template. The specialisations below do not carry it, which is how BoundClass
  // tells the two apart.
  static constexpr bool kBoundClass = true;
  static void Push(lua_State* L, const T& value) { PushValue<T>(L, value); }
  // The reference points into the object behind the userdata, not at a copy, so a caller that
  // keeps the value must copy it out. A destroyed object is an error here because a reference has
  // no null to fall back on; the T* form answers null instead.
  static T& Get(lua_State* L, int idx) {
    LuaClass& cls = ClassOf<T>(L);
    if (LuaBox* box = ToBox(L, idx)) {
      if (box->IsDead()) throw LuaTypeError(idx, "object was destroyed");
      if (void* p = CastBox(*box, cls)) return *static_cast<T*>(p);
    }
    ThrowTypeError(L, idx, cls.fullName);
  }
};

// True for every T that lands on the primary template. It does not show that the class was really
// exported.
template <class T>
concept BoundClass = requires { LuaStack<T>::kBoundClass; };

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// ---- scalars

template <>
struct LuaStack<bool> {
  // Reading never throws: only false, nil and an absent argument give false, so 0 and the empty
  // string are true, as in Lua.
  static void Push(lua_State* L, bool v) { lua_pushboolean(L, v); }
  static bool Get(lua_State* L, int idx) { return lua_toboolean(L, idx); }
};

template <class T>
struct LuaStack<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  // lua_Integer is signed, so a 64-bit unsigned value above its maximum would turn negative if
  // cast. Such a value goes as a float, which keeps the magnitude but may round the low digits.
  static void Push(lua_State* L, T v) {
    if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(lua_Integer)) {
      if (v > static_cast<T>(std::numeric_limits<lua_Integer>::max())) {
        lua_pushnumber(L, static_cast<lua_Number>(v));
        return;
      }
    }
    lua_pushinteger(L, static_cast<lua_Integer>(v));
  }
  static T Get(lua_State* L, int idx) {
    // Tests the type itself because lua_tointegerx would also accept a string such as "12".
    if (lua_type(L, idx) != LUA_TNUMBER) ThrowTypeError(L, idx, "number");
    int exact = 0;
    // exact is set for integers and for floats with a whole value that fits lua_Integer: 3.0
    // arrives here as 3, while 3.7 and 1e19 take the branch below.
    lua_Integer i = lua_tointegerx(L, idx, &exact);
    if (exact) {
      if (InRange(i)) return static_cast<T>(i);
    } else {
      double d = std::trunc(static_cast<double>(lua_tonumber(L, idx)));
      // The limits are powers of two, which a double holds exactly; the maximum of a 64-bit type
      // would round up. For int32_t, digits is 31, so d must lie in [-2^31, 2^31): 3.7 gives 3 and
      // 2147483648.5 is refused. For uint8_t the range is [0, 256), and -0.5 truncates to zero and
      // passes. NaN fails both comparisons and ends at the throw.
      const double hi = std::ldexp(1.0, std::numeric_limits<T>::digits);
      const double lo = std::is_signed_v<T> ? -hi : 0.0;
      if (d >= lo && d < hi) return static_cast<T>(d);
    }
    throw LuaTypeError(idx, "number out of range");
  }
  // Compares within one signedness at a time: the unsigned case rules out negatives first, so the
  // cast cannot turn -1 into a huge number that passes.
  static bool InRange(lua_Integer i) {
    if constexpr (std::is_signed_v<T>)
      return i >= static_cast<long long>(std::numeric_limits<T>::min()) &&
             i <= static_cast<long long>(std::numeric_limits<T>::max());
    else
      return i >= 0 && static_cast<unsigned long long>(i) <= std::numeric_limits<T>::max();
  }
};

template <class T>
struct LuaStack<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  // A float widens to lua_Number without loss; reading one back narrows it to the nearest float.
  static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
  static T Get(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TNUMBER) ThrowTypeError(L, idx, "number");
    return static_cast<T>(lua_tonumber(L, idx));
  }
};

// Enums travel as their underlying number. Get checks only that the number fits that type, not
// that it names an enumerator, so a switch over the result needs a default.
template <class T>
struct LuaStack<T, std::enable_if_t<std::is_enum_v<T>>> {
  using U = std::underlying_type_t<T>;
  static void Push(lua_State* L, T v) { LuaStack<U>::Push(L, static_cast<U>(v)); }
  static T Get(lua_State* L, int idx) { return static_cast<T>(LuaStack<U>::Get(L, idx)); }
};

template <>
struct LuaStack<std::nullptr_t> {
  // Get ignores the slot altogether, so it accepts a value of any kind.
  static void Push(lua_State* L, std::nullptr_t) { lua_pushnil(L); }
  static std::nullptr_t Get(lua_State*, int) { return nullptr; }
};

// ---- text

template <>
struct LuaStack<std::string_view> {
  static void Push(lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
  // The view points into memory owned by Lua and holds only while the string stays reachable
  // there, for example on the stack. A number in the slot is replaced by its text in place, so the
  // slot's type changes from number to string.
  static std::string_view Get(lua_State* L, int idx) {
    if (!lua_isstring(L, idx)) ThrowTypeError(L, idx, "string");
    size_t len = 0;
    const char* s = lua_tolstring(L, idx, &len);
    return {s, len};
  }
};

template <>
struct LuaStack<std::string> {
  static void Push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
  // Copies the bytes, embedded zeros included, so the result outlives the stack slot.
  static std::string Get(lua_State* L, int idx) { return std::string(LuaStack<std::string_view>::Get(L, idx)); }
};

template <>
struct LuaStack<const char*> {
  // lua_pushstring copies up to the first zero byte, and a null pointer becomes nil.
  static void Push(lua_State* L, const char* v) {
    if (v) lua_pushstring(L, v);
    else lua_pushnil(L);
  }
  // Hands out Lua's own buffer without its length: the pointer lives no longer than the string
  // value, and text with an embedded zero seems to end there.
  static const char* Get(lua_State* L, int idx) { return LuaStack<std::string_view>::Get(L, idx).data(); }
};

// ---- optional and containers

template <class T>
struct LuaStack<std::optional<T>> {
  static void Push(lua_State* L, const std::optional<T>& v) {
    if (v) LuaStack<T>::Push(L, *v);
    else lua_pushnil(L);
  }
  // Nil is caught before T is asked, so an optional of a pointer type reads nil as nullopt, not as
  // a null inside. T(...) copies when the inner Get answers a reference.
  static std::optional<T> Get(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return std::nullopt;
    return T(LuaStack<T>::Get(L, idx));
  }
};

template <class T, class A>
struct LuaStack<std::vector<T, A>> {
  // Elements go to 1, 2, 3 and so on. An element that pushes nil, such as an empty optional,
  // leaves a hole, and Lua may then report a shorter length.
  static void Push(lua_State* L, const std::vector<T, A>& v) {
    lua_createtable(L, static_cast<int>(v.size()), 0);
    lua_Integer i = 0;
    for (const auto& e : v) {
      LuaStack<T>::Push(L, e);
      lua_rawseti(L, -2, ++i);
    }
  }
  static std::vector<T, A> Get(lua_State* L, int idx) {
    if (!lua_istable(L, idx)) ThrowTypeError(L, idx, "table");
    // Each element is pushed above the table, so a relative index such as -1 would then mean the
    // element; the absolute one stays put.
    idx = lua_absindex(L, idx);
    std::vector<T, A> out;
    // Raw length and raw reads pass by __len and __index, so a proxy table shows only what it
    // stores itself.
    auto n = static_cast<lua_Integer>(lua_rawlen(L, idx));
    out.reserve(static_cast<size_t>(n));
    for (lua_Integer i = 1; i <= n; ++i) {
      lua_rawgeti(L, idx, i);
      try {
        out.push_back(T(LuaStack<T>::Get(L, -1)));
      } catch (const LuaTypeError& e) {
        ThrowNested(idx, ElementLabel(i), e);
      }
      lua_pop(L, 1);
    }
    return out;
  }
};

// Shared body of the two string-keyed map forms below; M decides the ordering or hashing.
template <class M>
struct LuaStringMap {
  using V = typename M::mapped_type;
  static void Push(lua_State* L, const M& m) {
    lua_createtable(L, 0, static_cast<int>(m.size()));
    for (const auto& [k, v] : m) {
      lua_pushlstring(L, k.data(), k.size());
      LuaStack<V>::Push(L, v);
      // The value is on top and its key under it, so the table is at -3. A value that pushes nil
      // stores nothing, and its key is missing from the table.
      lua_rawset(L, -3);
    }
  }
  static M Get(lua_State* L, int idx) {
    if (!lua_istable(L, idx)) ThrowTypeError(L, idx, "table");
    idx = lua_absindex(L, idx);
    M out;
    lua_pushnil(L);
    while (lua_next(L, idx)) {
      // Checks for a real string, not lua_isstring: lua_tolstring would turn a number key into
      // text in place, and lua_next could then no longer find its position.
      if (lua_type(L, -2) != LUA_TSTRING) throw LuaTypeError(idx, "table with string keys expected");
      size_t len = 0;
      const char* k = lua_tolstring(L, -2, &len);
      std::string key(k, len);
      try {
        out.emplace(key, V(LuaStack<V>::Get(L, -1)));
      } catch (const LuaTypeError& e) {
        ThrowNested(idx, "field '" + key + "'", e);
      }
      // Drops the value only. The key must stay on top, as the next lua_next continues from it.
      lua_pop(L, 1);
    }
    return out;
  }
};
template <class V, class C, class A>
struct LuaStack<std::map<std::string, V, C, A>> : LuaStringMap<std::map<std::string, V, C, A>> {};
template <class V, class H, class E, class A>
struct LuaStack<std::unordered_map<std::string, V, H, E, A>> : LuaStringMap<std::unordered_map<std::string, V, H, E, A>> {};

// ---- Lua values

template <>
struct LuaStack<LuaValue> {
  static void Push(lua_State* L, const LuaValue& v) { v.Push(L); }
  static LuaValue Get(lua_State* L, int idx) { return LuaValue::FromStack(L, idx); }
};

template <>
struct LuaStack<LuaTable> {
  static void Push(lua_State* L, const LuaTable& v) { v.Push(L); }
  // Nil or an absent argument gives an empty handle rather than an error; a table handle refers to
  // the Lua table itself and does not copy its contents.
  static LuaTable Get(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return {};
    if (!lua_istable(L, idx)) ThrowTypeError(L, idx, "table");
    return LuaTable(L, idx);
  }
};

template <>
struct LuaStack<LuaFunction> {
  static void Push(lua_State* L, const LuaFunction& v) { v.Push(L); }
  static LuaFunction Get(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return {};
    // Accepts functions only; a table that is callable through __call is refused.
    if (!lua_isfunction(L, idx)) ThrowTypeError(L, idx, "function");
    return LuaFunction(L, idx);
  }
};

// A Lua function as a C++ callback. Calling it after the environment closed
// does nothing (a warning is logged) and answers R{}.
template <class R, class... A>
struct LuaStack<std::function<R(A...)>> {
  static void Push(lua_State* L, const std::function<R(A...)>& f) {
    if (f) PushCallable(L, f, "callback");
    else lua_pushnil(L);
  }
  static std::function<R(A...)> Get(lua_State* L, int idx) {
    LuaFunction fn = LuaStack<LuaFunction>::Get(L, idx);
    if (!fn) return {};
    // The lambda holds its own LuaFunction handle, so the callback does not depend on the stack
    // slot it was read from. Arguments and result are converted at each call, so a result of the
    // wrong kind shows up then and not here.
    return [fn](A... args) -> R { return fn.template Invoke<R>(std::forward<A>(args)...); };
  }
};

// ---- engine values

template <glm::length_t N, glm::qualifier Q>
struct LuaStack<glm::vec<N, float, Q>> {
  using V = glm::vec<N, float, Q>;
  static void Push(lua_State* L, const V& v) { PushValue<V>(L, v); }
  // Userdata is tried first, then a table read by field name. Absent fields stay 0, so {x=1, z=2}
  // read as a three-part vector gives (1, 0, 2), and names beyond N are not looked at.
  static V Get(lua_State* L, int idx) {
    LuaClass& cls = ClassOf<V>(L);
    if (LuaBox* box = ToBox(L, idx))
      if (void* p = CastBox(*box, cls)) return *static_cast<V*>(p);
    if (!lua_istable(L, idx)) ThrowTypeError(L, idx, cls.fullName);
    static constexpr const char* kNames[] = {"x", "y", "z", "w"};
    V out(0.0f);
    for (glm::length_t i = 0; i < N; ++i) {
      int type = lua_getfield(L, idx, kNames[i]);
      if (type == LUA_TNUMBER) out[i] = static_cast<float>(lua_tonumber(L, -1));
      // Popping before the check and before the next lua_getfield keeps a negative idx pointing at
      // the table.
      lua_pop(L, 1);
      if (type != LUA_TNUMBER && type != LUA_TNIL) ThrowTypeError(L, idx, cls.fullName + " or table of numbers");
    }
    return out;
  }
};

template <>
struct LuaStack<MessageArg> {
  static void Push(lua_State* L, const MessageArg& arg) {
    // The variant's alternative picks the LuaStack form, with the empty one sent as nil. A new
    // alternative needs a LuaStack form of its own and a case in Get.
    std::visit(
        [L](auto&& v) {
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<V, std::monostate>) lua_pushnil(L);
          else LuaStack<V>::Push(L, v);
        },
        arg);
  }
  static MessageArg Get(lua_State* L, int idx) {
    switch (lua_type(L, idx)) {
      case LUA_TNONE:
      case LUA_TNIL:
        return {};
      case LUA_TBOOLEAN:
        return static_cast<bool>(lua_toboolean(L, idx));
      case LUA_TNUMBER:
        // Keeps Lua's two number subtypes apart: 3 is stored as int64_t and 3.0 as double.
        if (lua_isinteger(L, idx)) return static_cast<int64_t>(lua_tointeger(L, idx));
        return static_cast<double>(lua_tonumber(L, idx));
      case LUA_TSTRING:
        return std::string(LuaStack<std::string_view>::Get(L, idx));
      default:
        ThrowTypeError(L, idx, "nil, boolean, number or string");
    }
  }
};

// A registered engine type, given by name ("Transform", "HollinMain.Foo") or by
// its class table (CS.Engine.Transform); an unknown name reads as null.
template <>
struct LuaStack<const TypeInfo*> {
  static void Push(lua_State* L, const TypeInfo* type) {
    if (type) lua_pushstring(L, type->fullName.c_str());
    else lua_pushnil(L);
  }
  // Push writes the full name and Get looks names up, so a type goes through Lua as text. A class
  // table without an engine type falls through to the error, and so does nil.
  static const TypeInfo* Get(lua_State* L, int idx) {
    if (lua_type(L, idx) == LUA_TSTRING) return TypeRegistry::Find(lua_tostring(L, idx));
    if (LuaClass* cls = ClassOfTable(L, idx))
      if (cls->engineType) return cls->engineType;
    ThrowTypeError(L, idx, "type name or exported engine class");
  }
};

// ---- objects by reference

template <class T>
struct LuaStack<T*, std::enable_if_t<std::is_class_v<T>>> {
  using U = std::remove_cv_t<T>;
  // Const is stripped first, so T* and const T* share one Lua class and a const object is not
  // protected from scripts by its type. Classes derived from Object take their own path, because
  // the other one reduces the pointer to void*.
  static void Push(lua_State* L, T* p) {
    if constexpr (std::is_base_of_v<Object, U>) PushObject(L, const_cast<U*>(p), ClassOf<U>(L));
    else PushPointer(L, static_cast<void*>(const_cast<U*>(p)), ClassOf<U>(L));
  }
  // Null has two sources, nil and a destroyed object, and the caller cannot tell them apart. A
  // live object of an unrelated class is an error.
  static T* Get(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return nullptr;
    LuaClass& cls = ClassOf<U>(L);
    if (LuaBox* box = ToBox(L, idx)) {
      if (box->IsDead()) return nullptr;
      if (void* p = CastBox(*box, cls)) return static_cast<T*>(p);
    }
    ThrowTypeError(L, idx, cls.fullName);
  }
};

template <class T>
struct LuaStack<Ref<T>> {
  // Goes through the raw pointer form, so a Ref whose Get answers null is pushed as that null
  // pointer.
  static void Push(lua_State* L, const Ref<T>& r) { LuaStack<T*>::Push(L, r.Get()); }
  static Ref<T> Get(lua_State* L, int idx) { return Ref<T>(LuaStack<T*>::Get(L, idx)); }
};

// Shared objects: the userdata keeps the object alive while Lua holds it.
template <class T>
struct LuaStack<std::shared_ptr<T>, std::enable_if_t<std::is_class_v<T>>> {
  using U = std::remove_cv_t<T>;
  static void Push(lua_State* L, const std::shared_ptr<T>& p) {
    U* raw = const_cast<U*>(p.get());
    if constexpr (std::is_base_of_v<Object, U>) PushObject(L, raw, ClassOf<U>(L), p);
    else PushPointer(L, static_cast<void*>(raw), ClassOf<U>(L), p);
  }
  static std::shared_ptr<T> Get(lua_State* L, int idx) {
    T* raw = LuaStack<T*>::Get(L, idx);
    if (!raw) return nullptr;
    // A non-null raw pointer was read out of a box in this same slot, so ToBox finds it again.
    LuaBox* box = ToBox(L, idx);
    // An object pushed as a plain pointer has no owner to share, and making a new owner for it
    // here would free it twice.
    if (!box->keep) ThrowTypeError(L, idx, "shared " + ClassOf<U>(L).fullName);
    // Aliasing constructor: the result shares the count of keep but points at raw, so the address
    // may differ from the one keep holds, as with a base class.
    return std::shared_ptr<T>(box->keep, raw);
  }
};

// ---- Lua environments

// An environment travels as a handle (CS.Engine.LuaEnv) that holds it weakly,
// so a handle kept in Lua never keeps an environment alive, its own included.
// Defined with the class's exports (engine/lua/exports/LuaEnv_lua.cpp).
template <>
struct LuaStack<std::shared_ptr<LuaEnv>> {
  static void Push(lua_State* L, const std::shared_ptr<LuaEnv>& env);
  // Nil gives none; a handle whose environment is gone is an error.
  static std::shared_ptr<LuaEnv> Get(lua_State* L, int idx);
};

// ---- LuaTable and LuaFunction members that convert

template <class T, class PushKey>
T LuaTable::GetConverted(PushKey pushKey, const std::string& label) const {
  // The converted value leaves the protected call, after which nothing holds the Lua string in
  // place; hence pointers to anything but a class are refused at compile time.
  static_assert(!std::is_pointer_v<T> || std::is_class_v<std::remove_pointer_t<T>>,
                "read text as std::string: a C string would outlive its Lua value");
  LuaEnvCore::Entry entry(LiveCore());
  lua_State* L = entry.State();
  T out{};
  // Without a live state the answer is T{}, the same as a stored zero or empty value. T must
  // therefore be default constructible.
  if (!L) return out;
  LuaEnvCore::Protected(L, [&](lua_State* S) {
    Push(S);
    pushKey(S);
    // Honours __index, which can run script code and raise, so the lookup stays inside Protected.
    lua_gettable(S, -2);
    try {
      out = T(LuaStack<T>::Get(S, -1));
    } catch (const LuaTypeError& e) {
      ThrowNested(0, label, e);
    }
  });
  return out;
}

template <class T>
T LuaTable::Get(const std::string& key) const {
  return GetConverted<T>([&](lua_State* S) { lua_pushlstring(S, key.data(), key.size()); }, "field '" + key + "'");
}

template <class T>
T LuaTable::Get(int64_t index) const {
  return GetConverted<T>([&](lua_State* S) { lua_pushinteger(S, index); }, ElementLabel(index));
}

// The decayed type picks the conversion, so a string literal goes as const char*. Storing a value
// that pushes nil removes the field, and without a live state the call does nothing.
template <class T>
void LuaTable::Set(const std::string& key, T&& value) const {
  LuaEnvCore::Entry entry(LiveCore());
  lua_State* L = entry.State();
  if (!L) return;
  LuaEnvCore::Protected(L, [&](lua_State* S) {
    Push(S);
    lua_pushlstring(S, key.data(), key.size());
    LuaStack<std::decay_t<T>>::Push(S, value);
    // Key and value lie above the table, hence -3. The store honours __newindex, which may run
    // script code.
    lua_settable(S, -3);
  });
}

template <class T>
void LuaTable::Set(int64_t index, T&& value) const {
  LuaEnvCore::Entry entry(LiveCore());
  lua_State* L = entry.State();
  if (!L) return;
  LuaEnvCore::Protected(L, [&](lua_State* S) {
    Push(S);
    lua_pushinteger(S, index);
    LuaStack<std::decay_t<T>>::Push(S, value);
    lua_settable(S, -3);
  });
}

template <class T>
T LuaEnv::GetGlobal(const std::string& name) const {
  // Globals are read as fields of the globals table, so a missing name is converted from nil: an
  // optional gives nullopt, while an int throws.
  return Globals().Get<T>(name);
}

template <class T>
void LuaEnv::SetGlobal(const std::string& name, T&& value) {
  Globals().Set(name, std::forward<T>(value));
}

template <class... Args>
std::vector<LuaValue> LuaFunction::Call(Args&&... args) const {
  std::vector<LuaValue> out;
  LuaEnvCore* core = LiveCore();
  if (!core) {
    WarnNotCallable();
    return out;
  }
  LuaEnvCore::Entry entry(core);
  lua_State* L = core->State();
  // The handler's index marks the base of this call: function and arguments go above it, and
  // everything from it upward is dropped at the end. The comma fold pushes the arguments from left
  // to right.
  int handler = LuaEnvCore::PushHandler(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, mSlot->ref);
  (LuaStack<std::decay_t<Args>>::Push(L, args), ...);
  LuaEnvCore::CallAboveHandler(L, handler, LUA_MULTRET);
  int top = lua_gettop(L);
  out.reserve(static_cast<size_t>(top - handler));
  // The results take the place of the function and its arguments. With the handler at 5 and three
  // results, top is 8 and slots 6 to 8 are read; the stack is then cut back to 4.
  for (int i = handler + 1; i <= top; ++i) out.push_back(LuaValue::FromStack(L, i));
  lua_settop(L, handler - 1);
  return out;
}

template <class R, class... Args>
R LuaFunction::Invoke(Args&&... args) const {
  LuaEnvCore* core = LiveCore();
  if (!core) {
    WarnNotCallable();
    return R();
  }
  LuaEnvCore::Entry entry(core);
  lua_State* L = core->State();
  int handler = LuaEnvCore::PushHandler(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, mSlot->ref);
  (LuaStack<std::decay_t<Args>>::Push(L, args), ...);
  // One result is requested for a non-void R, so extra results are dropped and a function that
  // returns nothing yields nil, which then has to convert to R.
  LuaEnvCore::CallAboveHandler(L, handler, std::is_void_v<R> ? 0 : 1);
  if constexpr (std::is_void_v<R>) {
    lua_settop(L, handler - 1);
  } else {
    try {
      // R is built before the stack is cut, while the Lua value it is read from is still held
      // there.
      R out = R(LuaStack<std::remove_cvref_t<R>>::Get(L, -1));
      lua_settop(L, handler - 1);
      return out;
    } catch (const LuaTypeError& e) {
      // Restores the stack on the failure path as well, so the error leaves nothing of this call
      // behind; the function's registry reference is still there to identify it.
      lua_settop(L, handler - 1);
      LuaEnvCore::ThrowResultError(L, mSlot->ref, e.what());
    }
  }
}

}  // namespace Engine::Lua
