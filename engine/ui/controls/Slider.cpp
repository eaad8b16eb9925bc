/*
 * Keeps a number within a range and shows it by setting anchors on the fill and handle. Pointer
 * input runs through UpdateDrag, which turns a screen position into a fraction of clickRect, and
 * on to Set, which clamps, stores, redraws and notifies. The press must come before the drag,
 * because it sets the mOffset that UpdateDrag subtracts.
 */
#include "engine/ui/controls/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/MathFields.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/events/PointerEventData.h"

namespace Engine {

const TypeInfo& Slider::StaticType() {
  static const TypeInfo& t = TypeBuilder<Slider>("Slider", "Engine.UI.Slider").Done();
  return t;
}

int Slider::axis() const {
  return direction == Direction::LeftToRight || direction == Direction::RightToLeft ? 0 : 1;
}

bool Slider::reverseValue() const { return direction == Direction::RightToLeft || direction == Direction::TopToBottom; }

float Slider::ClampValue(float input) const {
  // Ordering the limits first lets minValue exceed maxValue, which std::clamp does not allow. In a
  // range of 0 to 10, 12.3 gives 10 and, with wholeNumbers, 2.5 gives 3.
  float v = std::clamp(input, std::min(minValue, maxValue), std::max(minValue, maxValue));
  if (wholeNumbers) v = std::round(v);
  return v;
}

float Slider::value() const { return ClampValue(mValue); }

float Slider::normalizedValue() const {
  // Guards the division against a range of no width. A reversed range still works: from 10 down to
  // 0, a value of 4 gives (4 - 10) / -10 = 0.6.
  if (std::abs(maxValue - minValue) < 1e-6f) return 0;
  return std::clamp((value() - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float value) { SetValue(minValue + (maxValue - minValue) * std::clamp(value, 0.0f, 1.0f)); }

void Slider::Set(float input, bool sendCallback) {
  const float next = ClampValue(input);
  // With wholeNumbers, dragging from 3.1 to 3.4 gives 3 both times, so listeners hear nothing.
  if (mValue == next) return;
  mValue = next;
  UpdateVisuals();
  if (sendCallback)
    if (auto event = onValueChanged) event->Invoke(next);
}

void Slider::UpdateVisuals() {
  const int a = axis();
  // Measured from the left or bottom: RightToLeft at 0.25 gives 0.75, so the fill spans 0.75 to 1
  // and the handle sits at 0.75.
  const float shown = reverseValue() ? 1 - normalizedValue() : normalizedValue();
  if (RectTransform* fill = fillRect.Get()) {
    Vector2 low{0, 0}, high{1, 1};
    if (reverseValue()) low[a] = shown;
    else high[a] = shown;
    fill->anchorMin = low;
    fill->anchorMax = high;
  }
  if (RectTransform* handle = handleRect.Get()) {
    Vector2 low{0, 0}, high{1, 1};
    low[a] = high[a] = shown;
    handle->anchorMin = low;
    handle->anchorMax = high;
  }
}

RectTransform* Slider::clickRect() const {
  if (RectTransform* handle = handleRect.Get()) return handle->parentRect();
  if (RectTransform* fill = fillRect.Get()) return fill->parentRect();
  return nullptr;
}

bool Slider::MayDrag(const PointerEventData& eventData) const {
  return IsActive() && IsInteractable() && eventData.button == PointerEventData::InputButton::Left;
}

void Slider::UpdateDrag(const PointerEventData& eventData, const Camera* camera) {
  RectTransform* area = clickRect();
  const int a = axis();
  if (!area || area->rect().size()[a] <= 0) return;
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*area, eventData.position, camera, local)) return;
  const Rect r = area->rect();
  // With a width of 200, a minimum of -100 and no offset, a local x of 50 gives 150 / 200 = 0.75,
  // which becomes 0.25 when reversed.
  const float along = std::clamp((local - r.min() - mOffset)[a] / r.size()[a], 0.0f, 1.0f);
  SetNormalizedValue(reverseValue() ? 1 - along : along);
}

void Slider::OnPointerDown(PointerEventData& eventData) {
  // A refused press skips the base too, so it neither selects the slider nor shows it as Pressed.
  if (!MayDrag(eventData)) return;
  Selectable::OnPointerDown(eventData);
  mOffset = {0, 0};
  RectTransform* handle = handleRect.Get();
  Vector2 local;
  if (handle && RectTransformUtility::RectangleContainsScreenPoint(*handle, eventData.position, eventData.enterEventCamera()) &&
      RectTransformUtility::ScreenPointToLocalPointInRectangle(*handle, eventData.position, eventData.pressEventCamera(), local)) {
    mOffset = local;  // grabbed off its centre: keep that distance
  } else {
    UpdateDrag(eventData, eventData.pressEventCamera());
  }
}

void Slider::OnDrag(PointerEventData& eventData) {
  if (MayDrag(eventData)) UpdateDrag(eventData, eventData.pressEventCamera());
}

void Slider::OnInitializePotentialDrag(PointerEventData& eventData) { eventData.useDragThreshold = false; }

void Slider::OnEnable() {
  Selectable::OnEnable();
  // Assigned directly, so bringing a stored value into range raises no onValueChanged.
  mValue = ClampValue(mValue);
  UpdateVisuals();
}

}  // namespace Engine
