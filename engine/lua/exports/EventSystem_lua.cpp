/*
 * Gives Lua the pointer-event side of the UI: event data, raycast results, raycasters and the
 * event system that ties them together. A script takes or builds a PointerEventData for an event
 * system and passes it to RaycastAll, which returns RaycastResult values holding the object and
 * the module of a hit. BaseEventData is bound ahead of PointerEventData, which names it as its
 * base. Object lists go to Lua as fresh vectors, so changing such a list does not reach the
 * engine.
 */
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/lua/exports/EngineExports.h"
#include "engine/lua/exports/SerialisedEvent_lua.h"
#include "engine/lua/exports/UiExports.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/events/EventSystem.h"
#include "engine/ui/events/GraphicRaycaster.h"
#include "engine/ui/events/PointerEventData.h"

namespace Engine::Lua {

void BindEventSystemLua(LuaEnv& env) {
  // The event type without arguments, bound here under the plain SerialisedEvent name.
  BindSerialisedEvent<SerialisedEvent<>>(env, "Engine.Events.SerialisedEvent");

  // currentInputModule reads as nil whatever the state, so scripts that ask for it still run.
  // selectedObject has a setter call, so assigning it goes through SetSelectedObject rather than
  // writing a member.
  ClassBinder<BaseEventData>(env, "Engine.EventSystems.BaseEventData")
      .Property("used", &BaseEventData::used)
      .Method("Use", &BaseEventData::Use)
      .Method("Reset", &BaseEventData::Reset)
      .Property("currentInputModule", [](const BaseEventData&) { return nullptr; })
      .Property("eventSystem", &BaseEventData::eventSystem)
      .Property("selectedObject", &BaseEventData::selectedObject, &BaseEventData::SetSelectedObject);

  using P = PointerEventData;
  // The constructor uses make_shared, so a script can keep its event data beyond the call that
  // made it. The Field entries are written straight into the object, while pointerPress goes
  // through SetPointerPress; keep that one a property, or assignments would bypass the call.
  ClassBinder<P>(env, "Engine.EventSystems.PointerEventData")
      .Base<BaseEventData>()
      .Constructor([](EventSystem* eventSystem) { return std::make_shared<P>(eventSystem); })
      .Enum<P::InputButton>("InputButton")
      .Field("pointerId", &P::pointerId)
      .Field("position", &P::position)
      .Field("delta", &P::delta)
      .Field("pressPosition", &P::pressPosition)
      .Field("scrollDelta", &P::scrollDelta)
      .Field("button", &P::button)
      .Field("clickTime", &P::clickTime)
      .Field("clickCount", &P::clickCount)
      .Field("eligibleForClick", &P::eligibleForClick)
      .Field("dragging", &P::dragging)
      .Field("useDragThreshold", &P::useDragThreshold)
      .Field("pointerCurrentRaycast", &P::pointerCurrentRaycast)
      .Field("pointerPressRaycast", &P::pointerPressRaycast)
      .Field("pointerEnter", &P::pointerEnter)
      .Field("rawPointerPress", &P::rawPointerPress)
      .Field("pointerDrag", &P::pointerDrag)
      .Field("lastPress", &P::lastPress)
      .Property("pointerPress", &P::pointerPress, &P::SetPointerPress)
      .Property("hovered",
                [](const P& d) {
                  // The stored entries are handles that can outlive their objects. Those resolving
                  // to null are skipped, so five entries with two gone give Lua a list of three,
                  // without holes.
                  std::vector<GameObject*> out;
                  for (const auto& h : d.hovered)
                    if (GameObject* g = h.Get()) out.push_back(g);
                  return out;
                })
      .Property("enterEventCamera", [](const P& d) { return const_cast<Camera*>(d.enterEventCamera()); })
      .Property("pressEventCamera", [](const P& d) { return const_cast<Camera*>(d.pressEventCamera()); })
      .Method("IsPointerMoving", &P::IsPointerMoving)
      .Method("IsScrolling", &P::IsScrolling);

  // The fields can be set from Lua, so a script can fill in a result by hand; isValid has a getter
  // and no setter.
  ClassBinder<RaycastResult>(env, "Engine.EventSystems.RaycastResult")
      .Field("gameObject", &RaycastResult::gameObject)
      .Field("module", &RaycastResult::module)
      .Field("distance", &RaycastResult::distance)
      .Field("index", &RaycastResult::index)
      .Field("depth", &RaycastResult::depth)
      .Field("sortingOrder", &RaycastResult::sortingOrder)
      .Field("renderOrder", &RaycastResult::renderOrder)
      .Field("worldPosition", &RaycastResult::worldPosition)
      .Field("worldNormal", &RaycastResult::worldNormal)
      .Field("screenPosition", &RaycastResult::screenPosition)
      .Property("isValid", &RaycastResult::isValid)
      .Method("Clear", &RaycastResult::Clear);

  ClassBinder<BaseRaycaster>(env, "Engine.EventSystems.BaseRaycaster")
      .Property("eventCamera", [](const BaseRaycaster& r) { return const_cast<Camera*>(r.eventCamera()); });
  ClassBinder<GraphicRaycaster>(env, "Engine.UI.GraphicRaycaster").Property("canvas", &GraphicRaycaster::canvas);

  // The static current has no object to start from, so it goes through LiveCall and raises a Lua
  // error when no runtime exists. The other entries work on an EventSystem the script already
  // holds.
  ClassBinder<EventSystem>(env, "Engine.EventSystems.EventSystem")
      .StaticProperty("current", &LiveCall<&EventSystem::current>::Call)
      .Property("currentSelectedGameObject", &EventSystem::currentSelectedGameObject)
      .Property("alreadySelecting", &EventSystem::alreadySelecting)
      .Method("SetSelectedGameObject", [](EventSystem& es, GameObject* go) { es.SetSelectedGameObject(go); })
      .Method("IsPointerOverGameObject",
              [](const EventSystem& es, std::optional<int> pointerId) {
                // Without a pointer id the question is about the left mouse button's pointer; an
                // id of 0 counts as given and is passed on.
                return es.IsPointerOverGameObject(pointerId.value_or(PointerEventData::kMouseLeftId));
              })
      .Method("RaycastAll",
              [](EventSystem& es, const P& data) {
                // The C++ call fills an output vector, which Lua gets as the return value. It
                // starts empty on each call, so hits from an earlier cast do not linger.
                std::vector<RaycastResult> results;
                es.RaycastAll(data, results);
                return results;
              })
      .Method("GetPointerData", &EventSystem::GetPointerData);
}

}  // namespace Engine::Lua
