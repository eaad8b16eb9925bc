/*
 * Turns anchors, pivot and size into a rectangle and a pivot position, and writes that position to
 * the Transform. RectIn and PositionIn hold the arithmetic for a given parent area; the public
 * getters find that area by climbing the parents, while ApplyLayoutTree passes it down.
 * World-space results depend on the Transforms, so the layout has to be applied before a matrix is
 * read. Changes in the hierarchy mark the registry and the layout for a rebuild.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/GameObject.h"
#include "engine/core/MathFields.h"
#include "engine/core/Transform.h"
#include "engine/ui/GraphicRegistry.h"
#include "engine/ui/layout/LayoutRebuilder.h"

namespace Engine {

const TypeInfo& RectTransform::StaticType() {
  static const TypeInfo& t = TypeBuilder<RectTransform>("RectTransform").Done();
  return t;
}

RectTransform* RectTransform::parentRect() const {
  GameObject* parent = gameObject() ? gameObject()->GetParent() : nullptr;
  // Looks at the direct parent only: a plain object in between means there is no parent area.
  return parent ? parent->GetComponent<RectTransform>() : nullptr;
}

Rect RectTransform::RectIn(const Rect* area) const {
  Vector2 size = sizeDelta;
  // With anchors 0 to 1, a parent 200 wide and sizeDelta -20, the width is 180; pivot 0.5 then
  // puts the left edge at -90.
  if (area) size += (anchorMax - anchorMin) * area->size();
  return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

Vector2 RectTransform::PositionIn(const Rect* area) const {
  if (!area) return anchoredPosition;
  const Vector2 low = area->min() + anchorMin * area->size();
  const Vector2 high = area->min() + anchorMax * area->size();
  // The pivot also picks the reference point between the anchors. For an area from -100 to 100,
  // anchors 0.25 and 0.75 give -50 and 50; pivot 0.5 picks 0, and anchoredPosition is added to
  // that.
  return low + (high - low) * pivot + anchoredPosition;
}

Rect RectTransform::rect() const {
  if (RectTransform* parent = parentRect()) {
    // Climbs the unbroken chain of parent rectangles on each call; nothing is cached, so changed
    // anchors count at once.
    const Rect area = parent->rect();
    return RectIn(&area);
  }
  return RectIn(nullptr);
}

Vector2 RectTransform::LayoutPosition() const {
  if (RectTransform* parent = parentRect()) {
    const Rect area = parent->rect();
    return PositionIn(&area);
  }
  return PositionIn(nullptr);
}

void RectTransform::ApplyLayout() const {
  // The nearest layout above, also past plain objects, since it moves them too.
  for (GameObject* up = gameObject() ? gameObject()->GetParent() : nullptr; up; up = up->GetParent())
    if (RectTransform* above = up->GetComponent<RectTransform>()) {
      // The recursion ends at the outermost rectangle, so positions are written from the top down.
      above->ApplyLayout();
      break;
    }
  if (Transform* t = transform()) {
    const Vector2 at = LayoutPosition();
    t->localPosition.x = at.x;
    t->localPosition.y = at.y;
  }
}

void RectTransform::ApplyLayoutTree() const {
  ApplyLayout();
  if (!gameObject()) return;
  // Measured once here and handed down, so the rectangles below need not climb back up for their
  // parent's size.
  const Rect area = rect();
  ApplyBelow(*gameObject(), &area);
}

void RectTransform::ApplyBelow(const GameObject& go, const Rect* area) {
  for (GameObject* child : go.Children()) {
    const RectTransform* rt = child->GetComponent<RectTransform>();
    if (!rt) {
      ApplyBelow(*child, nullptr);  // a plain object gives its children no area
      continue;
    }
    const Vector2 at = rt->PositionIn(area);
    Transform* t = child->transform();
    t->localPosition.x = at.x;
    t->localPosition.y = at.y;
    const Rect own = rt->RectIn(area);
    ApplyBelow(*child, &own);
  }
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  const int i = static_cast<int>(axis);
  const RectTransform* parent = parentRect();
  const float parentSize = parent ? parent->rect().size()[i] : 0.0f;
  // The inverse of RectIn: for size 150 in a parent of 200 with anchors 0 to 1, sizeDelta becomes
  // -50.
  sizeDelta[i] = size - parentSize * (anchorMax[i] - anchorMin[i]);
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
  // Without a Transform the corners stay in local space.
  if (!t) return;
  const glm::mat4 toWorld = t->localToWorldMatrix();
  for (Vector3& c : corners) c = Vector3(toWorld * glm::vec4(c, 1));
}

// A rectangle that comes or goes changes its parent's layout and what the canvases hold.
void RectTransform::OnEnable() {
  GraphicRegistry::MarkChanged();
  LayoutRebuilder::MarkLayoutForRebuild(this);
}

void RectTransform::OnDisable() {
  GraphicRegistry::MarkChanged();
  // The rectangle that goes away no longer counts, so it is the parent's layout that is marked.
  if (RectTransform* parent = parentRect()) LayoutRebuilder::MarkLayoutForRebuild(parent);
}

void RectTransform::OnTransformParentChanged() {
  GraphicRegistry::MarkChanged();
  LayoutRebuilder::MarkLayoutForRebuild(this);
}

void RectTransform::OnTransformChildrenChanged() {
  GraphicRegistry::MarkChanged();
  LayoutRebuilder::MarkLayoutForRebuild(this);
}

}  // namespace Engine
