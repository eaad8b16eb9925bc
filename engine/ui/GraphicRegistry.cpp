/*
 * Flattens the hierarchy below the registered root canvases into one snapshot of vectors linked by
 * index, so that lookups need no tree walk. A change only raises mVersion; the next call of
 * Current finds mBuilt behind and runs Rebuild, which sorts the roots and has one Walker append
 * their entries, clips, groups and canvases. Many changes between two reads therefore cost a
 * single walk. Sort order is not stored but worked out from the snapshot on request.
 */
#include "engine/ui/GraphicRegistry.h"

#include <algorithm>
#include <tuple>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/events/GraphicRaycaster.h"

namespace Engine {
namespace {

// Takes null, so the result of a failed dynamic_cast can be passed straight in.
bool Running(const Component* c) { return c && c->isActiveAndEnabled(); }

Canvas* EnabledCanvasOn(const GameObject& go) {
  for (const auto& c : go.Components())
    if (auto* canvas = dynamic_cast<Canvas*>(c.get()); Running(canvas)) return canvas;
  return nullptr;
}

// Starts at the parent, so a second canvas on the same object does not count. A disabled canvas
// above is passed over, which makes the canvas below it a root.
bool HasCanvasAbove(const Canvas& canvas) {
  for (const GameObject* g = canvas.gameObject()->GetParent(); g; g = g->GetParent())
    if (EnabledCanvasOn(*g)) return true;
  return false;
}

// Scene, then the sibling indices from the root down: the order finds walk in.
std::vector<int> HierarchyKey(const GameObject* go) {
  // Gathered from the object up, then reversed: sibling index 3 under root index 1 in scene 2 is
  // pushed as 3, 1, 2 and becomes {2, 1, 3}. A parent's key is a prefix of its child's, so it
  // sorts first.
  std::vector<int> key;
  for (const GameObject* g = go; g; g = g->GetParent()) key.push_back(g->GetSiblingIndex());
  const GameObject* root = go;
  while (root->GetParent()) root = root->GetParent();
  key.push_back(root->GetScene() ? root->GetScene()->handle() : 0);
  std::reverse(key.begin(), key.end());
  return key;
}

struct Walker {
  GraphicRegistry::Snapshot& out;
  int depth = 0;

  // Passed by value down the walk, so what an object sets reaches its own subtree and not its
  // siblings. clip and group are snapshot indices, -1 for none.
  struct Context {
    Canvas* canvas;
    const GraphicRaycaster* raycaster;
    int clip;
    int group;
  };

  // The groups above a root canvas count too, up to one that ignores its parents.
  int GroupsAbove(const GameObject& go) {
    std::vector<const CanvasGroup*> chain;
    for (const GameObject* g = go.GetParent(); g; g = g->GetParent()) {
      bool stop = false;
      for (const auto& c : g->Components())
        if (auto* group = dynamic_cast<const CanvasGroup*>(c.get()); Running(group)) {
          chain.push_back(group);
          stop = stop || group->ignoreParentGroups;
        }
      if (stop) break;
    }
    int top = -1;
    // The chain starts at the nearest group, so it is appended backwards to give each parent its
    // index first. With A nearest and B above it, B goes in with parent -1, then A with B's index,
    // and A's index is returned.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      out.groups.push_back({*it, top});
      top = static_cast<int>(out.groups.size()) - 1;
    }
    return top;
  }

