/*
 * Works out a clip rectangle in root canvas space and tests pointers against the same padded
 * rectangle; enabling or disabling the component marks the graphic registry as changed.
 */
#include "engine/ui/RectMask2D.h"

#include "engine/core/MathFields.h"
#include "engine/ui/Clipping.h"
#include "engine/ui/GraphicRegistry.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

namespace Engine {

const TypeInfo& RectMask2D::StaticType() {
  static const TypeInfo& t = TypeBuilder<RectMask2D>("RectMask2D", "Engine.UI.RectMask2D").Done();
  return t;
}

Rect RectMask2D::canvasRect() const {
  const RectTransform* rt = rectTransform();
  if (!rt) return {};
  const Rect r = rt->rect();
  // Padding is taken off before the change of space, so it is in local units: x from -50 to 50
  // with padding.x 10 and padding.z 20 becomes -40 to 30.
  return Clipping::RectInRootCanvasSpace(
      *rt, Rect::MinMaxRect(r.xMin() + padding.x, r.yMin() + padding.y, r.xMax() - padding.z, r.yMax() - padding.w));
}

bool RectMask2D::IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) const {
  const RectTransform* rt = rectTransform();
  // A mask that is inactive or has no RectTransform lets the point through rather than blocking
  // it.
  return !IsActive() || !rt || RectTransformUtility::RectangleContainsScreenPoint(*rt, screenPoint, eventCamera, padding);
}

void RectMask2D::OnEnable() { GraphicRegistry::MarkChanged(); }
void RectMask2D::OnDisable() { GraphicRegistry::MarkChanged(); }

}  // namespace Engine
