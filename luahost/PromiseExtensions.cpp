/*
 * Turns a promise of an engine object into one whose handler receives the object as a particular
 * kind. Each public operation gives Chain a step that looks at the settled value, calls the
 * handler if the kind fits and answers a promise of its own, which decides how the chained promise
 * ends. A value of another kind goes through WrongKind, so these rejections share one wording. The
 * steps may run long after the call, so they own what they capture.
 */
#include "luahost/PromiseExtensions.h"

#include <string>
#include <utility>

#include "engine/assets/GameObjectTemplate.h"
#include "engine/assets/Instantiate.h"
#include "luahost/LuaBehaviour.h"
#include "luahost/ObjectValue.h"

namespace {

using ObjectPtr = PromiseExtensions::ObjectPtr;
using ObjectPromise = PromiseExtensions::ObjectPromise;

// The step answers the promise the chain then follows.
PromiseArbo Chain(const ObjectPromise& source, std::function<ObjectPromise(const ObjectPtr&)> step) {
  return PromiseArbo(source.Then([step = std::move(step)](const ObjectPtr& value) { return step(value); }));
}

ObjectPromise WrongKind(const ObjectPtr& value) {
  return ObjectPromise::Rejected("vlaue is " + ObjectValue::Describe(value));
}

// Null when the value holds no object as well as when it holds another kind, because dynamic_cast
// passes null through; one test by the caller covers both.
Engine::GameObject* LiveGameObject(const ObjectPtr& value) {
  return dynamic_cast<Engine::GameObject*>(ObjectValue::Get(value));
}

}  // namespace

PromiseArbo PromiseExtensions::ToTexture2D(const ObjectPromise& promise,
                                           std::function<void(const std::shared_ptr<Engine::Texture2D>&)> handler) {
  return Chain(promise, [handler = std::move(handler)](const ObjectPtr& value) {
    const Engine::Object* object = ObjectValue::Get(value);
    // Compares the exact type, so an object of a class derived from Texture2D is turned away too.
    // The unchecked static cast below relies on this test.
    if (!object || &object->GetType() != &Engine::Texture2D::StaticType()) return WrongKind(value);
    if (handler) handler(std::static_pointer_cast<Engine::Texture2D>(value));
    return ObjectPromise::Resolved(value);
  });
}

PromiseArbo PromiseExtensions::ToGameObject(const ObjectPromise& promise,
                                            std::function<void(const ObjectPtr&)> handler) {
  return Chain(promise, [handler = std::move(handler)](const ObjectPtr& value) {
    Engine::Object* object = ObjectValue::Get(value);
    // Either kind will do, since the handler gets the value uncast and must tell a template from a
    // scene object itself.
    if (!dynamic_cast<Engine::GameObjectTemplate*>(object) && !dynamic_cast<Engine::GameObject*>(object))
      return WrongKind(value);
    if (handler) handler(value);
    return ObjectPromise::Resolved(value);
  });
}

PromiseArbo PromiseExtensions::ToGameObjectInstantiate(const ObjectPromise& promise, Engine::Transform* parent,
                                                       std::function<void(Engine::GameObject*)> handler) {
  // The source may settle frames later: hold the parent by a handle.
  const bool hasParent = parent != nullptr;
  Engine::Ref<Engine::Transform> parentRef(parent);
  return Chain(promise, [handler = std::move(handler), hasParent, parentRef](const ObjectPtr& value) {
    Engine::GameObject* under = nullptr;
    // A null handle alone could mean either no parent was asked for or the parent has died since.
    // The flag keeps them apart: without a parent, under stays null and the instance becomes a
    // root; with a dead one, nothing is instantiated.
    if (hasParent) {
      Engine::Transform* p = parentRef.Get();
      if (!p) return ObjectPromise::Rejected("the parent to instantiate under was destroyed");
      under = p->gameObject();
    }
    Engine::Object* object = ObjectValue::Get(value);
    Engine::GameObject* made = nullptr;
    if (auto* source = dynamic_cast<Engine::GameObjectTemplate*>(object)) made = Engine::Instantiate(*source, under);
    else if (auto* original = dynamic_cast<Engine::GameObject*>(object)) made = Engine::Instantiate(original, under);
    else return WrongKind(value);
    // The new instance goes to the handler alone; the chain carries on with the source value, so a
    // later step sees the template or original again. A null instance skips the handler but still
    // resolves.
    if (made && handler) handler(made);
    return ObjectPromise::Resolved(value);
  });
}

PromiseArbo PromiseExtensions::ToTransform(const ObjectPromise& promise,
                                           std::function<void(Engine::Transform*)> handler) {
  return Chain(promise, [handler = std::move(handler)](const ObjectPtr& value) {
    Engine::GameObject* go = LiveGameObject(value);
    if (!go) return WrongKind(value);
    if (handler) handler(go->transform());
    return ObjectPromise::Resolved(value);
  });
}

PromiseArbo PromiseExtensions::ToLuaBehaviour(const ObjectPromise& promise,
                                              std::function<void(LuaBehaviour*)> handler) {
  return Chain(promise, [handler = std::move(handler)](const ObjectPtr& value) {
    Engine::GameObject* go = LiveGameObject(value);
    // A scene object without the component is rejected just like a value that is no scene object.
    LuaBehaviour* behaviour = go ? go->GetComponent<LuaBehaviour>() : nullptr;
    if (!behaviour) return WrongKind(value);
    if (handler) handler(behaviour);
    return ObjectPromise::Resolved(value);
  });
}