  void Walk(const GameObject& go, Context ctx) {
    // An inactive object hides its whole subtree, so its children are not visited either.
    if (!go.activeSelf()) return;
    Canvas* canvas = nullptr;
    const GraphicRaycaster* raycaster = nullptr;
    std::vector<Graphic*> graphics;
    std::vector<GraphicRegistry::ClipNode> clips;
    for (const auto& c : go.Components()) {
      Component* comp = c.get();
      if (!Running(comp)) continue;
      if (auto* cv = dynamic_cast<Canvas*>(comp)) canvas = canvas ? canvas : cv;
      else if (auto* r = dynamic_cast<GraphicRaycaster*>(comp)) raycaster = raycaster ? raycaster : r;
      else if (auto* g = dynamic_cast<Graphic*>(comp)) graphics.push_back(g);
      else if (auto* group = dynamic_cast<CanvasGroup*>(comp)) {
        // Becomes the current group before any entry is written, so it covers the graphics on this
        // same object, wherever it stands among the components.
        out.groups.push_back({group, ctx.group});
        ctx.group = static_cast<int>(out.groups.size()) - 1;
      } else if (auto* m = dynamic_cast<RectMask2D*>(comp)) clips.push_back({nullptr, m, -1});
      else if (dynamic_cast<Mask*>(comp)) clips.push_back({nullptr, nullptr, -1});
    }
    if (canvas) {
      const int parent = ctx.canvas ? out.canvasOf.at(ctx.canvas) : -1;
      Canvas* root = parent >= 0 ? out.canvases[static_cast<size_t>(parent)].root : canvas;
      // The size is read before the push, so the map and walkIndex both hold the canvas's own
      // place in the vector.
      out.canvasOf[canvas] = static_cast<int>(out.canvases.size());
      out.canvases.push_back({canvas, ctx.canvas, root, static_cast<int>(out.canvases.size())});
      ctx.canvas = canvas;
      // A canvas without a ray caster of its own is hit through the nearest one above.
      if (raycaster) ctx.raycaster = raycaster;
    }
    const RectTransform* rect = go.GetComponent<RectTransform>();
    // Without a RectTransform the object's graphics and masks are left out, yet its children are
    // still walked.
    if (rect) {
      // Entries are written before ctx.clip moves on, so a mask does not clip the graphic on its
      // own object. depth keeps counting through nested canvases.
      for (Graphic* g : graphics) {
        const int index = static_cast<int>(out.entries.size());
        out.entries.push_back({g, rect, ctx.canvas, ctx.raycaster, ctx.clip, ctx.group, depth++});
        out.entryOf[g] = index;
        out.byCanvas[ctx.canvas].push_back(index);
        if (ctx.raycaster) out.byRaycaster[ctx.raycaster].push_back(index);
      }
      // Masks clip what lies below them.
      for (auto& clip : clips) {
        clip.rect = rect;
        clip.parent = ctx.clip;
        out.clips.push_back(clip);
        ctx.clip = static_cast<int>(out.clips.size()) - 1;
      }
    }
    for (const GameObject* child : go.Children()) Walk(*child, ctx);
  }
};

}  // namespace

GraphicRegistry& GraphicRegistry::Get() { return Runtime::Get().Service<GraphicRegistry>(); }

void GraphicRegistry::MarkChanged() {
  if (Runtime::Exists()) ++Get().mVersion;
}

void GraphicRegistry::AddCanvas(Canvas* canvas) {
  if (std::find(mCanvases.begin(), mCanvases.end(), canvas) == mCanvases.end()) mCanvases.push_back(canvas);
  ++mVersion;
}

void GraphicRegistry::RemoveCanvas(Canvas* canvas) {
  std::erase(mCanvases, canvas);
  ++mVersion;
}

const GraphicRegistry::Snapshot& GraphicRegistry::Current() {
  // mVersion starts at 1 and mBuilt at 0, so the first read builds as well.
  if (mBuilt != mVersion) Rebuild();
  return mSnapshot;
}

void GraphicRegistry::Rebuild() {
  mSnapshot = Snapshot{};
  // Set before the walk, so a change marked while walking leaves the two unequal and the next read
  // builds again.
  mBuilt = mVersion;
  std::vector<std::pair<std::vector<int>, Canvas*>> roots;
  for (Canvas* c : mCanvases)
    if (Running(c) && !HasCanvasAbove(*c)) roots.emplace_back(HierarchyKey(c->gameObject()), c);
  std::sort(roots.begin(), roots.end(), [](auto& a, auto& b) { return a.first < b.first; });
  Walker walker{mSnapshot};
  for (auto& [key, canvas] : roots) {
    mSnapshot.roots.push_back(canvas);
    // Depth restarts for each root, while the indices run on through the shared snapshot.
    walker.depth = 0;
    const GameObject& go = *canvas->gameObject();
    walker.Walk(go, {nullptr, nullptr, -1, walker.GroupsAbove(go)});
  }
}

