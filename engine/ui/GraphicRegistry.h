#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/Runtime.h"

namespace Engine {

class Canvas;
class CanvasGroup;
class Graphic;
class GraphicRaycaster;
class RectMask2D;
class RectTransform;

// What the canvases hold, as the ray casters and the drawer read it: each enabled
// graphic with its canvas, its depth (hierarchy order below its root canvas), the
// rectangles that clip it and the canvas groups above it. The UI components mark
// it changed when they are enabled, disabled or moved in the hierarchy; it is
// walked again on the next read after a change, so a frame without changes costs
// nothing. Pointers in it are valid until the next change, which every disable
// and destroy makes.
class GraphicRegistry : public RuntimeService {
 public:
  explicit GraphicRegistry(Runtime&) {}
  static GraphicRegistry& Get();
  // Something the walk depends on changed; a no-op without a runtime.
  static void MarkChanged();

  struct ClipNode {
    const RectTransform* rect;
    const RectMask2D* mask2D;  // none for a Mask (no padding)
    int parent;                // -1 at the top
  };
  struct GroupNode {
    const CanvasGroup* group;
    int parent;
  };
  struct Entry {
    Graphic* graphic;
    const RectTransform* rect;
    Canvas* canvas;                     // nearest enabled canvas
    const GraphicRaycaster* raycaster;  // the nearest canvas's at or above it that has one
    int clip;                           // ClipNode index, -1 unclipped
    int group;                          // GroupNode index, -1 none
    int depth;                          // order below the root canvas, from 0
  };
  struct CanvasInfo {
    Canvas* canvas;
    Canvas* parent;  // none for a root canvas
    Canvas* root;
    int walkIndex;   // hierarchy order among all canvases
  };
  struct Snapshot {
    std::vector<Entry> entries;
    std::vector<ClipNode> clips;
    std::vector<GroupNode> groups;
    std::vector<CanvasInfo> canvases;  // in hierarchy order
    std::vector<Canvas*> roots;        // in hierarchy order
    std::unordered_map<const Graphic*, int> entryOf;
    std::unordered_map<const Canvas*, int> canvasOf;
    std::unordered_map<const Canvas*, std::vector<int>> byCanvas;
    std::unordered_map<const GraphicRaycaster*, std::vector<int>> byRaycaster;
  };

  const Snapshot& Current();
  void AddCanvas(Canvas* canvas);
  void RemoveCanvas(Canvas* canvas);

  // The graphics whose nearest canvas is this one, in depth order.
  std::vector<Graphic*> GetGraphicsForCanvas(const Canvas* canvas);
  const Entry* EntryOf(const Graphic* graphic);
  const CanvasInfo* InfoOf(const Canvas* canvas);

  // Draw order of the canvases' sorting groups: a root canvas, or a nested one with
  // overrideSorting, with the nested canvases that sort with it. Screen-overlay
  // canvases draw over the others; then lower sortingOrder first, then hierarchy
  // order. Answers the group's place for a canvas (higher draws later, on top).
  int SortingGroupOrder(const Canvas* canvas);
  // The canvas whose sorting group this canvas belongs to.
  static const Canvas* SortingGroupCanvas(const CanvasInfo& info, const Snapshot& snapshot);

  // Brings every rectangle under the root canvases in line with their layout.
  void ApplyLayouts();
  uint64_t version() const { return mVersion; }

 private:
  void Rebuild();
  std::vector<Canvas*> mCanvases;
  Snapshot mSnapshot;
  uint64_t mVersion = 1;
  uint64_t mBuilt = 0;
};

}  // namespace Engine
