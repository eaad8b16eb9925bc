#include "engine/ui/RectTransform.h"

#include "engine/core/GameObject.h"
#include "engine/core/MathFields.h"
#include "engine/core/Transform.h"

namespace Engine {

const TypeInfo& RectTransform::StaticType() {
  static const TypeInfo& t = TypeBuilder<RectTransform>("RectTransform").Done();
  return t;
}

RectTransform* RectTransform::parentRect() const {
  GameObject* parent = gameObject() ? gameObject()->GetParent() : nullptr;
  return parent ? parent->GetComponent<RectTransform>() : nullptr;
}

Rect RectTransform::rect() const {
  Vector2 size = sizeDelta;
  if (RectTransform* parent = parentRect()) size += (anchorMax - anchorMin) * parent->rect().size();
  return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

Vector2 RectTransform::LayoutPosition() const {
  RectTransform* parent = parentRect();
  if (!parent) return anchoredPosition;
  const Rect area = parent->rect();
  const Vector2 low = area.min() + anchorMin * area.size();
  const Vector2 high = area.min() + anchorMax * area.size();
  return low + (high - low) * pivot + anchoredPosition;
}

void RectTransform::ApplyLayout() const {
  // The nearest layout above, also past plain objects, since it moves them too.
  for (GameObject* up = gameObject() ? gameObject()->GetParent() : nullptr; up; up = up->GetParent())
    if (RectTransform* above = up->GetComponent<RectTransform>()) {
      above->ApplyLayout();
      break;
    }
  if (Transform* t = transform()) {
    const Vector2 at = LayoutPosition();
    t->localPosition.x = at.x;
    t->localPosition.y = at.y;
  }
}

void RectTransform::GetLocalCorners(Vector3 (&corners)[4]) const {
  const Rect r = rect();
  corners[0] = {r.xMin(), r.yMin(), 0};
  corners[1] = {r.xMin(), r.yMax(), 0};
  corners[2] = {r.xMax(), r.yMax(), 0};
  corners[3] = {r.xMax(), r.yMin(), 0};
}

void RectTransform::GetWorldCorners(Vector3 (&corners)[4]) const {
  ApplyLayout();
  GetLocalCorners(corners);
  const Transform* t = transform();
  if (!t) return;
  const glm::mat4 toWorld = t->localToWorldMatrix();
  for (Vector3& c : corners) c = Vector3(toWorld * glm::vec4(c, 1));
}

}  // namespace Engine
