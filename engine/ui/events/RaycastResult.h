#pragma once
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace Engine {

class BaseRaycaster;
class GameObject;

// One hit of a ray caster. The event system sorts a pointer's hits front first:
// by renderOrder (the draw order of the hit's canvas group), then depth, then
// distance along the ray.
struct RaycastResult {
  Ref<GameObject> gameObject;
  Ref<BaseRaycaster> module;
  float distance = 0;
  int index = 0;        // order of the hit in its caster's list
  int depth = 0;        // the graphic's hierarchy order below its root canvas
  int sortingOrder = 0; // the sortingOrder its canvas sorts by
  int renderOrder = 0;  // the draw order of its canvas's sorting group (higher on top)
  Vector3 worldPosition{0, 0, 0};
  Vector3 worldNormal{0, 0, 0};
  Vector2 screenPosition{0, 0};

  bool isValid() const;
  void Clear() { *this = RaycastResult{}; }
};

}  // namespace Engine
