/*
 * Finds the root that a layout change must rebuild, and carries out the rebuild of a root. Marking
 * only queues rectangles in CanvasUpdateRegistry, while ForceRebuildLayoutImmediate runs the
 * passes at once. Each axis takes a Calculate pass, which gathers sizes upwards, and then a
 * Control pass, which hands them out downwards. Controllers that resize a rectangle on the way
 * report it through NoteSizeChanged, which queues the controllers beneath it.
 */
#include "engine/ui/layout/LayoutRebuilder.h"

#include <algorithm>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/ui/CanvasUpdateRegistry.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/layout/LayoutInterfaces.h"

namespace Engine {
namespace {

template <class I>
std::vector<I*> Active(const GameObject& go) {
  std::vector<I*> out;
  for (const auto& c : go.Components())
    if (auto* i = dynamic_cast<I*>(c.get()); i && c->isActiveAndEnabled()) out.push_back(i);
  return out;
}

template <class I>
bool HasActive(const GameObject& go) {
  for (const auto& c : go.Components())
    if (dynamic_cast<I*>(c.get()) && c->isActiveAndEnabled()) return true;
  return false;
}

// Inactive children are included; Calculate and Control return early on those themselves.
std::vector<RectTransform*> ChildRects(const GameObject& go) {
  std::vector<RectTransform*> out;
  for (GameObject* child : go.Children())
    if (RectTransform* rt = child->GetComponent<RectTransform>()) out.push_back(rt);
  return out;
}

void Calculate(RectTransform& rect, int axis) {
  GameObject& go = *rect.gameObject();
  if (!go.activeInHierarchy()) return;
  auto elements = Active<ILayoutElement>(go);
  // Below an object that takes no part in layout, the children are roots of their own.
  if (elements.empty() && !HasActive<ILayoutGroup>(go)) return;
  // Children go first, so that a group on this object reads sizes its children have just worked
  // out.
  for (RectTransform* child : ChildRects(go)) Calculate(*child, axis);
  for (ILayoutElement* e : elements) {
    if (axis == 0) e->CalculateLayoutInputHorizontal();
    else e->CalculateLayoutInputVertical();
  }
}

void Control(RectTransform& rect, int axis) {
  GameObject& go = *rect.gameObject();
  if (!go.activeInHierarchy()) return;
  auto controllers = Active<ILayoutController>(go);
  // The descent ends at an object without an active controller, so controllers deeper down are
  // reached only as roots of their own.
  if (controllers.empty()) return;
  // Self controllers size the object before its groups place the children in it.
  std::stable_partition(controllers.begin(), controllers.end(),
                        [](ILayoutController* c) { return dynamic_cast<ILayoutSelfController*>(c) != nullptr; });
  // The partition is stable, so within the self controllers and within the rest the component
  // order decides who runs first.
  for (ILayoutController* c : controllers) {
    if (axis == 0) c->SetLayoutHorizontal();
    else c->SetLayoutVertical();
  }
  for (RectTransform* child : ChildRects(go)) Control(*child, axis);
}

void Rebuild(RectTransform& root) {
  // Widths are set through the whole tree before any height is calculated, so wrapped text can
  // answer its height for its final width.
  for (int axis = 0; axis < 2; ++axis) {
    Calculate(root, axis);
    Control(root, axis);
  }
}

// Goes on through objects that have no controller, unlike Control, and leaves out go itself, which
// callers queue if they need it.
void MarkControllersBelow(const GameObject& go, CanvasUpdateRegistry& registry) {
  for (GameObject* child : go.Children()) {
    if (RectTransform* rt = child->GetComponent<RectTransform>(); rt && LayoutRebuilder::HasActiveController(*child))
      registry.QueueLayout(rt);
    MarkControllersBelow(*child, registry);
  }
}

}  // namespace

bool LayoutRebuilder::HasActiveLayoutGroup(const GameObject& go) { return HasActive<ILayoutGroup>(go); }
bool LayoutRebuilder::HasActiveController(const GameObject& go) { return HasActive<ILayoutController>(go); }

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform* rect) {
  if (!rect || !rect->gameObject() || !Runtime::Exists()) return;
  RectTransform* root = rect;
  // For a text in a row inside a column, under a parent without a group, the climb ends at the
  // column. The first parent without an active group stops it, even if another group sits higher
  // up.
  for (RectTransform* up = rect->parentRect(); up && HasActiveLayoutGroup(*up->gameObject()); up = up->parentRect())
    root = up;
  // With no group above and no controller of its own, the rectangle has nothing to rebuild.
  if (root == rect && !HasActiveController(*rect->gameObject())) return;
  CanvasUpdateRegistry::Get().QueueLayout(root);
}

void LayoutRebuilder::MarkLayoutTreeForRebuild(RectTransform* root) {
  if (!root || !root->gameObject() || !Runtime::Exists()) return;
  CanvasUpdateRegistry& registry = CanvasUpdateRegistry::Get();
  // Tested here because MarkControllersBelow starts with the children.
  if (HasActiveController(*root->gameObject())) registry.QueueLayout(root);
  MarkControllersBelow(*root->gameObject(), registry);
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* root) {
  if (root && root->gameObject()) Rebuild(*root);
}

void LayoutRebuilder::NoteSizeChanged(RectTransform& rect) {
  if (rect.gameObject()) MarkControllersBelow(*rect.gameObject(), CanvasUpdateRegistry::Get());
}

void LayoutRebuilder::RebuildDirty() { CanvasUpdateRegistry::Get().RebuildLayouts(); }

}  // namespace Engine
