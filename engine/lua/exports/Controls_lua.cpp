/*
 * Gives Lua the interactive UI controls, the structs that style their transitions and the
 * controls' event types. The structs are bound from their own field lists, the controls through
 * accessors, so assigning a control property bound here runs its setter rather than writing a
 * field. Each event type is bound right after its control, under the control's name.
 */
#include <optional>
#include <vector>

#include "engine/lua/exports/SerialisedEvent_lua.h"
#include "engine/lua/exports/UiExports.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/controls/Button.h"
#include "engine/ui/controls/ScrollRect.h"
#include "engine/ui/controls/Slider.h"
#include "engine/ui/controls/Toggle.h"
#include "engine/ui/controls/ToggleGroup.h"

namespace Engine::Lua {

// Value structs of the transitions: Lua gets a copy, to change and assign back.
template <class S>
void BindMemberStruct(LuaEnv& env, const std::string& fullName) {
  // Kept in a variable because the fold below adds the fields one at a time.
  ClassBinder<S> binder(env, fullName);
  binder.Constructor([] { return S{}; });
  // MemberFields yields a tuple of entries with a name and a member; the fold calls Field for each
  // in turn, so a member added to that list reaches Lua without a change here.
  std::apply([&binder](const auto&... f) { (binder.Field(f.name, f.member), ...); }, S::MemberFields());
}

void BindControlsLua(LuaEnv& env) {
  BindMemberStruct<ColorBlock>(env, "Engine.UI.ColorBlock");
  BindMemberStruct<SpriteState>(env, "Engine.UI.SpriteState");
  BindMemberStruct<AnimationTriggers>(env, "Engine.UI.AnimationTriggers");

  ClassBinder<Selectable>(env, "Engine.UI.Selectable")
      .Enum<Selectable::Transition>("Transition")
      .Enum<Selectable::SelectionState>("SelectionState")
      .Property("interactable", &Selectable::interactable, &Selectable::SetInteractable)
      .Method("IsInteractable", &Selectable::IsInteractable)
      .Property("currentSelectionState", &Selectable::currentSelectionState)
      .Method("Select", &Selectable::Select);

  ClassBinder<Button>(env, "Engine.UI.Button").Method("Press", &Button::Press);
  BindSerialisedEvent<Button::ButtonClickedEvent>(env, "Engine.UI.Button.ButtonClickedEvent");

  // Assigning isOn or group calls SetIsOn or SetGroup; SetIsOnWithoutNotify stays a method, as a
  // property has room for one setter.
  ClassBinder<Toggle>(env, "Engine.UI.Toggle")
      .Enum<Toggle::ToggleTransition>("ToggleTransition")
      .Property("isOn", &Toggle::isOn, &Toggle::SetIsOn)
      .Method("SetIsOnWithoutNotify", &Toggle::SetIsOnWithoutNotify)
      .Property("group", &Toggle::group, &Toggle::SetGroup);
  BindSerialisedEvent<Toggle::ToggleEvent>(env, "Engine.UI.Toggle.ToggleEvent");

  // A missing send counts as true and an explicit false is kept: value_or replaces an absent
  // value, not a false one.
  ClassBinder<ToggleGroup>(env, "Engine.UI.ToggleGroup")
      .Method("RegisterToggle", &ToggleGroup::RegisterToggle)
      .Method("UnregisterToggle", &ToggleGroup::UnregisterToggle)
      .Method("NotifyToggleOn",
              [](ToggleGroup& g, Toggle* t, std::optional<bool> send) { g.NotifyToggleOn(t, send.value_or(true)); })
      .Method("AnyTogglesOn", &ToggleGroup::AnyTogglesOn)
      .Method("ActiveToggles", &ToggleGroup::ActiveToggles)
      .Method("GetFirstActiveToggle", &ToggleGroup::GetFirstActiveToggle)
      .Method("SetAllTogglesOff", [](ToggleGroup& g, std::optional<bool> send) { g.SetAllTogglesOff(send.value_or(true)); })
      .Method("EnsureValidState", &ToggleGroup::EnsureValidState);

  // value and normalizedValue are each assigned through their own setter, so a script can use
  // either scale.
  ClassBinder<Slider>(env, "Engine.UI.Slider")
      .Enum<Slider::Direction>("Direction")
      .Property("value", &Slider::value, &Slider::SetValue)
      .Property("normalizedValue", &Slider::normalizedValue, &Slider::SetNormalizedValue)
      .Method("SetValueWithoutNotify", &Slider::SetValueWithoutNotify);
  BindSerialisedEvent<Slider::SliderEvent>(env, "Engine.UI.Slider.SliderEvent");

  // The two-axis position takes one Vector2, through a lambda that fixes the argument; each axis
  // also has its own property and setter.
  ClassBinder<ScrollRect>(env, "Engine.UI.ScrollRect")
      .Enum<ScrollRect::MovementType>("MovementType")
      .Property("velocity", &ScrollRect::velocity, &ScrollRect::SetVelocity)
      .Property("normalizedPosition", &ScrollRect::normalizedPosition,
                [](ScrollRect& s, Vector2 v) { s.SetNormalizedPosition(v); })
      .Property("horizontalNormalizedPosition", &ScrollRect::horizontalNormalizedPosition,
                &ScrollRect::SetHorizontalNormalizedPosition)
      .Property("verticalNormalizedPosition", &ScrollRect::verticalNormalizedPosition,
                &ScrollRect::SetVerticalNormalizedPosition)
      .Method("StopMovement", &ScrollRect::StopMovement);
  BindSerialisedEvent<ScrollRect::ScrollRectEvent>(env, "Engine.UI.ScrollRect.ScrollRectEvent");
}

}  // namespace Engine::Lua
