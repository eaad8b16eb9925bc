/*
 * Lines children up in a row or a column, with one pair of methods serving both directions and
 * both axes. CalcAlongAxis gathers the children's minimum, preferred and flexible sizes into group
 * totals, and SetChildrenAlongAxis later shares out the group's real size using those totals, so
 * the calculation for an axis has to come before its placement. The two concrete classes only pass
 * the axis and their direction. Along the direction sizes add up; across it the largest child
 * decides.
 */
#include "engine/ui/layout/HorizontalOrVerticalLayoutGroup.h"

#include <algorithm>

#include "engine/ui/RectTransform.h"
#include "engine/ui/layout/LayoutUtility.h"

namespace Engine {

const TypeInfo& HorizontalOrVerticalLayoutGroup::StaticType() {
  static const TypeInfo& t =
      TypeBuilder<HorizontalOrVerticalLayoutGroup>("HorizontalOrVerticalLayoutGroup", "Engine.UI.HorizontalOrVerticalLayoutGroup")
          .AllHooks()
          .Done();
  return t;
}

const TypeInfo& HorizontalLayoutGroup::StaticType() {
  static const TypeInfo& t = TypeBuilder<HorizontalLayoutGroup>("HorizontalLayoutGroup", "Engine.UI.HorizontalLayoutGroup").Done();
  return t;
}

const TypeInfo& VerticalLayoutGroup::StaticType() {
  static const TypeInfo& t = TypeBuilder<VerticalLayoutGroup>("VerticalLayoutGroup", "Engine.UI.VerticalLayoutGroup").Done();
  return t;
}

std::vector<RectTransform*> HorizontalOrVerticalLayoutGroup::OrderedChildren() const {
  std::vector<RectTransform*> children = rectChildren();
  // Reverses a copy, so the stored child list keeps its order.
  if (reverseArrangement) std::reverse(children.begin(), children.end());
  return children;
}

void HorizontalOrVerticalLayoutGroup::GetChildSizes(const RectTransform& child, int axis, bool controlSize,
                                                   bool forceExpand, float& min, float& preferred,
                                                   float& flexible) const {
  if (controlSize) {
    min = LayoutUtility::GetMinSize(child, axis);
    preferred = LayoutUtility::GetPreferredSize(child, axis);
    flexible = LayoutUtility::GetFlexibleSize(child, axis);
  } else {
    // A child whose size isn't controlled reports its present size as both minimum and preferred,
    // so the group reserves exactly that much and never plans to shrink it.
    min = preferred = child.sizeDelta[axis];
    flexible = 0;
  }
  // Forced expansion gives even a rigid child one share of spare space; a child that asks for more
  // keeps its larger share.
  if (forceExpand) flexible = std::max(flexible, 1.0f);
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical) {
  const float combinedPadding = axis == 0 ? padding.horizontal() : padding.vertical();
  const bool controlSize = axis == 0 ? childControlWidth : childControlHeight;
  const bool forceExpand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
  // True when the axis runs against the group's direction: the width of a vertical group or the
  // height of a horizontal one.
  const bool across = isVertical != (axis == 1);
  float totalMin = combinedPadding, totalPreferred = combinedPadding, totalFlexible = 0;
  const std::vector<RectTransform*> children = OrderedChildren();
  for (const RectTransform* child : children) {
    float min, preferred, flexible;
    GetChildSizes(*child, axis, controlSize, forceExpand, min, preferred, flexible);
    if (across) {
      totalMin = std::max(min + combinedPadding, totalMin);
      totalPreferred = std::max(preferred + combinedPadding, totalPreferred);
      totalFlexible = std::max(flexible, totalFlexible);
    } else {
      totalMin += min + spacing;
      totalPreferred += preferred + spacing;
      totalFlexible += flexible;
    }
  }
  // The loop adds spacing after each child, so the last one is taken off. With padding 20, spacing
  // 10 and minimums of 50 and 30, the total is 110; across the direction it would be 70. An empty
  // group has no spacing to remove.
  if (!across && !children.empty()) {
    totalMin -= spacing;
    totalPreferred -= spacing;
  }
  SetLayoutInputForAxis(totalMin, std::max(totalMin, totalPreferred), totalFlexible, axis);
}

void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical) {
  const float size = OwnSize(axis);
  const bool controlSize = axis == 0 ? childControlWidth : childControlHeight;
  const bool forceExpand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
  const float alignment = GetAlignmentOnAxis(axis);
  const bool across = isVertical != (axis == 1);
  const float innerPadding = axis == 0 ? padding.horizontal() : padding.vertical();
  const std::vector<RectTransform*> children = OrderedChildren();

  if (across) {
    const float inner = size - innerPadding;
    for (RectTransform* child : children) {
      float min, preferred, flexible;
      GetChildSizes(*child, axis, controlSize, forceExpand, min, preferred, flexible);
      // With an inner size of 200, a child of minimum 50 and preferred 120 gets 120, or the full
      // 200 if it is flexible. The inner max keeps the upper bound from falling below the lower
      // one, which std::clamp requires.
      const float required = std::clamp(inner, min, std::max(min, flexible > 0 ? size : preferred));
      const float start = GetStartOffset(axis, required);
      if (controlSize) SetChildAlongAxis(*child, axis, start, required);
      else SetChildAlongAxis(*child, axis, start + (required - child->sizeDelta[axis]) * alignment);
    }
    return;
  }

  float pos = axis == 0 ? padding.left : padding.top;
  float perFlexible = 0;
  const float surplus = size - GetTotalPreferredSize(axis);
  if (surplus > 0) {
    // With no flexible child to take the surplus, the whole block is aligned instead. Otherwise a
    // surplus of 120 over 3 flexible units gives 40 per unit.
    if (GetTotalFlexibleSize(axis) == 0) pos = GetStartOffset(axis, GetTotalPreferredSize(axis) - innerPadding);
    else perFlexible = surplus / GetTotalFlexibleSize(axis);
  }
  float towardsPreferred = 0;
  // Equal totals would divide by zero. Between them all children grow at the same rate: minimum
  // 100, preferred 300 and size 200 give 0.5. Below the minimum the result is 0, so children stay
  // at their minimum and may overflow.
  if (GetTotalMinSize(axis) != GetTotalPreferredSize(axis))
    towardsPreferred = std::clamp((size - GetTotalMinSize(axis)) / (GetTotalPreferredSize(axis) - GetTotalMinSize(axis)),
                                  0.0f, 1.0f);
  for (RectTransform* child : children) {
    float min, preferred, flexible;
    GetChildSizes(*child, axis, controlSize, forceExpand, min, preferred, flexible);
    const float childSize = min + (preferred - min) * towardsPreferred + flexible * perFlexible;
    if (controlSize) SetChildAlongAxis(*child, axis, pos, childSize);
    else SetChildAlongAxis(*child, axis, pos + (childSize - child->sizeDelta[axis]) * alignment);
    // Advances by the slot, not by the child's own size, so an uncontrolled child still takes up
    // its full share.
    pos += childSize + spacing;
  }
}

void HorizontalLayoutGroup::CalculateLayoutInputHorizontal() {
  LayoutGroup::CalculateLayoutInputHorizontal();
  CalcAlongAxis(0, false);
}
void HorizontalLayoutGroup::CalculateLayoutInputVertical() { CalcAlongAxis(1, false); }
void HorizontalLayoutGroup::SetLayoutHorizontal() { SetChildrenAlongAxis(0, false); }
void HorizontalLayoutGroup::SetLayoutVertical() { SetChildrenAlongAxis(1, false); }

// Here axis 0 lies across the direction and axis 1 along it, the opposite of
// HorizontalLayoutGroup.
void VerticalLayoutGroup::CalculateLayoutInputHorizontal() {
  LayoutGroup::CalculateLayoutInputHorizontal();
  CalcAlongAxis(0, true);
}
void VerticalLayoutGroup::CalculateLayoutInputVertical() { CalcAlongAxis(1, true); }
void VerticalLayoutGroup::SetLayoutHorizontal() { SetChildrenAlongAxis(0, true); }
void VerticalLayoutGroup::SetLayoutVertical() { SetChildrenAlongAxis(1, true); }

}  // namespace Engine
