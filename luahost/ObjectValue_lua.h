#pragma once
// ObjectValue values in Lua: the object's userdata (an asset's keeps a share of
// it), nil for none or a freed scene object. From Lua, any engine object: one
// Lua holds a share of comes as a share, any other as a live handle.
#include "engine/lua/LuaStack.h"
#include "luahost/ObjectValue.h"

struct LuaObjectValue {
  ObjectValue::ObjectPtr value;
};

namespace Engine::Lua {

template <>
struct LuaStack<LuaObjectValue> {
  static void Push(lua_State* L, const LuaObjectValue& v);
  static LuaObjectValue Get(lua_State* L, int idx);
};

}  // namespace Engine::Lua

namespace LuaObjectValues {
// The value a Lua value holds: nil gives none; throws LuaTypeError for a value
// that is no engine object.
ObjectValue::ObjectPtr FromLua(const Engine::Lua::LuaValue& value);
}  // namespace LuaObjectValues
