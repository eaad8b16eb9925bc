/*
 * Turns pointer, selection and interactability changes into one visual state and shows it by tint
 * or sprite. The event handlers update flags, then EvaluateAndTransitionToSelectionState derives
 * the state from them and hands it to DoStateTransition. mShown remembers the state shown last, so
 * events that leave it unchanged do nothing more. OnEnable and OnDisable call DoStateTransition
 * directly with instant set, which skips both the activity check and that comparison.
 */
#include "engine/ui/controls/Selectable.h"

#include "engine/core/GameObject.h"
#include "engine/core/MathFields.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/assets/Resources.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/events/EventSystem.h"
#include "engine/ui/events/PointerEventData.h"

namespace Engine {
namespace {

bool IsLeft(const PointerEventData& data) { return data.button == PointerEventData::InputButton::Left; }

}  // namespace

const TypeInfo& Selectable::StaticType() {
  static const TypeInfo& t = TypeBuilder<Selectable>("Selectable", "Engine.UI.Selectable").AllHooks().Done();
  return t;
}

void Selectable::Awake() {
  if (!targetGraphic) targetGraphic = Ref<Graphic>(GetComponent<Graphic>());
}

bool Selectable::IsInteractable() const { return mInteractable && CanvasGroup::EffectiveInteractable(gameObject()); }

void Selectable::SetInteractable(bool value) {
  if (mInteractable == value) return;
  mInteractable = value;
  // mInteractable is already false here, so a state worked out while the selection is being
  // cleared is Disabled.
  if (!value) {
    EventSystem* es = EventSystem::current();
    if (es && es->currentSelectedGameObject() == gameObject()) es->SetSelectedGameObject(nullptr);
  }
  EvaluateAndTransitionToSelectionState();
}

// The first test that holds wins: a selected control under the pointer is Selected, not
// Highlighted, and a held one that is not interactable is Disabled.
Selectable::SelectionState Selectable::currentSelectionState() const {
  if (!IsInteractable()) return SelectionState::Disabled;
  if (mPointerDown) return SelectionState::Pressed;
  if (mHasSelection) return SelectionState::Selected;
  if (mPointerInside) return SelectionState::Highlighted;
  return SelectionState::Normal;
}

Color Selectable::TransitionColor(SelectionState state) const {
  // Indexed by the number of the state, so the order must follow SelectionState: Pressed is 2 and
  // picks pressedColor.
  static constexpr Color ColorBlock::*kByState[] = {&ColorBlock::normalColor, &ColorBlock::highlightedColor,
                                                     &ColorBlock::pressedColor, &ColorBlock::selectedColor,
                                                     &ColorBlock::disabledColor};
  const Color c = colors.*kByState[static_cast<int>(state)];
  const float k = colors.colorMultiplier;
  return {c.r * k, c.g * k, c.b * k, c.a * k};
}

void Selectable::Select() {
  EventSystem* es = EventSystem::current();
  if (es && !es->alreadySelecting()) es->SetSelectedGameObject(gameObject());
}

void Selectable::EvaluateAndTransitionToSelectionState() {
  if (!IsActive()) return;
  DoStateTransition(currentSelectionState(), false);
}

void Selectable::DoStateTransition(SelectionState state, bool instant) {
  // instant repaints even an unchanged state. mShown starts as Normal, so a control first enabled
  // as Normal would otherwise not get its tint.
  if (state == mShown && !instant) return;
  mShown = state;
  if (transition == Transition::ColorTint)
    if (Graphic* g = targetGraphic.Get())
      g->CrossFadeColor(TransitionColor(state), instant ? 0 : colors.fadeDuration, true, true);
  if (transition == Transition::SpriteSwap)
    if (auto* image = dynamic_cast<Image*>(targetGraphic.Get())) {
      // Entry 0, Normal, has no sprite member, so its path is empty and the override is cleared.
      static constexpr std::string SpriteState::*kByState[] = {nullptr, &SpriteState::highlightedSprite,
                                                               &SpriteState::pressedSprite, &SpriteState::selectedSprite,
                                                               &SpriteState::disabledSprite};
      const auto member = kByState[static_cast<int>(state)];
      const std::string& path = member ? spriteState.*member : std::string();
      image->SetOverrideSprite(path.empty() ? nullptr : Resources::Load<Sprite>(path));
    }
  onStateTransition.Invoke(state, instant);
}

void Selectable::OnPointerDown(PointerEventData& eventData) {
  if (!IsLeft(eventData)) return;
  if (IsInteractable()) {
    EventSystem* es = EventSystem::current();
    if (es && !es->alreadySelecting()) es->SetSelectedGameObject(gameObject(), &eventData);
  }
  // Set even when not interactable: Disabled outranks it, but a control made interactable during
  // the hold can then show Pressed.
  mPointerDown = true;
  EvaluateAndTransitionToSelectionState();
}

void Selectable::OnPointerUp(PointerEventData& eventData) {
  if (!IsLeft(eventData)) return;
  mPointerDown = false;
  EvaluateAndTransitionToSelectionState();
}

void Selectable::OnPointerEnter(PointerEventData&) {
  mPointerInside = true;
  EvaluateAndTransitionToSelectionState();
}

void Selectable::OnPointerExit(PointerEventData&) {
  // mPointerDown stays, so a press dragged off the control remains Pressed until the button is
  // released.
  mPointerInside = false;
  EvaluateAndTransitionToSelectionState();
}

void Selectable::OnSelect(BaseEventData&) {
  mHasSelection = true;
  EvaluateAndTransitionToSelectionState();
}

void Selectable::OnDeselect(BaseEventData&) {
  mHasSelection = false;
  EvaluateAndTransitionToSelectionState();
}

void Selectable::OnEnable() {
  EventSystem* es = EventSystem::current();
  // The selection may have moved while this was disabled, so it is read afresh.
  mHasSelection = es && es->currentSelectedGameObject() == gameObject();
  mPointerDown = false;
  DoStateTransition(currentSelectionState(), true);
}

void Selectable::OnDisable() {
  mPointerInside = mPointerDown = mHasSelection = false;
  // Normal is passed outright, since deriving the state would give Disabled for a control that is
  // not interactable.
  DoStateTransition(SelectionState::Normal, true);
}

}  // namespace Engine
