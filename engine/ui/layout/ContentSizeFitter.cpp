/*
 * Resizes the object's own rectangle along each axis to its minimum or preferred layout size, and
 * marks it for a layout rebuild when the fitter is switched on or off.
 */
#include "engine/ui/layout/ContentSizeFitter.h"

#include "engine/ui/RectTransform.h"
#include "engine/ui/layout/LayoutRebuilder.h"
#include "engine/ui/layout/LayoutUtility.h"

namespace Engine {

const TypeInfo& ContentSizeFitter::StaticType() {
  static const TypeInfo& t = TypeBuilder<ContentSizeFitter>("ContentSizeFitter", "Engine.UI.ContentSizeFitter").Done();
  return t;
}

void ContentSizeFitter::SetDirty() {
  if (RectTransform* rt = rectTransform()) LayoutRebuilder::MarkLayoutForRebuild(rt);
}

void ContentSizeFitter::Fit(int axis) {
  RectTransform* rt = rectTransform();
  const FitMode mode = axis == 0 ? horizontalFit : verticalFit;
  if (!rt || mode == FitMode::Unconstrained) return;
  const float size = mode == FitMode::MinSize ? LayoutUtility::GetMinSize(*rt, axis) : LayoutUtility::GetPreferredSize(*rt, axis);
  const float old = rt->rect().size()[axis];
  rt->SetSizeWithCurrentAnchors(static_cast<RectTransform::Axis>(axis), size);
  // The size is read back after the write, so a fit that lands on the old size reports no change.
  if (rt->rect().size()[axis] != old) LayoutRebuilder::NoteSizeChanged(*rt);
}

}  // namespace Engine
