/*
 * Keeps a set of toggles down to one that is on by switching the others off through their own
 * setters. Members sit in mToggles as references that may go dead; Toggles() filters those out
 * into a fresh list, and the other queries and loops build on it.
 */
#include "engine/ui/controls/ToggleGroup.h"

#include <algorithm>

#include "engine/ui/controls/Toggle.h"

namespace Engine {

const TypeInfo& ToggleGroup::StaticType() {
  static const TypeInfo& t = TypeBuilder<ToggleGroup>("ToggleGroup", "Engine.UI.ToggleGroup").Done();
  return t;
}

std::vector<Toggle*> ToggleGroup::Toggles() const {
  std::vector<Toggle*> out;
  for (const auto& r : mToggles)
    if (Toggle* t = r.Get()) out.push_back(t);
  return out;
}

void ToggleGroup::RegisterToggle(Toggle* toggle) {
  std::erase_if(mToggles, [](const Ref<Toggle>& r) { return !r; });
  if (std::none_of(mToggles.begin(), mToggles.end(), [toggle](const Ref<Toggle>& r) { return r.Get() == toggle; }))
    mToggles.emplace_back(toggle);
}

void ToggleGroup::UnregisterToggle(Toggle* toggle) {
  std::erase_if(mToggles, [toggle](const Ref<Toggle>& r) { return !r || r.Get() == toggle; });
}

// The loop runs over a separate list, so callbacks fired here may register or unregister members
// without upsetting it.
void ToggleGroup::NotifyToggleOn(Toggle* toggle, bool sendCallback) {
  for (Toggle* t : Toggles()) {
    if (t == toggle) continue;
    if (sendCallback) t->SetIsOn(false);
    else t->SetIsOnWithoutNotify(false);
  }
}

bool ToggleGroup::AnyTogglesOn() const {
  for (Toggle* t : Toggles())
    if (t->isOn()) return true;
  return false;
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> out;
  for (Toggle* t : Toggles())
    if (t->isOn()) out.push_back(t);
  return out;
}

Toggle* ToggleGroup::GetFirstActiveToggle() const {
  const auto active = ActiveToggles();
  return active.empty() ? nullptr : active.front();
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
  // Lifted for the loop, because a group that forbids switching off holds on to its last toggle;
  // the old value comes back afterwards.
  const bool allowed = allowSwitchOff;
  allowSwitchOff = true;
  for (Toggle* t : Toggles()) {
    if (sendCallback) t->SetIsOn(false);
    else t->SetIsOnWithoutNotify(false);
  }
  allowSwitchOff = allowed;
}

void ToggleGroup::EnsureValidState() {
  const std::vector<Toggle*> toggles = Toggles();
  if (!allowSwitchOff && !AnyTogglesOn() && !toggles.empty()) {
    toggles.front()->SetIsOn(true);
    NotifyToggleOn(toggles.front());
  }
  // The earliest registered wins: with the second and third of three on, active holds those two
  // and the loop from 1 turns off just the third.
  const auto active = ActiveToggles();
  for (size_t i = 1; i < active.size(); ++i) active[i]->SetIsOn(false);
}

}  // namespace Engine
