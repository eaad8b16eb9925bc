/*
 * Works out where a graphic lies in its root canvas's space and how much of it its masks leave.
 * VisibleRect brings the graphic's rectangle into that space, then cuts it with the clip
 * FindClipRect gathers from the ancestors. Nothing is cached, so each call walks the parents
 * again.
 */
#include "engine/ui/Clipping.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"

namespace Engine {

Canvas* Clipping::RootCanvasOf(const GameObject* go) {
  Canvas* root = nullptr;
  // The walk goes on past the first canvas found, and each later hit overwrites root, so the
  // topmost one wins.
  for (const GameObject* g = go; g; g = g->GetParent())
    if (Canvas* c = g->GetComponent<Canvas>(); c && c->isActiveAndEnabled()) root = c;
  return root;
}

Rect Clipping::RectInRootCanvasSpace(const RectTransform& rt) { return RectInRootCanvasSpace(rt, rt.rect()); }

Rect Clipping::RectInRootCanvasSpace(const RectTransform& rt, const Rect& local) {
  rt.ApplyLayout();
  const Transform* t = rt.transform();
  if (!t) return local;
  glm::mat4 toSpace = t->localToWorldMatrix();
  if (const Canvas* root = RootCanvasOf(rt.gameObject())) toSpace = glm::inverse(root->transform()->localToWorldMatrix()) * toSpace;
  const Vector2 corners[4] = {local.min(), {local.xMin(), local.yMax()}, local.max(), {local.xMax(), local.yMin()}};
  Vector2 low{0, 0}, high{0, 0};
  for (int i = 0; i < 4; ++i) {
    const Vector2 p = Vector2(toSpace * glm::vec4(corners[i], 0, 1));
    // The first corner seeds both bounds; starting from the zeros would stretch a span of 10 to 20
    // into 0 to 20.
    low = i == 0 ? p : glm::min(low, p);
    high = i == 0 ? p : glm::max(high, p);
  }
  return Rect::MinMaxRect(low.x, low.y, high.x, high.y);
}

Rect Clipping::Intersect(const Rect& a, const Rect& b) {
  const float xMin = std::max(a.xMin(), b.xMin()), yMin = std::max(a.yMin(), b.yMin());
  // The outer max stops a gap from giving a negative size: spans 0 to 10 and 20 to 30 yield xMin
  // 20 and xMax 20, a width of 0, not -10.
  const float xMax = std::max(xMin, std::min(a.xMax(), b.xMax())), yMax = std::max(yMin, std::min(a.yMax(), b.yMax()));
  return Rect::MinMaxRect(xMin, yMin, xMax, yMax);
}

bool Clipping::FindClipRect(const Graphic& graphic, Rect& clip) {
  const Canvas* root = RootCanvasOf(graphic.gameObject());
  bool found = false;
  const GameObject* go = graphic.gameObject();
  // Starting at the parent leaves out a mask on the graphic's own object.
  for (const GameObject* g = go ? go->GetParent() : nullptr; g; g = g->GetParent()) {
    if (const RectMask2D* mask = g->GetComponent<RectMask2D>(); mask && mask->isActiveAndEnabled()) {
      const Rect r = mask->canvasRect();
      // The first mask replaces whatever the caller had in clip, which is left untouched when none
      // is found.
      clip = found ? Intersect(clip, r) : r;
      found = true;
    }
    if (root && g == root->gameObject()) break;
  }
  return found;
}

Rect Clipping::VisibleRect(const Graphic& graphic, bool& visible) {
  const RectTransform* rt = graphic.rectTransform();
  if (!rt) {
    visible = false;
    return {};
  }
  Rect shown = RectInRootCanvasSpace(*rt);
  if (Rect clip; FindClipRect(graphic, clip)) shown = Intersect(shown, clip);
  visible = shown.width > 0 && shown.height > 0;
  return shown;
}

}  // namespace Engine
