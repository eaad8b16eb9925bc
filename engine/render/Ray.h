#pragma once
#include <glm/geometric.hpp>

#include "engine/core/Math.h"

namespace Engine {

// A half-line: where it starts and where it goes (direction of length 1).
struct Ray {
  Vector3 origin{0, 0, 0};
  Vector3 direction{0, 0, 1};
  Ray() = default;
  Ray(const Vector3& o, const Vector3& d) : origin(o), direction(glm::length(d) > 0 ? glm::normalize(d) : Vector3(0, 0, 1)) {}
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace Engine
