#pragma once
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/UIBehaviour.h"
#include "engine/ui/layout/LayoutInterfaces.h"
#include "engine/ui/text/TextGenerator.h"  // TextAnchor

namespace Engine {

// Padding inside a rectangle, in pixels.
struct RectOffset {
  int left = 0, right = 0, top = 0, bottom = 0;
  int horizontal() const { return left + right; }
  int vertical() const { return top + bottom; }
  bool operator==(const RectOffset&) const = default;
};

// {"left": .., "right": .., "top": .., "bottom": ..} (missing parts 0) or [left, right, top, bottom].
template <>
struct FieldCodec<RectOffset> {
  static void Read(const nlohmann::json& j, RectOffset& v, FieldContext& ctx);
  static nlohmann::json Write(const RectOffset& v);
};

// Base of the groups that place their children: the active children with a
// RectTransform that no enabled ignorer takes out, in hierarchy order. As a
// layout element it gives the sizes its children need (priority 0). Changing a
// field from C++ needs SetDirty(); Lua's setters call it.
class LayoutGroup : public UIBehaviour, public ILayoutElement, public ILayoutGroup {
  ARBO_TYPE(LayoutGroup, UIBehaviour)
 public:
  RectOffset padding;
  TextAnchor childAlignment = TextAnchor::UpperLeft;
  static constexpr auto SerialisedFields() {
    return std::tuple{FieldDef{"padding", &LayoutGroup::padding}, FieldDef{"childAlignment", &LayoutGroup::childAlignment}};
  }

  void CalculateLayoutInputHorizontal() override;
  float minWidth() const override { return mTotalMin.x; }
  float preferredWidth() const override { return mTotalPreferred.x; }
  float flexibleWidth() const override { return mTotalFlexible.x; }
  float minHeight() const override { return mTotalMin.y; }
  float preferredHeight() const override { return mTotalPreferred.y; }
  float flexibleHeight() const override { return mTotalFlexible.y; }
  int layoutPriority() const override { return 0; }

  void SetDirty();
  // The children as the last calculation found them.
  std::vector<RectTransform*> rectChildren() const;

  void OnEnable() override { SetDirty(); }
  void OnDisable() override { SetDirty(); }
  void OnTransformParentChanged() override { SetDirty(); }

 protected:
  float GetTotalMinSize(int axis) const { return mTotalMin[axis]; }
  float GetTotalPreferredSize(int axis) const { return mTotalPreferred[axis]; }
  float GetTotalFlexibleSize(int axis) const { return mTotalFlexible[axis]; }
  // Where content of that size (padding not included) starts along the axis, by the alignment.
  float GetStartOffset(int axis, float requiredSpaceWithoutPadding) const;
  // 0, 0.5 or 1: the alignment's column (x) or row from the top (y).
  float GetAlignmentOnAxis(int axis) const;
  void SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis);
  // Anchors the child at the group's top-left and sets its place (and size) along the axis,
  // pos measured from the left or down from the top.
  void SetChildAlongAxis(RectTransform& child, int axis, float pos);
  void SetChildAlongAxis(RectTransform& child, int axis, float pos, float size);
  float OwnSize(int axis) const;

  std::vector<Ref<RectTransform>> mRectChildren;

 private:
  Vector2 mTotalMin{0, 0}, mTotalPreferred{0, 0}, mTotalFlexible{0, 0};
};

}  // namespace Engine
