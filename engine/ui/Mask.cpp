/*
 * Ties a mask to the graphic on its own object and limits pointer hits to its rectangle. Enabling
 * or disabling it marks the registry changed, because only enabled masks become clip nodes, and
 * dirties the graphic's material.
 */
#include "engine/ui/Mask.h"

#include "engine/ui/Graphic.h"
#include "engine/ui/GraphicRegistry.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

namespace Engine {

const TypeInfo& Mask::StaticType() {
  static const TypeInfo& t = TypeBuilder<Mask>("Mask", "Engine.UI.Mask").Done();
  return t;
}

Graphic* Mask::graphic() const { return GetComponent<Graphic>(); }

bool Mask::MaskEnabled() const { return IsActive() && graphic() != nullptr; }

// An inactive mask, or one without a rectangle, blocks no point.
bool Mask::IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) const {
  const RectTransform* rt = rectTransform();
  return !IsActive() || !rt || RectTransformUtility::RectangleContainsScreenPoint(*rt, screenPoint, eventCamera);
}

void Mask::OnEnable() {
  GraphicRegistry::MarkChanged();
  if (Graphic* g = graphic()) g->SetMaterialDirty();
}

void Mask::OnDisable() {
  GraphicRegistry::MarkChanged();
  if (Graphic* g = graphic()) g->SetMaterialDirty();
}

}  // namespace Engine
