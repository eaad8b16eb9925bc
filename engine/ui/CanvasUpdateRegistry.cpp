/*
 * Runs the canvas update in a fixed order: scalers, then root canvas rectangles, then queued
 * layouts. A root whose rectangle changed marks its layout tree before RebuildLayouts runs, so a
 * new screen size is laid out in the same update. Two flags keep PerformUpdate and RebuildLayouts
 * from re-entering themselves.
 */
#include "engine/ui/CanvasUpdateRegistry.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/GraphicRegistry.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/layout/LayoutRebuilder.h"

namespace Engine {
namespace {

// A rebuild that keeps resizing what it lays out would never settle; a layout
// settles in two passes, a nested resize in a few more.
constexpr int kMaxLayoutPasses = 8;

// Counts the ancestors: 0 for an object without a parent, 2 for a grandchild.
int Depth(const GameObject* go) {
  int depth = 0;
  for (const GameObject* g = go->GetParent(); g; g = g->GetParent()) ++depth;
  return depth;
}

}  // namespace

CanvasUpdateRegistry::CanvasUpdateRegistry(Runtime& rt) {
  rt.AddPhaseHandler(FramePhase::Render, [this] { PerformUpdate(); });
}

CanvasUpdateRegistry& CanvasUpdateRegistry::Get() { return Runtime::Get().Service<CanvasUpdateRegistry>(); }

void CanvasUpdateRegistry::AddScaler(CanvasScaler* scaler) {
  if (std::find(mScalers.begin(), mScalers.end(), scaler) == mScalers.end()) mScalers.push_back(scaler);
}

void CanvasUpdateRegistry::RemoveScaler(CanvasScaler* scaler) { std::erase(mScalers, scaler); }

void CanvasUpdateRegistry::QueueLayout(RectTransform* root) {
  if (!root || IsLayoutQueued(root)) return;
  mLayouts.emplace_back(root);
}

bool CanvasUpdateRegistry::IsLayoutQueued(const RectTransform* root) const {
  return std::any_of(mLayouts.begin(), mLayouts.end(), [root](const Ref<RectTransform>& r) { return r.Get() == root; });
}

void CanvasUpdateRegistry::PerformUpdate() {
  if (mUpdating) return;  // a handler that forces an update from inside one
  mUpdating = true;
  const std::vector<CanvasScaler*> scalers = mScalers;  // a scaler's canvas may change the list
  for (CanvasScaler* s : scalers)
    if (std::find(mScalers.begin(), mScalers.end(), s) != mScalers.end()) s->Handle();
  const std::vector<Canvas*> roots = GraphicRegistry::Get().Current().roots;
  for (Canvas* canvas : roots)
    if (canvas->UpdateRootRect()) LayoutRebuilder::MarkLayoutTreeForRebuild(canvas->GetComponent<RectTransform>());
  RebuildLayouts();
  mUpdating = false;
}

void CanvasUpdateRegistry::RebuildLayouts() {
  // A call from inside a rebuild returns at once; what it queued stays in mLayouts for the outer
  // loop's next pass.
  if (mRebuilding) return;
  mRebuilding = true;
  for (int pass = 0; pass < kMaxLayoutPasses && !mLayouts.empty(); ++pass) {
    std::vector<Ref<RectTransform>> queue;
    // The swap empties mLayouts before any rebuild, so a root rebuilt in this pass can be queued
    // again for the next, as IsLayoutQueued looks only there.
    queue.swap(mLayouts);
    std::vector<std::pair<int, RectTransform*>> roots;
    // Roots that are gone or have no game object are dropped here, since Depth dereferences the
    // object.
    for (auto& r : queue)
      if (RectTransform* rt = r.Get(); rt && rt->gameObject()) roots.emplace_back(Depth(rt->gameObject()), rt);
    // Depths 2, 0, 1 run as 0, 1, 2, so a parent has sized its children before they lay out their
    // own; equal depths keep their queue order.
    std::stable_sort(roots.begin(), roots.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& [depth, rt] : roots) LayoutRebuilder::ForceRebuildLayoutImmediate(rt);
  }
  // What is left stays queued, so the next update takes it up again.
  if (!mLayouts.empty()) {
    Log::Warning("Layout: " + Log::Quote(mLayouts.front() ? mLayouts.front()->GetName() : std::string("?")) +
                 " still changes after " + Format::Int(kMaxLayoutPasses) + " passes; the rest waits for the next frame");
  }
  mRebuilding = false;
}

}  // namespace Engine
