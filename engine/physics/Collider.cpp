/*
 * Puts a collider into its runtime's PhysicsWorld on enable and takes it out on disable. The
 * destructor does the same for one destroyed while still in a world, whose entry would otherwise
 * keep a dangling pointer.
 */
#include "engine/physics/Collider.h"

#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace Engine {

const TypeInfo& Collider::StaticType() {
  static const TypeInfo& t = TypeBuilder<Collider>("Collider").Done();
  return t;
}

Collider::~Collider() {
  if (mWorld) mWorld->Remove(*this);
}

void Collider::OnEnable() { PhysicsWorld::Get().Add(*this); }

void Collider::OnDisable() {
  if (mWorld) mWorld->Remove(*this);
}

Bounds Collider::bounds() const { return mWorld ? mWorld->BoundsOf(*this) : Bounds{}; }

// The search starts at the collider's own object, so a body there wins over one on a parent.
Rigidbody* Collider::attachedRigidbody() const {
  for (GameObject* go = gameObject(); go; go = go->GetParent())
    if (Rigidbody* body = go->GetComponent<Rigidbody>()) return body;
  return nullptr;
}

}  // namespace Engine
