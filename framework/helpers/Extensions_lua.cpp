/*
 * Exposes the shared helpers to Lua scripts under the name HollinMain.Extensions. Arguments arrive
 * converted by the binder and go straight to the C++ helper, or first through an adapter here
 * where Lua needs its own treatment: keys for distinct values, emptiness by run-time type,
 * component types given as type records, times as epoch seconds. The adapters that work on the Lua
 * stack leave it at the height they found it. Arguments they cannot use mostly end in
 * std::invalid_argument.
 */
#include "framework/helpers/Extensions.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/lua/ClassBinder.h"
#include "engine/lua/LuaCallback.h"
#include "engine/render/Camera.h"
#include "engine/skeleton/SkeletonGraphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/events/PointerEventData.h"
#include "engine/lua/exports/EngineExports.h"
#include "framework/FrameworkLua.h"

namespace {

using Engine::Lua::LuaFunction;
using Engine::Lua::LuaValue;
using HollinMain::Extensions;
using List = std::vector<LuaValue>;

// Rectangles travel as tables (engine/lua/LuaEngineTypes.h); the parts are
// checked in the body, after every argument has converted.
using RectTable = std::map<std::string, float>;
using Engine::Lua::RectOf;

// ---- the key a value has in DistinctBy: equal Lua values give equal keys

std::string KeyAt(lua_State* L, int idx) {
  // The leading letter keeps types apart: the number 1 gives "n1", the text "1" gives "s1", and
  // the text "nil" gives "snil", which cannot meet the key of a real nil.
  switch (lua_type(L, idx)) {
    case LUA_TNIL:
      return "nil";
    case LUA_TBOOLEAN:
      return lua_toboolean(L, idx) ? "true" : "false";
    case LUA_TNUMBER: {
      if (lua_isinteger(L, idx)) return "n" + Engine::Format::Int(static_cast<long long>(lua_tointeger(L, idx)));
      // Whole floats below the bound share the integer form, so 2.0 gives "n2" and -0.0 gives
      // "n0". The bound lies just under 2^63, past which the cast to long long would be undefined;
      // infinity fails it, and NaN fails the comparison with its own truncation.
      const double d = lua_tonumber(L, idx);
      // 2 and 2.0 are one value in Lua.
      if (std::trunc(d) == d && std::fabs(d) < 9.2e18) return "n" + Engine::Format::Int(static_cast<long long>(d));
      // The raw bits make an exact key, where decimal text could round two neighbouring fractions
      // to the same digits.
      uint64_t bits = 0;
      std::memcpy(&bits, &d, sizeof bits);
      return "f" + Engine::Format::UInt(bits);
    }
    case LUA_TSTRING: {
      size_t len = 0;
      // Taking the length along keeps texts with embedded zero bytes whole, so "a\0b" and "a\0c"
      // stay different.
      const char* s = lua_tolstring(L, idx, &len);
      return "s" + std::string(s, len);
    }
    default:  // tables, functions, userdata: by identity
      // Two tables with the same contents are therefore two distinct keys, as they are unequal
      // under Lua's plain comparison.
      return "r" + Engine::Format::UInt(reinterpret_cast<uintptr_t>(lua_topointer(L, idx)));
  }
}

// The key is a copy made while the value is still on the stack, so nothing points into Lua's
// memory after the pop.
std::string KeyOf(lua_State* L, const LuaValue& value) {
  value.Push(L);
  std::string key = KeyAt(L, -1);
  lua_pop(L, 1);
  return key;
}

// A table without entries, an empty text and nil are empty.
bool IsEmptyValue(lua_State* L, const LuaValue& value) {
  switch (value.GetType()) {
    case LuaValue::Type::Nil:
      return true;
    case LuaValue::Type::String:
      return value.AsString().empty();
    case LuaValue::Type::Table: {
      // lua_next leaves a key and a value behind when it finds an entry and nothing when it does
      // not, so the saved height is restored for both outcomes. A table with only named fields
      // counts as filled, which its length would not show.
      const int top = lua_gettop(L);
      value.Push(L);
      lua_pushnil(L);
      const bool empty = lua_next(L, -2) == 0;
      lua_settop(L, top);
      return empty;
    }
    default:
      // Numbers, booleans and functions are refused instead of being called filled; IsNotEmpty
      // goes through here too and throws alike.
      throw std::invalid_argument(std::string("a table, a string or nil expected, got ") + value.TypeName());
  }
}

// Keeps the first element for each key: {1, 2, 3, 4} with a selector giving x % 2 yields keys
// "n1", "n0", "n1", "n0" and the result {1, 2}. The lazy view is walked to its end here, while the
// source and the selector are still alive.
List DistinctBy(lua_State* L, const List& source, const LuaFunction& keySelector) {
  // Checked before the walk, so a missing selector is reported even for an empty list.
  if (!keySelector) throw std::invalid_argument("no key selector given");
  List out;
  auto key = [L, &keySelector](const LuaValue& e) { return KeyOf(L, keySelector.Invoke<LuaValue>(e)); };
  for (const LuaValue& e : Extensions::DistinctBy(source, key)) out.push_back(e);
  return out;
}

// A Transform takes the overload whose path starts with a slash, a GameObject the one without.
// Null passes both tests and reaches the GameObject overload.
std::string HierarchyPath(const Engine::Object* object) {
  if (auto* t = dynamic_cast<const Engine::Transform*>(object)) return Extensions::GetHierarchyPath(t);
  if (object && !dynamic_cast<const Engine::GameObject*>(object))
    throw std::invalid_argument("a GameObject or a Transform expected");
  return Extensions::GetHierarchyPath(static_cast<const Engine::GameObject*>(object));
}

// The type by name or class table, looked up beside a component or on a scene object.
Engine::Component* GetOrAddComponent(Engine::Object* target, const Engine::TypeInfo* type) {
  // For a component the owner is its game object; null or any other kind of object leaves no
  // owner.
  Engine::GameObject* owner = dynamic_cast<Engine::GameObject*>(target);
  if (auto* component = dynamic_cast<Engine::Component*>(target)) owner = component->gameObject();
  if (!owner) {
    Engine::Log::Error("GetOrAddComponent: no component to look beside");
    return nullptr;
  }
  if (!type) throw std::invalid_argument("no registered type of that name");
  // The search precedes the test for creatable types, so a type that cannot be added is still
  // returned when the object already has it.
  if (Engine::Component* found = owner->GetComponent(*type)) return found;
  if (type->kind != Engine::TypeKind::Component || !type->create)
    throw std::invalid_argument("no component type of that name can be added: " + type->fullName);
  return owner->AddComponent(*type);
}

// Seconds since 1970; none is now.
LocalClock::TimePoint TimeOf(std::optional<double> epochSeconds) {
  // A time left out means now, while 0 means the epoch itself.
  if (!epochSeconds) return LocalClock::Now();
  // About ±3000 years: beyond that the clock's count would overflow.
  if (!std::isfinite(*epochSeconds) || std::fabs(*epochSeconds) > 1e11)
    throw std::invalid_argument("epoch seconds out of range: " + Engine::Format::Double(*epochSeconds));
  using Clock = std::chrono::system_clock;
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*epochSeconds)));
}

}  // namespace

