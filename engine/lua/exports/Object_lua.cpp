/*
 * Binds what engine objects have in common, along with the static calls that copy, destroy or keep
 * them. Those static calls demand a running runtime first, while IsAlive reads just the Lua box
 * and works without one.
 */
#include <stdexcept>

#include "engine/assets/GameObjectTemplate.h"
#include "engine/assets/Instantiate.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"

namespace Engine::Lua {
namespace {

// Works on freed objects too: that is its point.
int IsAlive(lua_State* L) {
  // ToBox gives null for a value that is not a boxed object, and the answer is then false rather
  // than an error.
  LuaBox* box = ToBox(L, 1);
  lua_pushboolean(L, box && !box->IsDead());
  return 1;
}

// A component stands for the GameObject it sits on; other objects, and null, have no owner.
GameObject* OwnerOf(Object* object) {
  if (auto* go = dynamic_cast<GameObject*>(object)) return go;
  if (auto* c = dynamic_cast<Component*>(object)) return c->gameObject();
  return nullptr;
}

// A template makes its objects, a live scene object is cloned; parent is a
// Transform (nil: a root of the active scene).
GameObject* InstantiateOf(Object* original, Transform* parent) {
  RequireRuntime();
  GameObject* under = parent ? parent->gameObject() : nullptr;
  if (auto* source = dynamic_cast<GameObjectTemplate*>(original)) return Instantiate(*source, under);
  if (auto* live = dynamic_cast<GameObject*>(original)) return Instantiate(live, under);
  // The null test comes first because the message asks original for its type name.
  throw std::invalid_argument(original ? "a GameObject or a template expected, got " + original->GetType().fullName
                                       : std::string("nothing to instantiate"));
}

}  // namespace

void BindObjectLua(LuaEnv& env) {
  ClassBinder<Object>(env, "Engine.Object")
      .Property("name", &Object::GetName, &Object::SetName)
      .Method("GetInstanceID", &Object::GetInstanceID)
      .RawMethod("IsAlive", &IsAlive)
      .Function("Destroy", [](Object* object) { RequireRuntime().Destroy(object); })
      .Function("Instantiate", &InstantiateOf)
      .Function("DestroyImmediate", [](Object* object) { RequireRuntime().DestroyImmediate(object); })
      .Function("DontDestroyOnLoad", [](Object* object) {
        Runtime& runtime = RequireRuntime();
        // Passing a component keeps its whole GameObject; an object without an owner is left as it
        // is.
        if (GameObject* go = OwnerOf(object)) runtime.DontDestroyOnLoad(go);
      });
}

}  // namespace Engine::Lua
