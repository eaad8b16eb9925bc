#pragma once
#include <vector>

#include "engine/ui/UIBehaviour.h"

namespace Engine {

class Toggle;

// Toggles of which at most one is on; unless allowSwitchOff, one always is (the
// first, when none was).
class ToggleGroup final : public UIBehaviour {
  ARBO_TYPE(ToggleGroup, UIBehaviour)
 public:
  bool allowSwitchOff = false;
  static constexpr auto SerialisedFields() { return std::tuple{FieldDef{"allowSwitchOff", &ToggleGroup::allowSwitchOff}}; }

  void RegisterToggle(Toggle* toggle);
  void UnregisterToggle(Toggle* toggle);
  // The toggle was turned on: the others go off.
  void NotifyToggleOn(Toggle* toggle, bool sendCallback = true);
  bool AnyTogglesOn() const;
  std::vector<Toggle*> ActiveToggles() const;
  Toggle* GetFirstActiveToggle() const;
  void SetAllTogglesOff(bool sendCallback = true);
  // One on unless switching off is allowed, and never more than one.
  void EnsureValidState();

  void Start() override { EnsureValidState(); }
  void OnEnable() override { EnsureValidState(); }

 private:
  std::vector<Toggle*> Toggles() const;
  std::vector<Ref<Toggle>> mToggles;
};

}  // namespace Engine
