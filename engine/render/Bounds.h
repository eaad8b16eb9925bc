#pragma once
#include <algorithm>

#include <glm/glm.hpp>

#include "engine/core/Math.h"

namespace Engine {

// An axis-aligned box: its centre and half its size.
struct Bounds {
  Vector3 center{0, 0, 0};
  Vector3 extents{0, 0, 0};

  Vector3 min() const { return center - extents; }
  Vector3 max() const { return center + extents; }
  Vector3 size() const { return extents * 2.0f; }
  static Bounds FromMinMax(const Vector3& lo, const Vector3& hi) { return {(lo + hi) * 0.5f, (hi - lo) * 0.5f}; }
  bool Contains(const Vector3& p) const {
    const Vector3 lo = min(), hi = max();
    return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y && p.z <= hi.z;
  }
  // The box around this one's eight corners moved by the matrix.
  Bounds Transformed(const glm::mat4& m) const {
    Vector3 lo(0), hi(0);
    for (int i = 0; i < 8; ++i) {
      const Vector3 corner = center + extents * Vector3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
      const Vector3 p(m * glm::vec4(corner, 1));
      lo = i == 0 ? p : glm::min(lo, p);
      hi = i == 0 ? p : glm::max(hi, p);
    }
    return FromMinMax(lo, hi);
  }
  bool operator==(const Bounds&) const = default;
};

}  // namespace Engine
