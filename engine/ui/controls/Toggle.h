#pragma once
#include <memory>

#include "engine/core/SerialisedEvent.h"
#include "engine/ui/controls/Selectable.h"

namespace Engine {

class Graphic;
class ToggleGroup;

// An on/off switch flipped by a left click. In a group, turning it on turns the
// others off; the group keeps one on unless it allows switching all off.
// onValueChanged gets the new value; graphic (a checkmark) shows while on.
class Toggle final : public Selectable, public IPointerClickHandler {
  ARBO_TYPE(Toggle, Selectable)
 public:
  enum class ToggleTransition : int32_t { None = 0, Fade = 1 };
  struct ToggleEvent : SerialisedEvent<bool> {};

  ToggleTransition toggleTransition = ToggleTransition::Fade;
  Ref<Graphic> graphic;
  std::shared_ptr<ToggleEvent> onValueChanged = std::make_shared<ToggleEvent>();
  static constexpr auto SerialisedFields() {
    using T = Toggle;
    return std::tuple{FieldDef{"toggleTransition", &T::toggleTransition}, FieldDef{"graphic", &T::graphic},
                      FieldDef{"group", &T::mGroup}, FieldDef{"isOn", &T::mIsOn},
                      FieldDef{"onValueChanged", &T::onValueChanged}};
  }

  bool isOn() const { return mIsOn; }
  void SetIsOn(bool value) { Set(value, true); }
  void SetIsOnWithoutNotify(bool value) { Set(value, false); }
  ToggleGroup* group() const;
  void SetGroup(ToggleGroup* group);

  void OnPointerClick(PointerEventData& eventData) override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class ToggleGroup;
  void Set(bool value, bool sendCallback);
  void JoinGroup(ToggleGroup* group, bool setMember);
  void PlayEffect(bool instant);
  Ref<ToggleGroup> mGroup;
  bool mIsOn = true;
};

constexpr auto EnumNamesOf(Toggle::ToggleTransition) {
  using enum Toggle::ToggleTransition;
  return EnumTable<Toggle::ToggleTransition>({{None, "None"}, {Fade, "Fade"}});
}

}  // namespace Engine
