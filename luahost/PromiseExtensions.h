#pragma once
// Handlers that get a promised object already as the kind they need. Each
// operation chains on the source promise and answers the chained PromiseArbo
// (pending while the source is): it resolves with the source's value once the
// handler has run, and rejects with "vlaue is <value>" when the value is not of
// the kind (no handler runs then). A rejected source calls no handler and its
// error passes on.
//
// Scene objects: a loaded template is the scene object of ToGameObject and
// ToGameObjectInstantiate; ToTransform and ToLuaBehaviour need a live scene
// object, which a script may resolve a promise with.
#include <functional>
#include <memory>

#include "engine/assets/Texture2D.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "luahost/PromiseArbo.h"

class LuaBehaviour;

class PromiseExtensions {
 public:
  using ObjectPtr = PromiseArbo::ObjectPtr;
  using ObjectPromise = PromiseArbo::ObjectPromise;

  // Exactly a 2D texture.
  static PromiseArbo ToTexture2D(const ObjectPromise& promise,
                                 std::function<void(const std::shared_ptr<Engine::Texture2D>&)> handler);
  // An object template or a live scene object, as the value holds it.
  static PromiseArbo ToGameObject(const ObjectPromise& promise, std::function<void(const ObjectPtr&)> handler);
  // A new instance under parent (a root when no parent is given; no instance
  // when the parent given has been destroyed by then).
  static PromiseArbo ToGameObjectInstantiate(const ObjectPromise& promise, Engine::Transform* parent,
                                             std::function<void(Engine::GameObject*)> handler);
  static PromiseArbo ToTransform(const ObjectPromise& promise, std::function<void(Engine::Transform*)> handler);
  static PromiseArbo ToLuaBehaviour(const ObjectPromise& promise, std::function<void(LuaBehaviour*)> handler);
};
