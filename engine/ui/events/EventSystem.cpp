/*
 * Runs the pointer events of a frame and holds the selection. Enabled systems queue up in a list
 * owned by the runtime, and only the front one acts in Update; when it is disabled the next takes
 * over. Update brings the canvases up to date before it processes input, so rays meet this frame's
 * rectangles. PointerInput calls back into RaycastAll for hits and into SetSelectedGameObject when
 * a press drops the selection.
 */
#include "engine/ui/events/EventSystem.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/ui/CanvasUpdateRegistry.h"
#include "engine/ui/events/BaseRaycaster.h"
#include "engine/ui/events/ExecuteEvents.h"

namespace Engine {
namespace {

struct EventSystems : RuntimeService {
  explicit EventSystems(Runtime&) {}
  std::vector<EventSystem*> list;  // enabled, in the order they were enabled
};

EventSystems& Systems() { return Runtime::Get().Service<EventSystems>(); }

// Front first: the canvas group drawn last, then the graphic drawn last, then the nearest.
bool InFront(const RaycastResult& a, const RaycastResult& b) {
  if (a.renderOrder != b.renderOrder) return a.renderOrder > b.renderOrder;
  if (a.depth != b.depth) return a.depth > b.depth;
  if (a.distance != b.distance) return a.distance < b.distance;
  // The index counts hits within one caster, so hits of two casters can still tie here; the stable
  // sort then keeps them in caster order.
  return a.index < b.index;
}

}  // namespace

const TypeInfo& EventSystem::StaticType() {
  static const TypeInfo& t = TypeBuilder<EventSystem>("EventSystem", "Engine.EventSystems.EventSystem").Done();
  return t;
}

EventSystem* EventSystem::current() {
  if (!Runtime::Exists()) return nullptr;
  const auto& list = Systems().list;
  return list.empty() ? nullptr : list.front();
}

void EventSystem::OnEnable() {
  // Events read the input of each frame; installing it is harmless when it is there.
  Input::Install();
  auto& list = Systems().list;
  if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

void EventSystem::OnDisable() {
  // Reset sends exit events, so it runs while this system is still listed and handlers can still
  // find it through current().
  mInput.Reset(*this);
  std::erase(Systems().list, this);
}

void EventSystem::Start() {
  if (GameObject* first = firstSelectedGameObject.Get()) SetSelectedGameObject(first);
}

void EventSystem::Update() {
  if (current() != this) return;
  CanvasUpdateRegistry::Get().PerformUpdate();
  mInput.Process(*this);
}

void EventSystem::SetSelectedGameObject(GameObject* selected, BaseEventData* eventData) {
  if (mSelecting) {
    Log::Error("EventSystem.SetSelectedGameObject: a selection is already being made; " +
                   Log::Quote(selected ? selected->GetName() : std::string("nothing")) + " is not selected",
               this);
    return;
  }
  // Selecting the same object again sends nothing. A destroyed selection reads as null, so
  // clearing it is silent too.
  if (selected == mSelected.Get()) return;
  BaseEventData own(this);
  BaseEventData& data = eventData ? *eventData : own;
  mSelecting = true;
  // Deselect handlers still see the old object as the current selection; select handlers already
  // see the new one. Either object may be null, which Execute ignores.
  ExecuteEvents::Execute<IDeselectHandler>(mSelected.Get(), data);
  mSelected = Ref<GameObject>(selected);
  ExecuteEvents::Execute<ISelectHandler>(selected, data);
  mSelecting = false;
}

void EventSystem::RaycastAll(const PointerEventData& eventData, std::vector<RaycastResult>& results) {
  results.clear();
  for (BaseRaycaster* caster : BaseRaycaster::All())
    if (caster->IsActive()) caster->Raycast(eventData, results);
  std::stable_sort(results.begin(), results.end(), InFront);
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
  auto data = mInput.Find(pointerId);
  // A pointer that was never used has no data, and one whose entered object was destroyed counts
  // as over nothing.
  return data && data->pointerEnter.IsAlive();
}

std::shared_ptr<PointerEventData> EventSystem::GetPointerData(int pointerId) const { return mInput.Find(pointerId); }

}  // namespace Engine
