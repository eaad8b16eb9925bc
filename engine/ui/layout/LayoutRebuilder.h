#pragma once

namespace Engine {

class GameObject;
class RectTransform;

// Layout rebuilds. A change marks the topmost chain of layout groups above the
// changed rectangle (or the rectangle itself when it has a controller); the
// canvas update rebuilds what was marked. A rebuild of a root runs, for the
// horizontal axis and then the vertical one, the elements' calculations children
// first, then the controllers parent first (an object's self controllers before
// its groups).
class LayoutRebuilder {
 public:
  static void MarkLayoutForRebuild(RectTransform* rect);
  // Every rectangle with a controller at or below root (after a resize from outside).
  static void MarkLayoutTreeForRebuild(RectTransform* root);
  static void ForceRebuildLayoutImmediate(RectTransform* root);
  // The marked roots, parents first; a rebuild that resizes a rectangle marks the
  // controllers below it that the rebuild does not reach itself.
  static void RebuildDirty();

  // A controller changed a rectangle's size during a rebuild.
  static void NoteSizeChanged(RectTransform& rect);

  static bool HasActiveLayoutGroup(const GameObject& go);
  static bool HasActiveController(const GameObject& go);
};

}  // namespace Engine
