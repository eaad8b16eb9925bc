/*
 * Lets scripts create, find and switch GameObjects, and look up or add components by type. A
 * component type arrives as a TypeInfo pointer, which is null when there is no such type: lookups
 * then come back empty, while AddComponent raises an error. Create and Find need a running runtime
 * and check for it first.
 */
#include "engine/core/GameObject.h"

#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"

namespace Engine::Lua {
namespace {

// A nil name becomes "New Game Object", but an empty string is a value and is kept.
GameObject* Create(std::optional<std::string> name) {
  RequireRuntime();
  return GameObject::Create(name.value_or("New Game Object"));
}

std::vector<Component*> ComponentsOf(const GameObject& go, const TypeInfo* type) {
  std::vector<Component*> out;
  if (!type) return out;
  // Components already marked for destruction are left out though still in the list. IsA also
  // matches derived types, so asking for a base returns its subclasses too.
  for (auto& c : go.Components())
    if (!c->IsDestroyRequested() && c->GetType().IsA(*type)) out.push_back(c.get());
  return out;
}

}  // namespace

void BindGameObjectLua(LuaEnv& env) {
  ClassBinder<GameObject>(env, "Engine.GameObject")
      .Constructor(&Create)
      .Function("Create", &Create)
      .Function("Find", [](const std::string& path) {
        RequireRuntime();
        return GameObject::Find(path);
      })
      .Property("activeSelf", &GameObject::activeSelf)
      .Property("activeInHierarchy", &GameObject::activeInHierarchy)
      .Method("SetActive", &GameObject::SetActive)
      .Property("transform", &GameObject::transform)
      .Field("layer", &GameObject::layer)
      .Field("tag", &GameObject::tag)
      .Method("GetComponent", [](const GameObject& go, const TypeInfo* type) {
        return type ? go.GetComponent(*type) : nullptr;
      })
      .Method("GetComponents", &ComponentsOf)
      .Method("AddComponent", [](GameObject& go, const TypeInfo* type) {
        // A type without a create function cannot be instantiated, so it is refused here before
        // AddComponent is reached.
        if (!type || type->kind != TypeKind::Component || !type->create)
          throw std::runtime_error("no component type of that name can be added");
        return go.AddComponent(*type);
      })
      .Method("SendMessage", [](GameObject& go, const std::string& method, const MessageArg& arg) {
        go.SendMessage(method, arg);
      })
      .Method("BroadcastMessage", [](GameObject& go, const std::string& method, const MessageArg& arg) {
        go.BroadcastMessage(method, arg);
      });
}

}  // namespace Engine::Lua
