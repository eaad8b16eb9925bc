#pragma once
// The events the event system sends to components, one interface each. A
// component receives an event by implementing its interface; a component that
// implements many and decides at run time which it takes (a script's component)
// answers HandlesEvent, so an object whose script has no handler for an event
// neither takes it nor stops it from going up to the parents.
#include <cstdint>

#include "engine/core/EnumNames.h"
#include "engine/ui/events/PointerEventData.h"

namespace Engine {

enum class EventKind : int32_t {
  PointerEnter, PointerExit, PointerDown, PointerUp, PointerClick,
  InitializePotentialDrag, BeginDrag, Drag, EndDrag, Drop, Scroll,
  Select, Deselect, UpdateSelected,
};
constexpr auto EnumNamesOf(EventKind) {
  using enum EventKind;
  return EnumTable<EventKind>({{PointerEnter, "PointerEnter"}, {PointerExit, "PointerExit"},
                               {PointerDown, "PointerDown"}, {PointerUp, "PointerUp"},
                               {PointerClick, "PointerClick"}, {InitializePotentialDrag, "InitializePotentialDrag"},
                               {BeginDrag, "BeginDrag"}, {Drag, "Drag"}, {EndDrag, "EndDrag"}, {Drop, "Drop"},
                               {Scroll, "Scroll"}, {Select, "Select"}, {Deselect, "Deselect"},
                               {UpdateSelected, "UpdateSelected"}});
}

class IEventSystemHandler {
 public:
  virtual ~IEventSystemHandler() = default;
  virtual bool HandlesEvent(EventKind) const { return true; }
};

// One interface per event: its kind, its method, and how ExecuteEvents calls it.
#define ARBO_EVENT_HANDLER(INTERFACE, KIND, METHOD, DATA)                          \
  class INTERFACE : public virtual IEventSystemHandler {                         \
   public:                                                                       \
    static constexpr EventKind kKind = EventKind::KIND;                          \
    virtual void METHOD(DATA& eventData) = 0;                                    \
    static void Call(INTERFACE& handler, BaseEventData& eventData) {             \
      handler.METHOD(static_cast<DATA&>(eventData));                             \
    }                                                                            \
  };

ARBO_EVENT_HANDLER(IPointerEnterHandler, PointerEnter, OnPointerEnter, PointerEventData)
ARBO_EVENT_HANDLER(IPointerExitHandler, PointerExit, OnPointerExit, PointerEventData)
ARBO_EVENT_HANDLER(IPointerDownHandler, PointerDown, OnPointerDown, PointerEventData)
ARBO_EVENT_HANDLER(IPointerUpHandler, PointerUp, OnPointerUp, PointerEventData)
ARBO_EVENT_HANDLER(IPointerClickHandler, PointerClick, OnPointerClick, PointerEventData)
ARBO_EVENT_HANDLER(IInitializePotentialDragHandler, InitializePotentialDrag, OnInitializePotentialDrag, PointerEventData)
ARBO_EVENT_HANDLER(IBeginDragHandler, BeginDrag, OnBeginDrag, PointerEventData)
ARBO_EVENT_HANDLER(IDragHandler, Drag, OnDrag, PointerEventData)
ARBO_EVENT_HANDLER(IEndDragHandler, EndDrag, OnEndDrag, PointerEventData)
ARBO_EVENT_HANDLER(IDropHandler, Drop, OnDrop, PointerEventData)
ARBO_EVENT_HANDLER(IScrollHandler, Scroll, OnScroll, PointerEventData)
ARBO_EVENT_HANDLER(ISelectHandler, Select, OnSelect, BaseEventData)
ARBO_EVENT_HANDLER(IDeselectHandler, Deselect, OnDeselect, BaseEventData)
ARBO_EVENT_HANDLER(IUpdateSelectedHandler, UpdateSelected, OnUpdateSelected, BaseEventData)

#undef ARBO_EVENT_HANDLER

}  // namespace Engine
