#include "engine/ui/controls/Button.h"

#include "engine/ui/events/PointerEventData.h"

namespace Engine {

const TypeInfo& Button::StaticType() {
  static const TypeInfo& t = TypeBuilder<Button>("Button", "Engine.UI.Button").Done();
  return t;
}

void Button::OnPointerClick(PointerEventData& eventData) {
  if (eventData.button == PointerEventData::InputButton::Left) Press();
}

void Button::Press() {
  if (!IsActive() || !IsInteractable()) return;
  if (auto event = onClick) event->Invoke();  // a listener may replace the event; this raise keeps its own
}

}  // namespace Engine
