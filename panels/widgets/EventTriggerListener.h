#pragma once
#include <functional>
#include <memory>

#include "engine/core/Event.h"
#include "engine/core/SerialisedEvent.h"
#include "engine/routine/MonoBehaviour.h"
#include "engine/ui/events/EventSystemHandlers.h"

namespace Engine {
class GameObject;
class Graphic;
}  // namespace Engine

namespace TAVRO::MODULE {

// The pointer callbacks of one object as plain events: each raises its event with
// the relay's own object (not the one under the pointer) and the event's data, its
// handlers in the order they were added over the list as it stood when the raise
// began. A click raises OnClick, then OnArboClick. A tap on the object thus runs
// OnDown handlers at the press, then OnUp, OnClick and OnArboClick in the frame of
// the release.
class EventTriggerListener final : public Engine::MonoBehaviour,
                                   public Engine::IPointerClickHandler,
                                   public Engine::IPointerDownHandler,
                                   public Engine::IPointerEnterHandler,
                                   public Engine::IDragHandler,
                                   public Engine::IEndDragHandler,
                                   public Engine::IBeginDragHandler,
                                   public Engine::IInitializePotentialDragHandler,
                                   public Engine::IPointerExitHandler,
                                   public Engine::IPointerUpHandler {
  ARBO_TYPE(EventTriggerListener, Engine::MonoBehaviour)
 public:
  using VoidDelegate = std::function<void(Engine::GameObject*, std::shared_ptr<Engine::PointerEventData>)>;
  using PointerEvent = Engine::Event<Engine::GameObject*, std::shared_ptr<Engine::PointerEventData>>;

  PointerEvent OnClick;
  PointerEvent OnDown;
  PointerEvent OnEnter;
  PointerEvent OnExit;
  PointerEvent OnUp;
  PointerEvent OnDragging;
  PointerEvent OnBeginDragging;
  PointerEvent OnEndDragging;
  PointerEvent OnInitializePotentialDragging;
  // Raised on a click after OnClick; a template may carry its calls.
  std::shared_ptr<Engine::SerialisedEvent<>> OnArboClick = std::make_shared<Engine::SerialisedEvent<>>();
  static constexpr auto SerialisedFields() {
    return std::tuple{Engine::FieldDef{"OnArboClick", &EventTriggerListener::OnArboClick}};
  }

  // The object's relay; one is added, with a new empty OnArboClick, when it has none.
  static EventTriggerListener* Get(Engine::GameObject* go);
  // Destroys the object's relay, when it has one.
  static void Remove(Engine::GameObject* go);
  static void Remove(Engine::Graphic* graphic);
  // OnDown's handlers become onPointDown alone and OnUp's onPointUp alone (an empty one empties the list).
  void SetCommonClick(VoidDelegate onPointDown, VoidDelegate onPointUp);

  void OnPointerClick(Engine::PointerEventData& eventData) override;
  void OnPointerDown(Engine::PointerEventData& eventData) override;
  void OnPointerEnter(Engine::PointerEventData& eventData) override;
  void OnDrag(Engine::PointerEventData& eventData) override;
  void OnEndDrag(Engine::PointerEventData& eventData) override;
  void OnBeginDrag(Engine::PointerEventData& eventData) override;
  void OnInitializePotentialDrag(Engine::PointerEventData& eventData) override;
  void OnPointerExit(Engine::PointerEventData& eventData) override;
  void OnPointerUp(Engine::PointerEventData& eventData) override;

 private:
  void Raise(const PointerEvent& event, Engine::PointerEventData& eventData);
};

}  // namespace TAVRO::MODULE
