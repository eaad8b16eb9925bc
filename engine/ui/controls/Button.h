#pragma once
#include <memory>

#include "engine/core/SerialisedEvent.h"
#include "engine/ui/controls/Selectable.h"

namespace Engine {

// A Selectable that raises onClick when clicked with the left button while it is
// active and interactable.
class Button final : public Selectable, public IPointerClickHandler {
  ARBO_TYPE(Button, Selectable)
 public:
  struct ButtonClickedEvent : SerialisedEvent<> {};
  std::shared_ptr<ButtonClickedEvent> onClick = std::make_shared<ButtonClickedEvent>();
  static constexpr auto SerialisedFields() { return std::tuple{FieldDef{"onClick", &Button::onClick}}; }

  void OnPointerClick(PointerEventData& eventData) override;
  // The click's effect without a pointer.
  void Press();
};

}  // namespace Engine
