#pragma once
#include "engine/core/Component.h"
#include "engine/core/EnumNames.h"
#include "engine/core/Math.h"
#include "engine/core/Rect.h"

namespace Engine {

// The layout of a UI rectangle, beside the object's Transform. The rectangle
// sits in its parent's rectangle by its anchors (fractions of the parent's
// size); its pivot point lies at anchoredPosition from the anchors' reference
// point, and sizeDelta is what it adds to the distance between the anchors.
// The layout owns the x and y of the Transform's localPosition: ApplyLayout
// writes them (rotation, scale and z stay the Transform's).
class RectTransform final : public Component {
  ARBO_TYPE(RectTransform, Component)
 public:
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 anchoredPosition{0, 0};
  Vector2 sizeDelta{100, 100};
  enum class Axis : int32_t { Horizontal = 0, Vertical = 1 };
  static constexpr auto SerialisedFields() {
    using R = RectTransform;
    return std::tuple{FieldDef{"anchorMin", &R::anchorMin}, FieldDef{"anchorMax", &R::anchorMax},
                      FieldDef{"pivot", &R::pivot}, FieldDef{"anchoredPosition", &R::anchoredPosition},
                      FieldDef{"sizeDelta", &R::sizeDelta}};
  }

  // The RectTransform of the parent object, or none.
  RectTransform* parentRect() const;
  // In local space, relative to the pivot; the parent's size is 0 without a
  // parent RectTransform, so the size is then sizeDelta.
  Rect rect() const;
  // Where the layout puts the pivot in the parent's space (x, y).
  Vector2 LayoutPosition() const;
  // Brings the Transform, and those of every RectTransform above, in line with the layout.
  void ApplyLayout() const;
  // The same for this rectangle and every one below it, in one walk down.
  void ApplyLayoutTree() const;
  // Sets the size along an axis, keeping the anchors (sizeDelta takes what the anchors' span does not give).
  void SetSizeWithCurrentAnchors(Axis axis, float size);
  // Bottom-left, top-left, top-right, bottom-right, in local space.
  void GetLocalCorners(Vector3 (&corners)[4]) const;
  // The same corners in world space, after the layout is applied.
  void GetWorldCorners(Vector3 (&corners)[4]) const;

  void Awake() override { ApplyLayout(); }
  // The UI's registries and layouts follow the hierarchy through these.
  void OnEnable() override;
  void OnDisable() override;
  void OnTransformParentChanged() override;
  void OnTransformChildrenChanged() override;

 private:
  // The rectangle and the pivot's place for a parent area (none: no parent RectTransform).
  Rect RectIn(const Rect* area) const;
  Vector2 PositionIn(const Rect* area) const;
  static void ApplyBelow(const GameObject& go, const Rect* area);
};

constexpr auto EnumNamesOf(RectTransform::Axis) {
  using enum RectTransform::Axis;
  return EnumTable<RectTransform::Axis>({{Horizontal, "Horizontal"}, {Vertical, "Vertical"}});
}

}  // namespace Engine
