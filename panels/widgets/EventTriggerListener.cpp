/*
 * Turns the pointer callbacks of one GameObject into events that other code can subscribe to. Each
 * pointer override hands its own event to Raise, which invokes it with the listener's object and a
 * shared pointer to the event data. Get finds or adds the component on an object, and Remove
 * destroys it.
 */
#include "panels/widgets/EventTriggerListener.h"

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/events/PointerEventData.h"

namespace TAVRO::MODULE {
namespace {

// Handlers may keep the data past the event; data the event system did not make is shared as a copy.
std::shared_ptr<Engine::PointerEventData> Shared(Engine::PointerEventData& data) {
  // lock gives null for data that no shared_ptr owns, such as an object on the stack. Handlers
  // then work on the copy, so what they write does not reach the caller's object.
  if (auto owned = data.weak_from_this().lock()) return owned;
  return std::make_shared<Engine::PointerEventData>(data);
}

}  // namespace

const Engine::TypeInfo& EventTriggerListener::StaticType() {
  static const Engine::TypeInfo& t =
      Engine::TypeBuilder<EventTriggerListener>("EventTriggerListener", "TAVRO.MODULE.EventTriggerListener").Done();
  return t;
}

EventTriggerListener* EventTriggerListener::Get(Engine::GameObject* go) {
  if (!go) return nullptr;
  if (auto* listener = go->GetComponent<EventTriggerListener>()) return listener;
  auto* listener = go->AddComponent<EventTriggerListener>();
  // Only a newly added listener gets a fresh event; one already on the object has returned above
  // with its calls intact.
  listener->OnArboClick = std::make_shared<Engine::SerialisedEvent<>>();
  return listener;
}

void EventTriggerListener::Remove(Engine::GameObject* go) {
  if (!go) return;
  if (auto* listener = go->GetComponent<EventTriggerListener>()) Engine::Destroy(listener);
}

void EventTriggerListener::Remove(Engine::Graphic* graphic) {
  if (graphic) Remove(graphic->gameObject());
}

void EventTriggerListener::SetCommonClick(VoidDelegate onPointDown, VoidDelegate onPointUp) {
  // Handlers added from elsewhere go too, so a second call replaces the first pair instead of
  // stacking onto it.
  OnDown.Clear();
  OnDown.Add(std::move(onPointDown));
  OnUp.Clear();
  OnUp.Add(std::move(onPointUp));
}

void EventTriggerListener::Raise(const PointerEvent& event, Engine::PointerEventData& eventData) {
  // Testing for handlers first spares the copy that Shared may make.
  if (event.HasHandlers()) event.Invoke(gameObject(), Shared(eventData));
}

void EventTriggerListener::OnPointerClick(Engine::PointerEventData& eventData) {
  Raise(OnClick, eventData);
  // Read after OnClick has run, so a replacement set by one of its handlers is the one invoked.
  // The local pointer keeps the event alive during the call, and null is skipped.
  if (auto arbo = OnArboClick) arbo->Invoke();
}

void EventTriggerListener::OnPointerDown(Engine::PointerEventData& eventData) { Raise(OnDown, eventData); }
void EventTriggerListener::OnPointerEnter(Engine::PointerEventData& eventData) { Raise(OnEnter, eventData); }
void EventTriggerListener::OnDrag(Engine::PointerEventData& eventData) { Raise(OnDragging, eventData); }
void EventTriggerListener::OnEndDrag(Engine::PointerEventData& eventData) { Raise(OnEndDragging, eventData); }
void EventTriggerListener::OnBeginDrag(Engine::PointerEventData& eventData) { Raise(OnBeginDragging, eventData); }
void EventTriggerListener::OnInitializePotentialDrag(Engine::PointerEventData& eventData) {
  Raise(OnInitializePotentialDragging, eventData);
}
void EventTriggerListener::OnPointerExit(Engine::PointerEventData& eventData) { Raise(OnExit, eventData); }
void EventTriggerListener::OnPointerUp(Engine::PointerEventData& eventData) { Raise(OnUp, eventData); }

}  // namespace TAVRO::MODULE
