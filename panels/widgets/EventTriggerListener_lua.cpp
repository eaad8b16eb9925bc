/*
 * Exposes EventTriggerListener to Lua under its full dotted name. Get, the two Remove overloads
 * and SetCommonClick go through lambdas that adapt the native calls, while the nine pointer events
 * are bound directly as instance events. The Lua functions given to SetCommonClick are wrapped by
 * Logged before they reach the listener as native handlers.
 */
#include "engine/core/GameObject.h"
#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/events/PointerEventData.h"
#include "panels/PanelsLua.h"
#include "panels/widgets/EventTriggerListener.h"

void BindEventTriggerListenerLua(Engine::Lua::LuaEnv& env) {
  using TAVRO::MODULE::EventTriggerListener;
  using Sig = void(Engine::GameObject*, std::shared_ptr<Engine::PointerEventData>);
  Engine::Lua::ClassBinder<EventTriggerListener>(env, "TAVRO.MODULE.EventTriggerListener")
      .Function("Get",
                [](Engine::GameObject* go) {
                  // Has to come before the native call, because Get may add a component to the
                  // object; Remove adds none and has no such step.
                  Engine::Lua::RequireRuntime();
                  return EventTriggerListener::Get(go);
                })
      .Function("Remove", [](Engine::GameObject* go) { EventTriggerListener::Remove(go); })
      .Function("Remove", [](Engine::Graphic* graphic) { EventTriggerListener::Remove(graphic); })
      // A handler's Lua error is logged; the other handlers and the pointer's events go on.
      .Method("SetCommonClick",
              [](EventTriggerListener& self, const Engine::Lua::LuaFunction& onPointDown,
                 const Engine::Lua::LuaFunction& onPointUp) {
                // Sig has the same signature as VoidDelegate, so the wrapped functions can be
                // handed on as handlers. The names tell the press handler and the release handler
                // apart.
                self.SetCommonClick(Engine::Lua::Logged<Sig>(onPointDown, "TAVRO.MODULE.EventTriggerListener.OnDown"),
                                    Engine::Lua::Logged<Sig>(onPointUp, "TAVRO.MODULE.EventTriggerListener.OnUp"));
              })
      .InstanceEvent("OnClick", &EventTriggerListener::OnClick)
      .InstanceEvent("OnDown", &EventTriggerListener::OnDown)
      .InstanceEvent("OnEnter", &EventTriggerListener::OnEnter)
      .InstanceEvent("OnExit", &EventTriggerListener::OnExit)
      .InstanceEvent("OnUp", &EventTriggerListener::OnUp)
      .InstanceEvent("OnDragging", &EventTriggerListener::OnDragging)
      .InstanceEvent("OnBeginDragging", &EventTriggerListener::OnBeginDragging)
      .InstanceEvent("OnEndDragging", &EventTriggerListener::OnEndDragging)
      .InstanceEvent("OnInitializePotentialDragging", &EventTriggerListener::OnInitializePotentialDragging);
}
