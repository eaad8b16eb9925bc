#pragma once
#include <memory>

#include "engine/core/SerialisedEvent.h"
#include "engine/ui/controls/Selectable.h"

namespace Engine {

class Camera;
class RectTransform;

// A value between minValue and maxValue (whole numbers when asked), set by
// pressing or dragging along the handle's parent rectangle (else the fill's);
// the fill rectangle's anchors and the handle's follow it. A press on the handle
// keeps the handle where it was grabbed. onValueChanged gets each new value.
class Slider final : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
  ARBO_TYPE(Slider, Selectable)
 public:
  enum class Direction : int32_t { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };
  struct SliderEvent : SerialisedEvent<float> {};

  Ref<RectTransform> fillRect;
  Ref<RectTransform> handleRect;
  Direction direction = Direction::LeftToRight;
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  std::shared_ptr<SliderEvent> onValueChanged = std::make_shared<SliderEvent>();
  static constexpr auto SerialisedFields() {
    using S = Slider;
    return std::tuple{FieldDef{"fillRect", &S::fillRect},     FieldDef{"handleRect", &S::handleRect},
                      FieldDef{"direction", &S::direction},   FieldDef{"minValue", &S::minValue},
                      FieldDef{"maxValue", &S::maxValue},     FieldDef{"wholeNumbers", &S::wholeNumbers},
                      FieldDef{"value", &S::mValue},          FieldDef{"onValueChanged", &S::onValueChanged}};
  }

  float value() const;
  void SetValue(float value) { Set(value, true); }
  void SetValueWithoutNotify(float value) { Set(value, false); }
  float normalizedValue() const;
  void SetNormalizedValue(float value);

  void OnPointerDown(PointerEventData& eventData) override;
  void OnDrag(PointerEventData& eventData) override;
  void OnInitializePotentialDrag(PointerEventData& eventData) override;
  void OnEnable() override;

 private:
  int axis() const;
  bool reverseValue() const;
  float ClampValue(float input) const;
  void Set(float input, bool sendCallback);
  void UpdateVisuals();
  bool MayDrag(const PointerEventData& eventData) const;
  void UpdateDrag(const PointerEventData& eventData, const Camera* camera);
  RectTransform* clickRect() const;
  float mValue = 0;
  Vector2 mOffset{0, 0};
};

constexpr auto EnumNamesOf(Slider::Direction) {
  using enum Slider::Direction;
  return EnumTable<Slider::Direction>(
      {{LeftToRight, "LeftToRight"}, {RightToLeft, "RightToLeft"}, {BottomToTop, "BottomToTop"}, {TopToBottom, "TopToBottom"}});
}

}  // namespace Engine
