/*
 * Passes static ray casts and syncs to the current runtime's PhysicsWorld, and lets a hit find its
 * transform and body through its collider.
 */
#include "engine/physics/Physics.h"

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"

namespace Engine {

// The Ref is resolved at each call, so a hit without a collider gives null, as in rigidbody().
Transform* RaycastHit::transform() const {
  const Collider* c = collider.Get();
  return c ? c->transform() : nullptr;
}

Rigidbody* RaycastHit::rigidbody() const {
  const Collider* c = collider.Get();
  return c ? c->attachedRigidbody() : nullptr;
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask) {
  return PhysicsWorld::Get().Raycast(ray, hit, maxDistance, layerMask);
}

// Runs the full nearest-hit cast and drops the details.
bool Physics::Raycast(const Ray& ray, float maxDistance, int layerMask) {
  RaycastHit hit;
  return Raycast(ray, hit, maxDistance, layerMask);
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int layerMask) {
  return PhysicsWorld::Get().RaycastAll(ray, maxDistance, layerMask);
}

void Physics::SyncTransforms() { PhysicsWorld::Get().SyncTransforms(); }

}  // namespace Engine
