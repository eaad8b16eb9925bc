/*
 * Exposes the Injection record to Lua, so scripts can create one and read or assign its members.
 * Plain members are bound directly, while engine objects cross in both directions inside
 * LuaObjectValue.
 */
#include "luahost/Injection.h"

#include <utility>
#include <vector>

#include "engine/lua/ClassBinder.h"
#include "luahost/LuaHostLua.h"
#include "luahost/ObjectValue_lua.h"

namespace {

using Engine::Lua::ClassBinder;
using Values = std::vector<LuaObjectValue>;

// The member is a template parameter, so one helper serves each single-object field and its
// lambdas need no captures.
template <ObjectValue::ObjectPtr Injection::*Member>
void BindObjectField(ClassBinder<Injection>& binder, const std::string& name) {
  binder.Property(name, [](const Injection& i) { return LuaObjectValue{i.*Member}; },
                  [](Injection& i, LuaObjectValue v) { i.*Member = std::move(v.value); });
}

}  // namespace

// Objects are engine-object userdata; vectors Engine.Vector2 / Engine.Vector3 values.
void BindInjectionLua(Engine::Lua::LuaEnv& env) {
  ClassBinder<Injection> binder(env, "Injection");
  binder.Constructor([] { return Injection{}; })
      .Field("remark", &Injection::remark)
      .Field("name", &Injection::name)
      .Field("valueType", &Injection::valueType)
      .Field("strValue", &Injection::strValue)
      .Field("intValue", &Injection::intValue)
      .Field("floatValue", &Injection::floatValue)
      .Field("vec2Value", &Injection::vec2Value)
      .Field("vec3Value", &Injection::vec3Value)
      .Field("listStrValue", &Injection::listStrValue)
      .Field("aniCurve", &Injection::aniCurve)
      .Property(
          "listObjValue",
          [](const Injection& i) {
            // The script gets a copy: changing the returned list does not alter the record until
            // the list is assigned back.
            Values out;
            for (const auto& v : i.listObjValue) out.push_back({v});
            return out;
          },
          [](Injection& i, Values values) {
            // Assignment replaces the whole list: giving two values to a record that held five
            // leaves two.
            i.listObjValue.clear();
            for (auto& v : values) i.listObjValue.push_back(std::move(v.value));
          });
  BindObjectField<&Injection::objValue>(binder, "objValue");
  BindObjectField<&Injection::atlasValue>(binder, "atlasValue");
  // Both CS.ValueType and CS.Injection.ValueType name the kinds.
  Engine::Lua::BindEnum<ValueType>(env, "ValueType");
  // This second binding hangs the enum under the class, the one above puts it at the top level.
  binder.Enum<ValueType>("ValueType");
}
