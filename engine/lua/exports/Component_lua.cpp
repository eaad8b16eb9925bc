/*
 * Gives Lua what components share: their game object and transform, the enabled switch, lookup of
 * another component by type, and message sending.
 */
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"

namespace Engine::Lua {

void BindComponentLua(LuaEnv& env) {
  ClassBinder<Component>(env, "Engine.Component")
      .Property("gameObject", &Component::gameObject)
      .Property("transform", &Component::transform)
      .Property("enabled", &Component::enabled, &Component::SetEnabled)
      .Property("isActiveAndEnabled", &Component::isActiveAndEnabled)
      .Method("GetComponent", [](const Component& c, const TypeInfo* type) -> Component* {
        // A null type or a component without a game object gives nil; both are tested before they
        // are dereferenced.
        return type && c.gameObject() ? c.gameObject()->GetComponent(*type) : nullptr;
      })
      .Method("SendMessage", [](const Component& c, const std::string& method, const MessageArg& arg) {
        c.SendMessage(method, arg);
      });
}

}  // namespace Engine::Lua
