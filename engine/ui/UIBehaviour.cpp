#include "engine/ui/UIBehaviour.h"

#include "engine/ui/RectTransform.h"

namespace Engine {

const TypeInfo& UIBehaviour::StaticType() {
  // Subclasses without a type of their own fall back to this one, so it runs every hook.
  static const TypeInfo& t = TypeBuilder<UIBehaviour>("UIBehaviour", "Engine.EventSystems.UIBehaviour").AllHooks().Done();
  return t;
}

RectTransform* UIBehaviour::rectTransform() const { return GetComponent<RectTransform>(); }

}  // namespace Engine
