/*
 * Registers the three simple collider types and copies their fields, unscaled, into a
 * ColliderShape. PhysicsWorld applies the scale and compares these copies at each sync, so a
 * changed field needs no notification.
 */
#include "engine/physics/PrimitiveColliders.h"

#include "engine/core/MathFields.h"

namespace Engine {

const TypeInfo& BoxCollider::StaticType() {
  static const TypeInfo& t = TypeBuilder<BoxCollider>("BoxCollider").Done();
  return t;
}

const TypeInfo& SphereCollider::StaticType() {
  static const TypeInfo& t = TypeBuilder<SphereCollider>("SphereCollider").Done();
  return t;
}

const TypeInfo& CapsuleCollider::StaticType() {
  static const TypeInfo& t = TypeBuilder<CapsuleCollider>("CapsuleCollider").Done();
  return t;
}

// The full size goes in, sign included; Sync takes its absolute value and halves it.
ColliderShape BoxCollider::Shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Box;
  s.center = center;
  s.size = size;
  return s;
}

ColliderShape SphereCollider::Shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Sphere;
  s.center = center;
  s.radius = radius;
  return s;
}

ColliderShape CapsuleCollider::Shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Capsule;
  s.center = center;
  s.radius = radius;
  s.height = height;
  // Passed on unchecked; MakeCapsule clamps it to 0 to 2.
  s.direction = direction;
  return s;
}

}  // namespace Engine
