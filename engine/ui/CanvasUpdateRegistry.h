#pragma once
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Runtime.h"

namespace Engine {

class CanvasScaler;
class RectTransform;

// The canvases' per-frame update: scalers set their canvases' scale, root canvases
// take the screen's size, then the layouts marked dirty are rebuilt (parents
// first). It runs at the start of the event system's pass, so pointers meet the
// current layout, and in the Render phase, before drawing; each change is laid
// out once, and a frame without changes rebuilds nothing.
class CanvasUpdateRegistry : public RuntimeService {
 public:
  explicit CanvasUpdateRegistry(Runtime& rt);
  static CanvasUpdateRegistry& Get();

  void PerformUpdate();
  bool IsRebuildingLayout() const { return mRebuilding; }

  void AddScaler(CanvasScaler* scaler);
  void RemoveScaler(CanvasScaler* scaler);

  // A layout root to rebuild at the next update (LayoutRebuilder marks them).
  void QueueLayout(RectTransform* root);
  bool IsLayoutQueued(const RectTransform* root) const;
  size_t QueuedLayoutCount() const { return mLayouts.size(); }
  // The queued roots, parents first; what a rebuild queues runs in a further pass.
  void RebuildLayouts();

 private:
  std::vector<CanvasScaler*> mScalers;
  std::vector<Ref<RectTransform>> mLayouts;
  bool mUpdating = false;
  bool mRebuilding = false;
};

}  // namespace Engine
