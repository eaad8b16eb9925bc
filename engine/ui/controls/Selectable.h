#pragma once
#include <cstdint>
#include <string>

#include "engine/core/EnumNames.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/ui/StructFields.h"
#include "engine/ui/UIBehaviour.h"
#include "engine/ui/events/EventSystemHandlers.h"

namespace Engine {

class Graphic;

// Colours of a tint transition per state, times colorMultiplier, over fadeDuration seconds.
struct ColorBlock {
  Color normalColor{1, 1, 1, 1};
  Color highlightedColor{0.9608f, 0.9608f, 0.9608f, 1};
  Color pressedColor{0.7843f, 0.7843f, 0.7843f, 1};
  Color selectedColor{0.9608f, 0.9608f, 0.9608f, 1};
  Color disabledColor{0.7843f, 0.7843f, 0.7843f, 0.502f};
  float colorMultiplier = 1;
  float fadeDuration = 0.1f;
  static constexpr auto MemberFields() {
    using B = ColorBlock;
    return std::tuple{FieldDef{"normalColor", &B::normalColor},     FieldDef{"highlightedColor", &B::highlightedColor},
                      FieldDef{"pressedColor", &B::pressedColor},   FieldDef{"selectedColor", &B::selectedColor},
                      FieldDef{"disabledColor", &B::disabledColor}, FieldDef{"colorMultiplier", &B::colorMultiplier},
                      FieldDef{"fadeDuration", &B::fadeDuration}};
  }
  bool operator==(const ColorBlock&) const = default;
};

// Sprites of a sprite-swap transition, by asset path.
struct SpriteState {
  std::string highlightedSprite, pressedSprite, selectedSprite, disabledSprite;
  static constexpr auto MemberFields() {
    using S = SpriteState;
    return std::tuple{FieldDef{"highlightedSprite", &S::highlightedSprite}, FieldDef{"pressedSprite", &S::pressedSprite},
                      FieldDef{"selectedSprite", &S::selectedSprite}, FieldDef{"disabledSprite", &S::disabledSprite}};
  }
  bool operator==(const SpriteState&) const = default;
};

// Animation triggers of an animation transition.
struct AnimationTriggers {
  std::string normalTrigger = "Normal", highlightedTrigger = "Highlighted", pressedTrigger = "Pressed",
              selectedTrigger = "Selected", disabledTrigger = "Disabled";
  static constexpr auto MemberFields() {
    using A = AnimationTriggers;
    return std::tuple{FieldDef{"normalTrigger", &A::normalTrigger}, FieldDef{"highlightedTrigger", &A::highlightedTrigger},
                      FieldDef{"pressedTrigger", &A::pressedTrigger}, FieldDef{"selectedTrigger", &A::selectedTrigger},
                      FieldDef{"disabledTrigger", &A::disabledTrigger}};
  }
  bool operator==(const AnimationTriggers&) const = default;
};

// A control the pointer can press: its state (disabled when not interactable,
// or when a canvas group above says so; else pressed while held, selected,
// highlighted while the pointer is inside, or normal) and the transition that
// shows it. Each change of state raises onStateTransition (the state, and
// whether it should show at once); a colour tint sets its target graphic's
// cross-fade colour, which the drawing fades to.
class Selectable : public UIBehaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
  ARBO_TYPE(Selectable, UIBehaviour)
 public:
  enum class Transition : int32_t { None = 0, ColorTint = 1, SpriteSwap = 2, Animation = 3 };
  enum class SelectionState : int32_t { Normal = 0, Highlighted = 1, Pressed = 2, Selected = 3, Disabled = 4 };

  Transition transition = Transition::ColorTint;
  ColorBlock colors;
  SpriteState spriteState;
  AnimationTriggers animationTriggers;
  Ref<Graphic> targetGraphic;
  static constexpr auto SerialisedFields() {
    using S = Selectable;
    return std::tuple{FieldDef{"interactable", &S::mInteractable}, FieldDef{"transition", &S::transition},
                      FieldDef{"colors", &S::colors},              FieldDef{"spriteState", &S::spriteState},
                      FieldDef{"animationTriggers", &S::animationTriggers},
                      FieldDef{"targetGraphic", &S::targetGraphic}};
  }

  Event<SelectionState, bool> onStateTransition;

  bool interactable() const { return mInteractable; }
  void SetInteractable(bool value);
  // Interactable, and every enabled canvas group above allows it.
  bool IsInteractable() const;
  SelectionState currentSelectionState() const;
  // The tint of a state: its colour times colorMultiplier.
  Color TransitionColor(SelectionState state) const;
  // Becomes the event system's selected object.
  void Select();

  void OnPointerDown(PointerEventData& eventData) override;
  void OnPointerUp(PointerEventData& eventData) override;
  void OnPointerEnter(PointerEventData& eventData) override;
  void OnPointerExit(PointerEventData& eventData) override;
  void OnSelect(BaseEventData& eventData) override;
  void OnDeselect(BaseEventData& eventData) override;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 protected:
  void EvaluateAndTransitionToSelectionState();
  virtual void DoStateTransition(SelectionState state, bool instant);
  bool isPointerInside() const { return mPointerInside; }
  bool isPointerDown() const { return mPointerDown; }
  bool hasSelection() const { return mHasSelection; }

 private:
  bool mInteractable = true;
  bool mPointerInside = false;
  bool mPointerDown = false;
  bool mHasSelection = false;
  SelectionState mShown = SelectionState::Normal;
};

constexpr auto EnumNamesOf(Selectable::Transition) {
  using enum Selectable::Transition;
  return EnumTable<Selectable::Transition>(
      {{None, "None"}, {ColorTint, "ColorTint"}, {SpriteSwap, "SpriteSwap"}, {Animation, "Animation"}});
}
constexpr auto EnumNamesOf(Selectable::SelectionState) {
  using enum Selectable::SelectionState;
  return EnumTable<Selectable::SelectionState>({{Normal, "Normal"}, {Highlighted, "Highlighted"}, {Pressed, "Pressed"},
                                                {Selected, "Selected"}, {Disabled, "Disabled"}});
}

}  // namespace Engine
