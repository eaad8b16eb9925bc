#pragma once
#include <limits>
#include <vector>

#include "engine/core/LayerMask.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/render/Ray.h"

namespace Engine {

class Collider;
class Rigidbody;
class Transform;

// Where a ray met a collider. A cleared hit has no collider.
struct RaycastHit {
  Vector3 point{0, 0, 0};
  Vector3 normal{0, 0, 0};  // of the surface, towards the ray's origin
  float distance = 0;       // from the ray's origin
  Ref<Collider> collider;
  Transform* transform() const;
  Rigidbody* rigidbody() const;
};

// Ray casts against the runtime's collision world (PhysicsWorld). Poses are taken at
// the first cast of a frame and after a collider was added or enabled;
// SyncTransforms takes them now (after moving objects between casts of one frame).
class Physics {
 public:
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  // The nearest hit within maxDistance on the mask's layers; hit is cleared first.
  static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity,
                      int layerMask = LayerMask::DefaultRaycastLayers);
  static bool Raycast(const Ray& ray, float maxDistance = kInfinity, int layerMask = LayerMask::DefaultRaycastLayers);
  // Every hit within maxDistance on the mask's layers, nearest first (one a collider).
  static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = kInfinity,
                                            int layerMask = LayerMask::DefaultRaycastLayers);
  static void SyncTransforms();
};

}  // namespace Engine
