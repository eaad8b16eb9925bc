#pragma once
#include <memory>

#include "engine/core/Math.h"
#include "engine/core/SerialisedEvent.h"
#include "engine/ui/UIBehaviour.h"
#include "engine/ui/events/EventSystemHandlers.h"

namespace Engine {

class RectTransform;

// Scrolls content inside viewport (else its own rectangle) by dragging and the
// wheel. Past the edges content moves freely (Unrestricted), springs back
// (Elastic: dragged out it gives less and less; released it returns in about
// elasticity seconds) or stops (Clamped). Released with inertia it glides on,
// its speed falling by decelerationRate per second, and stops below a pixel a
// second. Stepped in LateUpdate on the unscaled clock. normalizedPosition is 0
// at the left and bottom edges, 1 at the right and top; onValueChanged gets it
// whenever content or its bounds moved.
class ScrollRect final : public UIBehaviour,
                         public IInitializePotentialDragHandler,
                         public IBeginDragHandler,
                         public IDragHandler,
                         public IEndDragHandler,
                         public IScrollHandler {
  ARBO_TYPE(ScrollRect, UIBehaviour)
 public:
  enum class MovementType : int32_t { Unrestricted = 0, Elastic = 1, Clamped = 2 };
  struct ScrollRectEvent : SerialisedEvent<Vector2> {};

  Ref<RectTransform> content;
  bool horizontal = true;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  float elasticity = 0.1f;
  bool inertia = true;
  float decelerationRate = 0.135f;
  float scrollSensitivity = 1;
  Ref<RectTransform> viewport;
  std::shared_ptr<ScrollRectEvent> onValueChanged = std::make_shared<ScrollRectEvent>();
  static constexpr auto SerialisedFields() {
    using S = ScrollRect;
    return std::tuple{FieldDef{"content", &S::content},
                      FieldDef{"horizontal", &S::horizontal},
                      FieldDef{"vertical", &S::vertical},
                      FieldDef{"movementType", &S::movementType},
                      FieldDef{"elasticity", &S::elasticity},
                      FieldDef{"inertia", &S::inertia},
                      FieldDef{"decelerationRate", &S::decelerationRate},
                      FieldDef{"scrollSensitivity", &S::scrollSensitivity},
                      FieldDef{"viewport", &S::viewport},
                      FieldDef{"onValueChanged", &S::onValueChanged}};
  }

  Vector2 velocity() const { return mVelocity; }
  void SetVelocity(Vector2 v) { mVelocity = v; }
  void StopMovement() { mVelocity = {0, 0}; }
  bool dragging() const { return mDragging; }

  Vector2 normalizedPosition();
  void SetNormalizedPosition(Vector2 value);
  float horizontalNormalizedPosition();
  float verticalNormalizedPosition();
  void SetHorizontalNormalizedPosition(float value) { SetNormalizedPosition(value, 0); }
  void SetVerticalNormalizedPosition(float value) { SetNormalizedPosition(value, 1); }

  void OnInitializePotentialDrag(PointerEventData& eventData) override;
  void OnBeginDrag(PointerEventData& eventData) override;
  void OnDrag(PointerEventData& eventData) override;
  void OnEndDrag(PointerEventData& eventData) override;
  void OnScroll(PointerEventData& eventData) override;

  void LateUpdate() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  struct Bounds {
    Vector2 min{0, 0}, max{0, 0};
    Vector2 size() const { return max - min; }
    Vector2 center() const { return (min + max) * 0.5f; }
    bool operator==(const Bounds&) const = default;
  };
  RectTransform* viewRect() const;
  void UpdateBounds();
  Vector2 CalculateOffset(Vector2 delta) const;
  void SetContentAnchoredPosition(Vector2 position);
  void SetNormalizedPosition(float value, int axis);
  float NormalizedAlong(int axis);
  void UpdatePrevData();

  Bounds mViewBounds, mContentBounds, mPrevViewBounds, mPrevContentBounds;
  Vector2 mVelocity{0, 0};
  Vector2 mPointerStartLocalCursor{0, 0};
  Vector2 mContentStartPosition{0, 0};
  Vector2 mPrevPosition{0, 0};
  bool mDragging = false;
  bool mScrolling = false;
  bool mHasPrev = false;
};

constexpr auto EnumNamesOf(ScrollRect::MovementType) {
  using enum ScrollRect::MovementType;
  return EnumTable<ScrollRect::MovementType>({{Unrestricted, "Unrestricted"}, {Elastic, "Elastic"}, {Clamped, "Clamped"}});
}

}  // namespace Engine
