/*
 * Finds the graphics of a canvas that lie under a pointer. Raycast takes the registry's snapshot,
 * looks up the entries filed under this caster, and puts each through tests of its groups,
 * rectangle, masks and finally the graphic itself; survivors become results carrying the keys the
 * event system sorts by. Snapshot entries refer to groups and clips by index, with a negative
 * index meaning none. Enabling or disabling a caster marks the registry changed, since the
 * snapshot is keyed by caster.
 */
#include "engine/ui/events/GraphicRaycaster.h"

#include <cstdint>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GraphicRegistry.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/events/PointerEventData.h"

namespace Engine {
namespace {

using Snapshot = GraphicRegistry::Snapshot;

// Answers per clip node for one ray, each node tested once however many graphics it clips.
class ClipTest {
 public:
  // Each memo starts at -1, not tested yet; Allows turns it into 0 for blocked or 1 for let
  // through.
  ClipTest(const Snapshot& s, const Ray& ray, bool fromCamera)
      : mSnapshot(s), mRay(ray), mFromCamera(fromCamera), mMemo(s.clips.size(), -1) {}

  bool Allows(int node) {
    if (node < 0) return true;
    int8_t& memo = mMemo[static_cast<size_t>(node)];
    if (memo < 0) {
      const GraphicRegistry::ClipNode& clip = mSnapshot.clips[static_cast<size_t>(node)];
      const auto hit = RectTransformUtility::CastOntoRectangle(*clip.rect, mRay, mFromCamera);
      const Vector4 padding = clip.mask2D ? clip.mask2D->padding : Vector4(0);
      // The parent is asked only when this node lets the point in, so a node's answer covers the
      // whole chain above it. If node 2 has parent 0 and node 0 misses, both end as 0, and later
      // graphics under either are refused without another cast. The memo reference survives the
      // recursion because mMemo never changes size.
      memo = hit.hit && RectTransformUtility::Contains(*clip.rect, hit.local, padding) && Allows(clip.parent) ? 1 : 0;
    }
    return memo == 1;
  }

 private:
  const Snapshot& mSnapshot;
  const Ray& mRay;
  bool mFromCamera;
  std::vector<int8_t> mMemo;
};

// Walks from the innermost group outward. A group's own blocksRaycasts is read before
// ignoreParentGroups, so a group that ignores its parents can still stop the ray itself.
bool GroupsLetRaysThrough(const Snapshot& s, int node) {
  for (int at = node; at >= 0;) {
    const GraphicRegistry::GroupNode& n = s.groups[static_cast<size_t>(at)];
    if (!n.group->blocksRaycasts) return false;
    if (n.group->ignoreParentGroups) break;
    at = n.parent;
  }
  return true;
}

}  // namespace

const TypeInfo& GraphicRaycaster::StaticType() {
  static const TypeInfo& t = TypeBuilder<GraphicRaycaster>("GraphicRaycaster", "Engine.UI.GraphicRaycaster").Done();
  return t;
}

Canvas* GraphicRaycaster::canvas() const { return GetComponent<Canvas>(); }

const Camera* GraphicRaycaster::eventCamera() const {
  const Canvas* c = canvas();
  return c ? c->eventCamera() : nullptr;
}

void GraphicRaycaster::OnEnable() {
  BaseRaycaster::OnEnable();
  GraphicRegistry::MarkChanged();
}

void GraphicRaycaster::OnDisable() {
  BaseRaycaster::OnDisable();
  GraphicRegistry::MarkChanged();
}

void GraphicRaycaster::Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) {
  const Canvas* own = canvas();
  if (!own || !own->isActiveAndEnabled()) return;
  GraphicRegistry& registry = GraphicRegistry::Get();
  const Snapshot& snapshot = registry.Current();
  auto found = snapshot.byRaycaster.find(this);
  // A caster the snapshot has no entries for adds no hits.
  if (found == snapshot.byRaycaster.end()) return;

  const Camera* camera = eventCamera();
  const Ray ray = RectTransformUtility::ScreenPointToRay(camera, eventData.position);
  ClipTest clips(snapshot, ray, camera != nullptr);
  // Each canvas's order once per ray, worked out before any graphic's own test runs.
  std::vector<std::pair<const Canvas*, std::pair<int, int>>> orders;
  for (const auto& info : snapshot.canvases)
    orders.push_back({info.canvas, {registry.SortingGroupOrder(info.canvas),
                                    GraphicRegistry::SortingGroupCanvas(info, snapshot)->sortingOrder}});
  auto orderOf = [&orders](const Canvas* c) {
    for (auto& [canvasSeen, order] : orders)
      if (canvasSeen == c) return order;
    return std::pair<int, int>{0, 0};
  };
  // The version is noted and the index list copied before the loop, because a graphic's Raycast
  // may cause the snapshot to be rebuilt; the copy keeps the loop's own range valid until the
  // version check ends it.
  const uint64_t version = registry.version();
  const std::vector<int> mine = found->second;

  int index = 0;
  for (int i : mine) {
    // A graphic's own test that changes the hierarchy ends the cast: the entries are gone.
    if (registry.version() != version) break;
    const GraphicRegistry::Entry& e = snapshot.entries[static_cast<size_t>(i)];
    Graphic* g = e.graphic;
    if (!g->raycastTarget || !GroupsLetRaysThrough(snapshot, e.group)) continue;
    const auto hit = RectTransformUtility::CastOntoRectangle(*e.rect, ray, camera != nullptr);
    if (!hit.hit || (ignoreReversedGraphics && !hit.facing)) continue;
    if (!RectTransformUtility::Contains(*e.rect, hit.local, g->raycastPadding)) continue;
    // The graphic's own test comes last: it may run arbitrary code, so it is asked only once the
    // rectangle and the masks have accepted the point.
    if (!clips.Allows(e.clip) || !g->Raycast(eventData.position, camera)) continue;
    RaycastResult r;
    r.gameObject = Ref<GameObject>(g->gameObject());
    r.module = Ref<BaseRaycaster>(this);
    r.distance = hit.distance;
    // Counts accepted hits only, so this caster's results are numbered 0, 1, 2 without gaps
    // whatever was skipped.
    r.index = index++;
    r.depth = e.depth;
    const auto [renderOrder, sortingOrder] = orderOf(e.canvas);
    r.renderOrder = renderOrder;
    r.sortingOrder = sortingOrder;
    r.worldPosition = hit.world;
    // The local -Z axis in world space. The w of 0 leaves the translation out; scale stays in, so
    // the length is not necessarily 1.
    r.worldNormal = Vector3(g->transform()->localToWorldMatrix() * glm::vec4(0, 0, -1, 0));
    r.screenPosition = eventData.position;
    results.push_back(std::move(r));
  }
}

}  // namespace Engine