// Lambdas wrap the templates and overloaded names, whose plain address would not pick one
// function. SubArray offsets count from 0, unlike Lua positions: offset 1 with length 2 takes the
// second and third elements.
void BindExtensionsLua(Engine::Lua::LuaEnv& env) {
  Engine::Lua::ClassBinder<Extensions>(env, "HollinMain.Extensions")
      .Function("IsEmpty", [](lua_State* L, const LuaValue& v) { return IsEmptyValue(L, v); })
      .Function("IsNotEmpty", [](lua_State* L, const LuaValue& v) { return !IsEmptyValue(L, v); })
      .Function("GetRandom", [](const List& list) { return Extensions::GetRandom(list); })
      .Function("SubArray",
                [](const List& data, int offset, int length) { return Extensions::SubArray(data, offset, length); })
      .Function("DistinctBy", &DistinctBy)
      .Function("ToFloatArray", [](const std::string& text,
                                   const std::string& delimiter) { return Extensions::ToFloatArray(text, delimiter); })
      .Function("ToIntArray", [](const std::string& text,
                                 const std::string& delimiter) { return Extensions::ToIntArray(text, delimiter); })
      .Function("GetHierarchyPath", &HierarchyPath)
      .Function("FindByHierarchyPath",
                [](const std::string& path) {
                  Engine::Lua::RequireRuntime();
                  return Extensions::FindByHierarchyPath(path);
                })
      .Function("GetOrAddComponent", &GetOrAddComponent)
      .Function("ToTextureArray", &Extensions::ToTextureArray)
      .Function("CreateTextureFromAtlas",
                [](const Engine::Texture2D* atlas, const RectTable& rect, int fullWidth, int fullHeight) {
                  return Extensions::CreateTextureFromAtlas(atlas, RectOf(rect), fullWidth, fullHeight);
                })
      .Function("BestFit",
                [](const Engine::Texture2D* texture, float boxWidth, float boxHeight, float scale, bool rotated) {
                  return Extensions::BestFit(texture, boxWidth, boxHeight, scale, rotated);
                })
      .Function("IntersectionWith",
                [](const RectTable& rect, const RectTable& other) {
                  return Extensions::IntersectionWith(RectOf(rect), RectOf(other));
                })
      .Function("ChangeSkin", &Extensions::ChangeSkin)
      .Function("IsFullyVisibleFrom", &Extensions::IsFullyVisibleFrom)
      .Function("IsVisibleFrom", &Extensions::IsVisibleFrom)
      // A handler's Lua error is logged, as the relay's handlers are.
      .Function("OnUpClick",
                [](Engine::GameObject* go, const LuaFunction& handler, bool doScale) {
                  Engine::Lua::RequireRuntime();
                  using Sig = void(Engine::GameObject*, std::shared_ptr<Engine::PointerEventData>);
                  // The handler runs after this call has returned, so no script caller is left to
                  // receive its error.
                  Extensions::OnUpClick(go, Engine::Lua::Logged<Sig>(handler, "HollinMain.Extensions.OnUpClick"),
                                        doScale);
                })
      .Function("DeleteDirectory", &Extensions::DeleteDirectory)
      .Function("MoveDirectory", &Extensions::MoveDirectory)
      .Function("GetTavroDateString", [](std::optional<double> epochSeconds) {
        return Extensions::GetTavroDateString(TimeOf(epochSeconds));
      });
}
