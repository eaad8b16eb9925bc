#pragma once
// Engine values that Lua sees as plain tables, converted in one place for every
// export (LuaStack.h includes this, so no binding can miss it):
//
//   Rect             {x =, y =, width =, height =}
//   Color            {r =, g =, b =, a =}
//   nlohmann::json   objects as tables with string keys, arrays as sequences
//                    from 1, null as nil
//
// A rectangle or colour read from Lua keeps its type's default for a missing
// part and refuses any other key, so a misspelt one is not read as the default.
#include <map>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Math.h"
#include "engine/core/Rect.h"

struct lua_State;

namespace Engine::Lua {

template <class T, class Enable>
struct LuaStack;

// The checked parts of a table read as numbers by name; throw
// std::invalid_argument for a key the type does not have.
Rect RectOf(const std::map<std::string, float>& parts);
Color ColorOf(const std::map<std::string, float>& parts);

template <>
struct LuaStack<Rect, void> {
  static void Push(lua_State* L, const Rect& r);
  static Rect Get(lua_State* L, int idx);
};

template <>
struct LuaStack<Color, void> {
  static void Push(lua_State* L, const Color& c);
  static Color Get(lua_State* L, int idx);
};

template <>
struct LuaStack<nlohmann::json, void> {
  static void Push(lua_State* L, const nlohmann::json& j);
  // A table whose keys are exactly 1..n (n > 0) is an array, any other table an
  // object (number keys as text). Throws std::invalid_argument for what has no
  // JSON form: functions, userdata, other keys, tables nested deeper than 64.
  static nlohmann::json Get(lua_State* L, int idx);
};

}  // namespace Engine::Lua
