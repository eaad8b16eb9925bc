/*
 * Holds an on/off state, flips it on a left click and fades a graphic to match. A change runs
 * through Set, where an active group can override it before the graphic and the listeners see the
 * result. Registration with the group follows enabling and disabling, while mGroup keeps the
 * reference throughout.
 */
#include "engine/ui/controls/Toggle.h"

#include "engine/ui/Graphic.h"
#include "engine/ui/controls/ToggleGroup.h"
#include "engine/ui/events/PointerEventData.h"

namespace Engine {

const TypeInfo& Toggle::StaticType() {
  static const TypeInfo& t = TypeBuilder<Toggle>("Toggle", "Engine.UI.Toggle").Done();
  return t;
}

ToggleGroup* Toggle::group() const { return mGroup.Get(); }

void Toggle::SetGroup(ToggleGroup* group) { JoinGroup(group, true); }

void Toggle::JoinGroup(ToggleGroup* group, bool setMember) {
  if (ToggleGroup* old = mGroup.Get()) old->UnregisterToggle(this);
  if (setMember) mGroup = Ref<ToggleGroup>(group);
  // An inactive toggle only remembers its group; OnEnable registers it later.
  if (group && IsActive()) {
    group->RegisterToggle(this);
    if (mIsOn) group->NotifyToggleOn(this);
  }
}

void Toggle::Set(bool value, bool sendCallback) {
  if (mIsOn == value) return;
  mIsOn = value;
  ToggleGroup* g = mGroup.Get();
  if (g && g->IsActive() && IsActive()) {
    // A group that may not be left without one turned on keeps this one on.
    if (mIsOn || (!g->AnyTogglesOn() && !g->allowSwitchOff)) {
      mIsOn = true;
      g->NotifyToggleOn(this, sendCallback);
    }
  }
  PlayEffect(toggleTransition == ToggleTransition::None);
  // Listeners get mIsOn, not value, since the group may have turned this one back on.
  if (sendCallback)
    if (auto event = onValueChanged) event->Invoke(mIsOn);
}

void Toggle::PlayEffect(bool instant) {
  if (Graphic* g = graphic.Get()) g->CrossFadeAlpha(mIsOn ? 1.0f : 0.0f, instant ? 0.0f : 0.1f, true);
}

void Toggle::OnPointerClick(PointerEventData& eventData) {
  if (eventData.button != PointerEventData::InputButton::Left || !IsActive() || !IsInteractable()) return;
  SetIsOn(!mIsOn);
}

void Toggle::OnEnable() {
  Selectable::OnEnable();
  // Passes false because mGroup already holds the group and only the registration is renewed.
  JoinGroup(mGroup.Get(), false);
  PlayEffect(true);
}

void Toggle::OnDisable() {
  Selectable::OnDisable();
  if (ToggleGroup* g = mGroup.Get()) g->UnregisterToggle(this);
}

}  // namespace Engine
