#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Engine {

// A body its object's colliders (and those below it without a body of their own)
// belong to. The collision world holds its fields; nothing moves it yet.
class Rigidbody final : public Component {
  ARBO_TYPE(Rigidbody, Component)
 public:
  float mass = 1;
  float drag = 0;
  float angularDrag = 0.05f;
  bool useGravity = true;
  bool isKinematic = false;
  Vector3 velocity{0, 0, 0};
  Vector3 angularVelocity{0, 0, 0};
  static constexpr auto SerialisedFields() {
    return std::tuple{FieldDef{"mass", &Rigidbody::mass}, FieldDef{"drag", &Rigidbody::drag},
                      FieldDef{"angularDrag", &Rigidbody::angularDrag},
                      FieldDef{"useGravity", &Rigidbody::useGravity},
                      FieldDef{"isKinematic", &Rigidbody::isKinematic}};
  }
};

}  // namespace Engine
