#pragma once
// The colliders of simple shapes: a box, a sphere and a capsule about a centre.
#include "engine/physics/Collider.h"

namespace Engine {

// Scaled by the object's scale on each axis.
class BoxCollider final : public Collider {
  ARBO_TYPE(BoxCollider, Collider)
 public:
  Vector3 center{0, 0, 0};
  Vector3 size{1, 1, 1};
  static constexpr auto SerialisedFields() {
    return std::tuple{FieldDef{"center", &BoxCollider::center}, FieldDef{"size", &BoxCollider::size}};
  }
  ColliderShape Shape() const override;
};

// The radius takes the largest of the scale's three axes.
class SphereCollider final : public Collider {
  ARBO_TYPE(SphereCollider, Collider)
 public:
  Vector3 center{0, 0, 0};
  float radius = 0.5f;
  static constexpr auto SerialisedFields() {
    return std::tuple{FieldDef{"center", &SphereCollider::center}, FieldDef{"radius", &SphereCollider::radius}};
  }
  ColliderShape Shape() const override;
};

// height is end to end along direction (0 x, 1 y, 2 z) and takes that axis's scale;
// the radius takes the larger of the other two. A height below twice the radius is a sphere.
class CapsuleCollider final : public Collider {
  ARBO_TYPE(CapsuleCollider, Collider)
 public:
  Vector3 center{0, 0, 0};
  float radius = 0.5f;
  float height = 2;
  int direction = 1;
  static constexpr auto SerialisedFields() {
    return std::tuple{FieldDef{"center", &CapsuleCollider::center}, FieldDef{"radius", &CapsuleCollider::radius},
                      FieldDef{"height", &CapsuleCollider::height},
                      FieldDef{"direction", &CapsuleCollider::direction}};
  }
  ColliderShape Shape() const override;
};

}  // namespace Engine
