/*
 * Keeps a canvas in the GraphicRegistry while it is enabled, and answers questions about its root,
 * parent, draw order and camera from what the registry holds. It also fits a screen-mode canvas to
 * the screen by setting its transform, then its size, then its anchored position. A canvas the
 * registry does not know has no root or parent, and its mode and camera fall back on its own
 * fields.
 */
#include "engine/ui/Canvas.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/MathFields.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/ui/CanvasRenderer.h"
#include "engine/ui/CanvasUpdateRegistry.h"
#include "engine/ui/GraphicRegistry.h"
#include "engine/ui/RectTransform.h"

namespace Engine {
namespace {

// Puts a transform at a world place, turn and uniform scale, whatever its parents are.
void PlaceInWorld(Transform& t, const Vector3& position, const Quaternion& rotation, float scale) {
  t.SetPosition(position);
  t.SetRotation(rotation);
  Vector3 parentScale{1, 1, 1};
  if (Transform* p = t.parent()) parentScale = p->lossyScale();
  // A local scale is multiplied by the parents', so it is divided out per axis: a wanted 0.5 under
  // a parent of 2 gives 0.25. An axis the parent has flattened to 0 takes the scale as it is,
  // which avoids dividing by zero.
  for (int i = 0; i < 3; ++i) t.localScale[i] = parentScale[i] != 0 ? scale / parentScale[i] : scale;
}

}  // namespace

const TypeInfo& Canvas::StaticType() {
  static const TypeInfo& t = TypeBuilder<Canvas>("Canvas", "Engine.Canvas").Done();
  return t;
}

void Canvas::SetScaleFactor(float factor) {
  // Zero, negative, infinite and NaN factors leave the old one in place, because UpdateRootRect
  // divides the screen size by it.
  if (factor > 0 && std::isfinite(factor)) mScaleFactor = factor;
}

void Canvas::OnEnable() {
  GraphicRegistry::Get().AddCanvas(this);
  CanvasRenderer::Get();
}
void Canvas::OnDisable() { GraphicRegistry::Get().RemoveCanvas(this); }

Canvas* Canvas::parentCanvas() const {
  const auto* info = GraphicRegistry::Get().InfoOf(this);
  return info ? info->parent : nullptr;
}

Canvas* Canvas::rootCanvas() const {
  const auto* info = GraphicRegistry::Get().InfoOf(this);
  return info ? info->root : nullptr;
}

bool Canvas::isRootCanvas() const { return rootCanvas() == this; }

int Canvas::renderOrder() const {
  GraphicRegistry& registry = GraphicRegistry::Get();
  const auto& snapshot = registry.Current();
  const auto* mine = registry.InfoOf(this);
  // Not in the registry, so it has no place in the order.
  if (!mine) return -1;
  // Groups in draw order, and within a group the canvases in hierarchy order.
  const int group = registry.SortingGroupOrder(this);
  int before = 0;
  for (const auto& info : snapshot.canvases) {
    const int other = registry.SortingGroupOrder(info.canvas);
    // With groups 0, 1, 1 and this canvas the later walked of the two in group 1, both others
    // count and the answer is 2.
    if (other < group || (other == group && info.walkIndex < mine->walkIndex)) ++before;
  }
  return before;
}

RenderMode Canvas::effectiveRenderMode() const {
  const Canvas* root = rootCanvas();
  return root ? root->renderMode : renderMode;
}

Camera* Canvas::eventCamera() const {
  const Canvas* root = rootCanvas();
  if (!root) root = this;
  switch (root->renderMode) {
    case RenderMode::ScreenSpaceOverlay:
      return nullptr;
    case RenderMode::ScreenSpaceCamera:
      return root->worldCamera.Get();
    case RenderMode::WorldSpace:
      return root->worldCamera ? root->worldCamera.Get() : Camera::main();
  }
  return nullptr;
}

// Goes by the canvas's own mode and does not test for being a root, so the caller must pick root
// canvases. Only a new size or scale counts as a change: a canvas that merely follows its camera
// answers false.
bool Canvas::UpdateRootRect() {
  RectTransform* rt = GetComponent<RectTransform>();
  if (!rt || renderMode == RenderMode::WorldSpace) return false;
  const Vector2 screen{static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
  const Vector2 size = screen / mScaleFactor;
  Transform& t = *transform();
  const Rect oldRect = rt->rect();
  const Vector3 oldScale = t.lossyScale();

  Camera* camera = renderMode == RenderMode::ScreenSpaceCamera ? worldCamera.Get() : nullptr;
  if (camera) {
    // planeDistance in front of the camera, filling its view at that distance.
    const Transform& view = *camera->transform();
    const float distance = planeDistance;
    // The view's height in world units. A 60 degree field of view at distance 100 gives 2 * 100 *
    // tan(30°), about 115.5; over a rectangle 1080 high, that is a scale of about 0.107.
    const float height = camera->orthographic
                             ? 2 * camera->orthographicSize
                             : 2 * distance * std::tan(glm::radians(camera->fieldOfView) * 0.5f);
    PlaceInWorld(t, view.position() + view.rotation() * Vector3{0, 0, distance}, view.rotation(),
                 size.y > 0 ? height / size.y : 1);
  } else {
    // Size times scale gives pixels again: 1920x1080 at factor 2 is a 960x540 rectangle scaled by
    // 2, centred on (960, 540).
    PlaceInWorld(t, {screen.x * 0.5f, screen.y * 0.5f, 0}, Quaternion{1, 0, 0, 0}, mScaleFactor);
  }
  // PlaceInWorld put the transform at the centre of the area, so the pivot has to be the centre
  // too. Pivot and size come before the anchored position, which is corrected against the layout
  // they produce.
  rt->pivot = {0.5f, 0.5f};
  rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, size.x);
  rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, size.y);
  // The layout owns x and y: move the anchored position by what separates them.
  rt->anchoredPosition += Vector2(t.localPosition) - rt->LayoutPosition();
  return rt->rect().size() != oldRect.size() || t.lossyScale() != oldScale;
}

void Canvas::ForceUpdateCanvases() {
  CanvasUpdateRegistry::Get().PerformUpdate();
  GraphicRegistry::Get().ApplyLayouts();
}

}  // namespace Engine
