/*
 * Converts between shared object values and Lua userdata, keeping owned assets and unowned scene
 * objects apart in both directions. FromLua serves values held outside a stack: it pushes the
 * reference and reads it back through Get.
 */
#include "luahost/ObjectValue_lua.h"

#include "engine/lua/LuaEnv.h"

namespace Engine::Lua {

void LuaStack<LuaObjectValue>::Push(lua_State* L, const LuaObjectValue& v) {
  Object* object = ObjectValue::Get(v.value);
  if (!object) {
    lua_pushnil(L);
    return;
  }
  // A scene object is pushed without a share, so its userdata cannot own it; an asset's share goes
  // along and keeps the asset while Lua holds it.
  if (ObjectValue::IsLive(v.value)) PushObject(L, object, ClassOf<Object>(L));
  else PushObject(L, object, ClassOf<Object>(L), v.value);
}

LuaObjectValue LuaStack<LuaObjectValue>::Get(lua_State* L, int idx) {
  if (lua_isnoneornil(L, idx)) return {};
  LuaBox* box = ToBox(L, idx);
  void* p = box ? CastBox(*box, ClassOf<Object>(L)) : nullptr;
  if (!p) ThrowTypeError(L, idx, "Engine.Object");
  // A box of the right class whose object is gone reads as none, not as a type error.
  if (box->IsDead()) return {};
  auto* object = static_cast<Object*>(p);
  // The aliasing constructor shares the ownership in keep while pointing at the cast object.
  if (box->keep) return {ObjectValue::ObjectPtr(box->keep, object)};
  return {ObjectValue::OfLive(object)};
}

}  // namespace Engine::Lua

namespace LuaObjectValues {

ObjectValue::ObjectPtr FromLua(const Engine::Lua::LuaValue& value) {
  if (value.IsNil()) return nullptr;
  const Engine::Lua::LuaRef* ref = value.AsRef();
  lua_State* L = ref ? ref->State() : nullptr;
  if (!L) throw Engine::Lua::LuaTypeError(0, std::string("Engine.Object expected, got ") + value.TypeName());
  Engine::Lua::LuaEnvCore::Entry entry(ref->LiveCore());
  ObjectValue::ObjectPtr out;
  Engine::Lua::LuaEnvCore::Protected(L, [&](lua_State* S) {
    ref->Push(S);
    out = Engine::Lua::LuaStack<LuaObjectValue>::Get(S, -1).value;
  });
  return out;
}

}  // namespace LuaObjectValues
