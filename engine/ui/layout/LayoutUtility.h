#pragma once

namespace Engine {

class ILayoutElement;
class RectTransform;

// The sizes the layout elements on an object give, per axis (0 horizontal, 1
// vertical): of the enabled elements that give a value (0 or more), the highest
// priority wins, and among equals the largest value. Preferred is never below min.
class LayoutUtility {
 public:
  static float GetMinSize(const RectTransform& rect, int axis);
  static float GetPreferredSize(const RectTransform& rect, int axis);
  static float GetFlexibleSize(const RectTransform& rect, int axis);
  static float GetMinWidth(const RectTransform& rect) { return GetMinSize(rect, 0); }
  static float GetPreferredWidth(const RectTransform& rect) { return GetPreferredSize(rect, 0); }
  static float GetFlexibleWidth(const RectTransform& rect) { return GetFlexibleSize(rect, 0); }
  static float GetMinHeight(const RectTransform& rect) { return GetMinSize(rect, 1); }
  static float GetPreferredHeight(const RectTransform& rect) { return GetPreferredSize(rect, 1); }
  static float GetFlexibleHeight(const RectTransform& rect) { return GetFlexibleSize(rect, 1); }

  using Property = float (*)(const ILayoutElement&);
  static float GetLayoutProperty(const RectTransform& rect, Property property, float defaultValue);
};

}  // namespace Engine