// Returns a copy of the list, which outlives a rebuild; a canvas not in the snapshot gives an
// empty one.
std::vector<Graphic*> GraphicRegistry::GetGraphicsForCanvas(const Canvas* canvas) {
  std::vector<Graphic*> out;
  const Snapshot& s = Current();
  if (auto it = s.byCanvas.find(canvas); it != s.byCanvas.end())
    for (int i : it->second) out.push_back(s.entries[static_cast<size_t>(i)].graphic);
  return out;
}

const GraphicRegistry::Entry* GraphicRegistry::EntryOf(const Graphic* graphic) {
  const Snapshot& s = Current();
  auto it = s.entryOf.find(graphic);
  return it == s.entryOf.end() ? nullptr : &s.entries[static_cast<size_t>(it->second)];
}

const GraphicRegistry::CanvasInfo* GraphicRegistry::InfoOf(const Canvas* canvas) {
  const Snapshot& s = Current();
  auto it = s.canvasOf.find(canvas);
  return it == s.canvasOf.end() ? nullptr : &s.canvases[static_cast<size_t>(it->second)];
}

// Climbs from a nested canvas to the first one that overrides sorting, or to the root. The
// snapshot must be the one info came from, since parents are looked up in it.
const Canvas* GraphicRegistry::SortingGroupCanvas(const CanvasInfo& info, const Snapshot& snapshot) {
  const CanvasInfo* at = &info;
  while (at->parent && !at->canvas->overrideSorting)
    at = &snapshot.canvases[static_cast<size_t>(snapshot.canvasOf.at(at->parent))];
  return at->canvas;
}

int GraphicRegistry::SortingGroupOrder(const Canvas* canvas) {
  const Snapshot& s = Current();
  const CanvasInfo* mine = InfoOf(canvas);
  if (!mine) return -1;
  // Overlays draw over the canvases a camera sees, then lower sortingOrder first, then hierarchy order.
  auto key = [&s](const CanvasInfo& info) {
    const Canvas* group = SortingGroupCanvas(info, s);
    const CanvasInfo& groupInfo = s.canvases[static_cast<size_t>(s.canvasOf.at(group))];
    // The mode is taken from the group's root, so a nested canvas follows it. A camera-space root
    // with no camera counts as an overlay.
    const bool overlay = groupInfo.root->renderMode == RenderMode::ScreenSpaceOverlay ||
                         (groupInfo.root->renderMode == RenderMode::ScreenSpaceCamera && !groupInfo.root->worldCamera);
    return std::tuple{overlay ? 1 : 0, group->sortingOrder, groupInfo.walkIndex};
  };
  const auto own = key(*mine);
  std::vector<std::tuple<int, int, int>> groups;
  for (const CanvasInfo& info : s.canvases) groups.push_back(key(info));
  std::sort(groups.begin(), groups.end());
  // Canvases of one group share a key, so duplicates are dropped to count groups, not canvases. An
  // overlay with order 0 gives (1, 0, 0) and a camera canvas with order 5 gives (0, 5, 1): the
  // camera canvas gets place 0, the overlay 1.
  groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
  return static_cast<int>(std::lower_bound(groups.begin(), groups.end(), own) - groups.begin());
}

void GraphicRegistry::ApplyLayouts() {
  for (Canvas* root : Current().roots)
    if (const RectTransform* rt = root->GetComponent<RectTransform>()) rt->ApplyLayoutTree();
}

}  // namespace Engine
