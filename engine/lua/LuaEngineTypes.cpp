/*
 * Carries rectangles, colours and JSON values across the Lua stack in both directions. Rect and
 * Color travel as a Parts map of names to floats, which RectOf and ColorOf check through FromParts
 * against a table of member pointers. JSON is walked recursively instead, by PushJson on the way
 * out and JsonAt on the way in.
 */
#include "engine/lua/LuaEngineTypes.h"

#include <cstdint>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/core/Format.h"
#include "engine/lua/LuaStack.h"

namespace Engine::Lua {
namespace {

using Json = nlohmann::json;
using Parts = std::map<std::string, float>;

// Part name to the float member it fills, so one FromParts serves both types.
template <class T>
using PartTable = std::map<std::string, float T::*>;

template <class T>
T FromParts(const Parts& parts, const PartTable<T>& table, const char* refusal) {
  T out;
  for (const auto& [key, value] : parts) {
    auto part = table.find(key);
    // The refusal text ends with an open quote, which the key and the closing quote complete, as
    // in "got 'w'".
    if (part == table.end()) throw std::invalid_argument(refusal + key + "'");
    out.*(part->second) = value;
  }
  return out;
}

// Counted in tables when reading from Lua: the outermost is at depth 0, so 64 nested tables pass
// and the 65th throws. A table that contains itself ends here instead of recursing until the C++
// stack runs out.
constexpr int kMaxJsonDepth = 64;

void PushJson(lua_State* L, const Json& j) {
  // A level keeps at most its table and a key on the stack while the nested call pushes the value,
  // and that call reserves its own slots.
  luaL_checkstack(L, 3, "JSON value nested too deep");
  switch (j.type()) {
    case Json::value_t::boolean:
      lua_pushboolean(L, j.get<bool>());
      break;
    case Json::value_t::number_integer:
      lua_pushinteger(L, j.get<int64_t>());
      break;
    case Json::value_t::number_unsigned:
      LuaStack<uint64_t>::Push(L, j.get<uint64_t>());
      break;
    case Json::value_t::number_float:
      lua_pushnumber(L, j.get<double>());
      break;
    case Json::value_t::string: {
      const auto& s = j.get_ref<const std::string&>();
      lua_pushlstring(L, s.data(), s.size());
      break;
    }
    case Json::value_t::binary: {
      const auto& bytes = j.get_binary();
      lua_pushlstring(L, reinterpret_cast<const char*>(bytes.data()), bytes.size());
      break;
    }
    case Json::value_t::array: {
      lua_createtable(L, static_cast<int>(j.size()), 0);
      lua_Integer i = 0;
      for (const Json& e : j) {
        PushJson(L, e);
        // Counting before the store puts the first element at 1. A null element stores nil, so [1,
        // null, 3] has a hole at 2 and reads back as an object with keys "1" and "3".
        lua_rawseti(L, -2, ++i);
      }
      break;
    }
    case Json::value_t::object:
      lua_createtable(L, 0, static_cast<int>(j.size()));
      for (const auto& [key, value] : j.items()) {
        lua_pushlstring(L, key.data(), key.size());
        PushJson(L, value);
        lua_rawset(L, -3);
      }
      break;
    default:
      lua_pushnil(L);
  }
}

// The key of a table entry as JSON object keys are: text.
std::string KeyText(lua_State* L, int idx) {
  // Never lua_tolstring on a number key: it would change the key under lua_next.
  switch (lua_type(L, idx)) {
    case LUA_TSTRING: {
      size_t len = 0;
      const char* s = lua_tolstring(L, idx, &len);
      return {s, len};
    }
    case LUA_TNUMBER:
      if (lua_isinteger(L, idx)) return Format::Int(static_cast<long long>(lua_tointeger(L, idx)));
      return Format::Double(lua_tonumber(L, idx));
    default:
      throw std::invalid_argument(std::string("a table key of type ") + luaL_typename(L, idx) + " has no JSON form");
  }
}

Json JsonAt(lua_State* L, int idx, int depth) {
  // The pushes below would shift a negative index.
  idx = lua_absindex(L, idx);
  switch (lua_type(L, idx)) {
    case LUA_TNONE:
    case LUA_TNIL:
      return nullptr;
    case LUA_TBOOLEAN:
      return static_cast<bool>(lua_toboolean(L, idx));
    case LUA_TNUMBER:
      if (lua_isinteger(L, idx)) return static_cast<int64_t>(lua_tointeger(L, idx));
      return static_cast<double>(lua_tonumber(L, idx));
    case LUA_TSTRING: {
      size_t len = 0;
      const char* s = lua_tolstring(L, idx, &len);
      return std::string(s, len);
    }
    case LUA_TTABLE:
      break;
    default:
      throw std::invalid_argument(std::string("a ") + luaL_typename(L, idx) + " has no JSON form");
  }
  if (depth >= kMaxJsonDepth)
    throw std::invalid_argument("tables nested deeper than " + Format::Int(kMaxJsonDepth) + " (a cycle?)");
  luaL_checkstack(L, 4, "table nested too deep");
  const auto length = static_cast<lua_Integer>(lua_rawlen(L, idx));
  lua_Integer entries = 0;
  lua_pushnil(L);
  while (lua_next(L, idx)) {
    ++entries;
    lua_pop(L, 1);
  }
  // {10, 20} has length 2 and 2 entries, so it becomes an array; {10, 20, x = 1} has 3 entries and
  // becomes an object, as does an empty table, whose length is 0.
  if (length > 0 && entries == length) {
    Json out = Json::array();
    for (lua_Integer i = 1; i <= length; ++i) {
      // Read by index, since lua_next promises no order.
      lua_rawgeti(L, idx, i);
      out.push_back(JsonAt(L, -1, depth + 1));
      lua_pop(L, 1);
    }
    return out;
  }
  Json out = Json::object();
  lua_pushnil(L);
  while (lua_next(L, idx)) {
    std::string key = KeyText(L, -2);
    // Keys 1 and "1" give the same text; the one visited later overwrites the other.
    out[key] = JsonAt(L, -1, depth + 1);
    lua_pop(L, 1);
  }
  return out;
}

}  // namespace

Rect RectOf(const Parts& parts) {
  // Built once, on the first call; a part left out here would be refused as unknown.
  static const PartTable<Rect> kParts = {
      {"x", &Rect::x}, {"y", &Rect::y}, {"width", &Rect::width}, {"height", &Rect::height}};
  return FromParts(parts, kParts, "a rect has x, y, width and height; got '");
}

Color ColorOf(const Parts& parts) {
  static const PartTable<Color> kParts = {{"r", &Color::r}, {"g", &Color::g}, {"b", &Color::b}, {"a", &Color::a}};
  return FromParts(parts, kParts, "a colour has r, g, b and a; got '");
}

void LuaStack<Rect>::Push(lua_State* L, const Rect& r) {
  LuaStack<Parts>::Push(L, {{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}});
}
Rect LuaStack<Rect>::Get(lua_State* L, int idx) { return RectOf(LuaStack<Parts>::Get(L, idx)); }

void LuaStack<Color>::Push(lua_State* L, const Color& c) {
  LuaStack<Parts>::Push(L, {{"r", c.r}, {"g", c.g}, {"b", c.b}, {"a", c.a}});
}
Color LuaStack<Color>::Get(lua_State* L, int idx) { return ColorOf(LuaStack<Parts>::Get(L, idx)); }

void LuaStack<Json>::Push(lua_State* L, const Json& j) { PushJson(L, j); }
Json LuaStack<Json>::Get(lua_State* L, int idx) { return JsonAt(L, idx, 0); }

}  // namespace Engine::Lua
