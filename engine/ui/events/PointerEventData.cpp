/*
 * Resolves what an event refers to: its event system, the selection, the pressed object and the
 * cameras of its hits. Those references can go dead while a handler keeps the data, so each lookup
 * tolerates null.
 */
#include "engine/ui/events/PointerEventData.h"

#include "engine/core/GameObject.h"
#include "engine/ui/events/BaseRaycaster.h"
#include "engine/ui/events/EventSystem.h"

namespace Engine {

BaseEventData::BaseEventData(EventSystem* eventSystem) : mEventSystem(eventSystem) {}

EventSystem* BaseEventData::eventSystem() const { return mEventSystem.Get(); }

bool RaycastResult::isValid() const { return module.IsAlive() && gameObject.IsAlive(); }

GameObject* BaseEventData::selectedObject() const {
  EventSystem* es = eventSystem();
  return es ? es->currentSelectedGameObject() : nullptr;
}

void BaseEventData::SetSelectedObject(GameObject* go) {
  // Passes this event along, so the select and deselect handlers receive the same data object.
  if (EventSystem* es = eventSystem()) es->SetSelectedGameObject(go, this);
}

void PointerEventData::SetPointerPress(GameObject* go) {
  // Releasing A sets null and leaves A in lastPress for the next press to compare with. A second
  // null returns here, so it does not wipe A out.
  if (mPointerPress.Get() == go) return;
  lastPress = mPointerPress;
  mPointerPress = Ref<GameObject>(go);
}

const Camera* PointerEventData::enterEventCamera() const {
  const BaseRaycaster* module = pointerCurrentRaycast.module.Get();
  return module ? module->eventCamera() : nullptr;
}

const Camera* PointerEventData::pressEventCamera() const {
  const BaseRaycaster* module = pointerPressRaycast.module.Get();
  return module ? module->eventCamera() : nullptr;
}

}  // namespace Engine
