#include "engine/ui/layout/LayoutElement.h"

#include "engine/ui/RectTransform.h"
#include "engine/ui/layout/LayoutRebuilder.h"

namespace Engine {

const TypeInfo& LayoutElement::StaticType() {
  static const TypeInfo& t = TypeBuilder<LayoutElement>("LayoutElement", "Engine.UI.LayoutElement").Done();
  return t;
}

void LayoutElement::SetDirty() {
  // Ignored or not, the parent's group lays its children out again.
  if (RectTransform* rt = rectTransform()) {
    LayoutRebuilder::MarkLayoutForRebuild(rt);
    if (RectTransform* parent = rt->parentRect()) LayoutRebuilder::MarkLayoutForRebuild(parent);
  }
}

}  // namespace Engine
