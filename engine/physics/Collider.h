#pragma once
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Bounds.h"

namespace Engine {

class Mesh;
class Rigidbody;
class PhysicsWorld;

// What a collider's shape is made of, in its object's own space before scale;
// the world builds (and rebuilds on a change) its own shape from it.
struct ColliderShape {
  enum class Kind { Box, Sphere, Capsule, Mesh };
  Kind kind = Kind::Box;
  Vector3 center{0, 0, 0};
  Vector3 size{1, 1, 1};  // box
  float radius = 0.5f;    // sphere, capsule
  float height = 2;       // capsule, end to end
  int direction = 1;      // capsule axis: 0 x, 1 y, 2 z
  std::shared_ptr<Mesh> mesh;
  uint64_t meshVersion = 0;
  bool operator==(const ColliderShape&) const = default;
};

// A 3D shape ray casts hit. It is in its runtime's PhysicsWorld while enabled on an
// active object, follows its Transform's world position, rotation and scale, and is
// cast against on its object's layer.
class Collider : public Component {
  ARBO_TYPE(Collider, Component)
 public:
  bool isTrigger = false;  // kept for the dynamics to come; casts hit triggers too
  static constexpr auto SerialisedFields() { return std::tuple{FieldDef{"isTrigger", &Collider::isTrigger}}; }

  ~Collider() override;

  // The box around the shape in the world, as of the world's last sync; empty
  // (size 0 at the origin) while the collider is not in a world.
  Bounds bounds() const;
  // The rigid body on this object or the nearest one above it, or none.
  Rigidbody* attachedRigidbody() const;

  virtual ColliderShape Shape() const = 0;

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsWorld;
  PhysicsWorld* mWorld = nullptr;
  size_t mEntry = 0;  // index of its entry in mWorld
};

}  // namespace Engine
