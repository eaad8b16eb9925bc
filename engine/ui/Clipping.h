#pragma once
#include "engine/core/Rect.h"

namespace Engine {

class Canvas;
class GameObject;
class Graphic;
class RectTransform;

// Clip rectangles in a root canvas's space, for the drawer and for tests; the ray
// caster tests the same masks in their own planes.
class Clipping {
 public:
  // The topmost enabled canvas at or above the object; none outside one.
  static Canvas* RootCanvasOf(const GameObject* go);
  // A rectangle in rt's space (by default its own) as the bounds of its corners in
  // its root canvas's space; in world space outside a canvas.
  static Rect RectInRootCanvasSpace(const RectTransform& rt);
  static Rect RectInRootCanvasSpace(const RectTransform& rt, const Rect& local);
  // The overlap; an empty one has zero width or height.
  static Rect Intersect(const Rect& a, const Rect& b);
  // The overlap of the enabled RectMask2D rectangles above the graphic (below its
  // root canvas); false when none clips it.
  static bool FindClipRect(const Graphic& graphic, Rect& clip);
  // What of the graphic shows after its clipping ancestors, in canvas space;
  // visible is false when nothing does.
  static Rect VisibleRect(const Graphic& graphic, bool& visible);
};

}  // namespace Engine
