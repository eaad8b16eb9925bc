/*
 * Turns the registry's snapshot of graphics into batched runs of triangles and hands them to the
 * render system. The first Submit in a frame calls Prepare, which brings layouts up to date, walks
 * the graphics in draw order and notes a placement for each draw, including those that raise and
 * lower the stencil for masks. Append then merges neighbouring placements with equal state into
 * runs. Vertices are kept in the root canvas's space and runs are rebuilt only when a graphic or
 * the list of placements changed; later submits in the frame reuse them.
 */
#include "engine/ui/CanvasRenderer.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasUpdateRegistry.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GraphicRegistry.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"

namespace Engine {

namespace {

uint64_t gMeshesRebuilt = 0;

bool Overlaps(const Rect& a, const Vector4& clip) {
  // The clip is held as (xMin, yMin, xMax, yMax). Rectangles that only touch at an edge do not
  // overlap.
  return a.xMax() > clip.x && a.xMin() < clip.z && a.yMax() > clip.y && a.yMin() < clip.w;
}

uint8_t Scaled(uint8_t byte, float k) { return Color32::Byte(byte / 255.0f * k); }

// Draws over what the masks above wrote, writing nothing.
StencilState TestAt(int level) {
  StencilState s;
  s.compare = CompareFunction::Equal;
  s.reference = static_cast<uint8_t>(level);
  s.writeMask = 0;
  return s;
}

// A mask at level `level` raises the stencil where it draws (inside the masks above).
StencilState PushAt(int level) {
  StencilState s;
  // The outermost mask has none above it to stay inside, so it draws without a test.
  s.compare = level == 0 ? CompareFunction::Always : CompareFunction::Equal;
  s.reference = static_cast<uint8_t>(level);
  s.pass = StencilOp::IncrementSaturate;
  return s;
}

// Lowers it again where the mask raised it, once what it holds has drawn.
StencilState PopAt(int level) {
  StencilState s;
  s.compare = CompareFunction::Equal;
  // Tests for the value the push left behind. A mask at level 0 raises 0 to 1 and one nested in it
  // raises 1 to 2; undoing the nested one matches 2 and brings it back to 1, ready for the outer
  // one's undo.
  s.reference = static_cast<uint8_t>(level + 1);
  s.pass = StencilOp::DecrementSaturate;
  return s;
}

// A mask counts only while its graphic is active, because drawing that graphic is what raises the
// stencil. Counting one that never draws would make everything below it test for a level no pixel
// has reached.
bool IsRunningMask(const GraphicRegistry::ClipNode& node) {
  if (node.mask2D) return false;
  const Mask* mask = node.rect->GetComponent<Mask>();
  const Graphic* g = mask ? mask->graphic() : nullptr;
  return mask && mask->MaskEnabled() && g && g->IsActive();
}

}  // namespace

CanvasRenderer::CanvasRenderer(Runtime&) : mAlive(std::make_shared<bool>(true)) {
  mDefault = std::make_shared<Material>("TGShader/Color");
  mDefault->SetName("Default UI Material");
  mMaskDefault = Material::InstanceOf(*mDefault);
  // A mask cuts where its picture is transparent, so a round sprite masks round.
  mMaskDefault->EnableKeyword("ALPHA_CLIP");
  mMaskDefault->SetFloat("_Cutoff", 0.001f);
  // Its render-step handler sizes the canvases before they draw.
  CanvasUpdateRegistry::Get();
  RenderSystem& rs = RenderSystem::Get();
  // The submitters capture a plain pointer to the renderer. The token dies with it, so a submitter
  // called afterwards does nothing instead of using a destroyed object.
  std::weak_ptr<bool> alive = mAlive;
  mOverlayId = rs.AddOverlaySubmitter([this, alive](const CameraView& view, DrawList& list) {
    if (!alive.expired()) Submit(view, list, true);
  });
  mCameraId = rs.AddCameraSubmitter([this, alive](const CameraView& view, DrawList& list) {
    if (!alive.expired()) Submit(view, list, false);
  });
}

CanvasRenderer::~CanvasRenderer() = default;

CanvasRenderer& CanvasRenderer::Get() { return Runtime::Get().Service<CanvasRenderer>(); }

uint64_t CanvasRenderer::meshesRebuilt() { return gMeshesRebuilt; }

namespace {

// The graphics in draw order, each with the canvas of its sorting group: the
// groups' order, then the walk (depth) within each.
std::vector<std::pair<int, const Canvas*>> DrawOrder(GraphicRegistry& registry, const GraphicRegistry::Snapshot& snap) {
  std::unordered_map<const Canvas*, int> place;
  std::vector<std::tuple<int, int, const Canvas*>> order;
  order.reserve(snap.entries.size());
  for (size_t i = 0; i < snap.entries.size(); ++i) {
    const auto& info = snap.canvases[static_cast<size_t>(snap.canvasOf.at(snap.entries[i].canvas))];
    const Canvas* sorting = GraphicRegistry::SortingGroupCanvas(info, snap);
    auto [it, fresh] = place.try_emplace(sorting, 0);
    // The group's order is asked for once per sorting canvas and remembered for its other
    // graphics.
    if (fresh) it->second = registry.SortingGroupOrder(sorting);
    order.emplace_back(it->second, static_cast<int>(i), sorting);
  }
  // Stability keeps the walk order inside a group: entries 0, 1, 2 in groups placed 1, 0, 1 come
  // out as 1, 0, 2.
  std::stable_sort(order.begin(), order.end(), [](auto& a, auto& b) { return std::get<0>(a) < std::get<0>(b); });
  std::vector<std::pair<int, const Canvas*>> out;
  out.reserve(order.size());
  for (auto& [p, index, sorting] : order) out.emplace_back(index, sorting);
  return out;
}

// Per clip node: the overlap of the RectMask2Ds at and above it, and how many
// running Masks hold it (its stencil level).
struct Clips {
  std::vector<std::optional<Vector4>> rect;
  std::vector<int> level;
};

Clips ClipsOf(const GraphicRegistry::Snapshot& snap) {
  Clips out{std::vector<std::optional<Vector4>>(snap.clips.size()), std::vector<int>(snap.clips.size(), 0)};
  for (size_t i = 0; i < snap.clips.size(); ++i) {  // parents come before their children
    const auto& node = snap.clips[i];
    const auto up = static_cast<size_t>(node.parent);
    const std::optional<Vector4> parent = node.parent >= 0 ? out.rect[up] : std::nullopt;
    out.level[i] = node.parent >= 0 ? out.level[up] : 0;
    if (node.mask2D) {
      const Rect r = node.mask2D->canvasRect();
      Vector4 c{r.xMin(), r.yMin(), r.xMax(), r.yMax()};
      // (0, 0, 100, 100) with (50, 50, 200, 80) leaves (50, 50, 100, 80). Rectangles that do not
      // meet give one whose maximum lies below its minimum, which Prepare treats as hiding
      // everything.
      if (parent) c = {std::max(c.x, parent->x), std::max(c.y, parent->y), std::min(c.z, parent->z), std::min(c.w, parent->w)};
      out.rect[i] = c;
    } else {
      out.rect[i] = parent;
      // A node's level includes its own mask, so what it holds tests for one more than the mask's
      // surroundings.
      if (IsRunningMask(node)) ++out.level[i];
    }
  }
  return out;
}

std::vector<float> GroupAlphas(const GraphicRegistry::Snapshot& snap) {
  std::vector<float> alpha(snap.groups.size(), 1);
  for (size_t i = 0; i < snap.groups.size(); ++i) {
    const auto& node = snap.groups[i];
    const bool inherits = node.parent >= 0 && !node.group->ignoreParentGroups;
    // Reads the parent's finished product, so parents have to come before their children in the
    // list here too.
    alpha[i] = (inherits ? alpha[static_cast<size_t>(node.parent)] : 1.0f) * node.group->alpha;
  }
  return alpha;
}

// The entry lies below the Mask on this rectangle.
bool HeldBy(const GraphicRegistry::Snapshot& snap, const GraphicRegistry::Entry& entry, const RectTransform* mask) {
  // Climbs the clip nodes from the entry's own until the parent index turns negative. RectMask2D
  // nodes are passed over, even on the same rectangle, since they use no stencil.
  for (int c = entry.clip; c >= 0; c = snap.clips[static_cast<size_t>(c)].parent)
    if (!snap.clips[static_cast<size_t>(c)].mask2D && snap.clips[static_cast<size_t>(c)].rect == mask) return true;
  return false;
}

}  // namespace

bool CanvasRenderer::EnsureMesh(Graphic& g, const RectTransform& rect) {
  // Any one reason is enough to rebuild: never built, dirty vertices or material, a rectangle of
  // another size or place than the one built for, or stale geometry. The answer tells Prepare
  // whether to count a rebuild and renew the runs.
  if (g.mBuilt && !g.IsVerticesDirty() && !g.IsMaterialDirty() && rect.rect() == g.mBuiltRect && !g.GeometryStale())
    return false;
  g.Rebuild();
  return true;
}

bool CanvasRenderer::PlaceInCanvas(Graphic& g, const glm::mat4& matrix, const Color& tint) {
  // The matrix and tint of the last placement act as the cache key, so a graphic at rest costs no
  // vertex work.
  if (matrix == g.mCanvasMatrix && tint == g.mCanvasTint) return false;
  g.mCanvasMatrix = matrix;
  g.mCanvasTint = tint;
  g.mCanvasVertices.resize(g.mMesh.vertices.size());
  // The corners start inside out so that the first vertex sets both.
  Vector2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
  for (size_t v = 0; v < g.mMesh.vertices.size(); ++v) {
    const Vertex& src = g.mMesh.vertices[v];
    Vertex& dst = g.mCanvasVertices[v];
    dst.position = Vector3(matrix * glm::vec4(src.position, 1));
    dst.uv = src.uv;
    dst.color = {Scaled(src.color.r, tint.r), Scaled(src.color.g, tint.g), Scaled(src.color.b, tint.b),
                 Scaled(src.color.a, tint.a)};
    lo = glm::min(lo, Vector2(dst.position));
    hi = glm::max(hi, Vector2(dst.position));
  }
  g.mCanvasBounds = Rect::MinMaxRect(lo.x, lo.y, hi.x, hi.y);
  return true;
}

void CanvasRenderer::Append(Group& group, const Graphic& g, const RunKey& key) {
  for (const GraphicMesh::Part& part : g.mMesh.parts) {
    Run* run = group.runs.empty() ? nullptr : &group.runs.back();
    // Only the last run can be extended. Joining an earlier one with the same state would draw
    // this part beneath whatever lies between them.
    if (!run || run->material != key.material || run->texture != part.texture || run->stencil != key.stencil ||
        run->colorMask != key.colorMask || run->clip != key.clip) {
      run = &group.runs.emplace_back();
      run->material = key.material;
      run->texture = part.texture;
      run->stencil = key.stencil;
      run->colorMask = key.colorMask;
      run->clip = key.clip;
    }
    // A part's indices address the graphic's whole mesh, so all its vertices are copied and the
    // indices shifted by what the run already holds: after 4 vertices, 0, 1, 2 become 4, 5, 6.
    const uint32_t base = static_cast<uint32_t>(run->vertices.size());
    run->vertices.insert(run->vertices.end(), g.mCanvasVertices.begin(), g.mCanvasVertices.end());
    for (uint32_t n = 0; n < part.indexCount; ++n) run->indices.push_back(base + g.mMesh.indices[part.firstIndex + n]);
  }
}

// The sorting order comes from the group's own canvas, but camera, layer and placement come from
// the root. A screen-space camera canvas without a camera becomes an overlay, matching how
// UpdateRootRect places it.
void CanvasRenderer::StartGroup(Group& group, const Canvas& root, const Canvas& sorting) {
  group.root = &root;
  group.order = sorting.sortingOrder;
  const RenderMode mode = root.renderMode;
  group.camera = mode == RenderMode::ScreenSpaceCamera ? root.worldCamera.Get() : nullptr;
  group.overlay = mode == RenderMode::ScreenSpaceOverlay || (mode == RenderMode::ScreenSpaceCamera && !group.camera);
  group.layer = root.gameObject()->layer;
  group.model = root.transform()->localToWorldMatrix();
}

void CanvasRenderer::Prepare() {
  mPreparedFrame = Time::frameCount();
  mCounts = {};
  // Sizes and layouts as they stand now: a read-back may draw outside the render step.
  CanvasUpdateRegistry::Get().PerformUpdate();
  GraphicRegistry& registry = GraphicRegistry::Get();
  const GraphicRegistry::Snapshot& snap = registry.Current();
  // Must come before the clips and matrices are read, as both depend on where the rectangles end
  // up.
  registry.ApplyLayouts();
  const Clips clips = ClipsOf(snap);
  // The rectangles that carry a Mask: only their graphics can be a mask's.
  std::unordered_set<const RectTransform*> maskRects;
  for (const auto& node : snap.clips)
    if (!node.mask2D) maskRects.insert(node.rect);
  const std::vector<float> groupAlpha = GroupAlphas(snap);

  struct OpenMask {
    const RectTransform* rect;
    Graphic* graphic;
    // Draws the mask again with the same material and clip as the push, so that it lowers the same
    // pixels it raised.
    RunKey undo;
  };
  std::vector<OpenMask> open;
  std::vector<Placement> placements;
  placements.reserve(mPlacements.size());
  bool moved = false;  // a graphic's canvas vertices differ from last frame's
  size_t groupsUsed = 0;
  Group* group = nullptr;
  const Canvas* groupSorting = nullptr;
  glm::mat4 rootInverse{1};
  // Undoes the open masks that do not hold the entry (all of them for none).
  auto closeMasks = [&](const GraphicRegistry::Entry* entry) {
    // Innermost masks close first, as each undo expects the level its own push left. With B open
    // inside A, an entry held by A alone closes B and leaves A open.
    while (!open.empty() && !(entry && HeldBy(snap, *entry, open.back().rect))) {
      // Masks belong to the group being filled, so they must be closed before groupsUsed moves on.
      // Groups are named by index, which stays good when mGroups grows.
      placements.push_back({groupsUsed - 1, open.back().graphic, open.back().undo});
      open.pop_back();
    }
  };

  for (auto& [index, sorting] : DrawOrder(registry, snap)) {
    const GraphicRegistry::Entry& entry = snap.entries[static_cast<size_t>(index)];
    Graphic& g = *entry.graphic;
    if (!g.IsActive()) continue;
    if (sorting != groupSorting) {
      if (group) closeMasks(nullptr);
      groupSorting = sorting;
      if (groupsUsed == mGroups.size()) mGroups.emplace_back();
      group = &mGroups[groupsUsed++];
      StartGroup(*group, *snap.canvases[static_cast<size_t>(snap.canvasOf.at(entry.canvas))].root, *sorting);
      rootInverse = glm::inverse(group->model);
    }
    if (EnsureMesh(g, *entry.rect)) {
      ++mCounts.rebuilt;
      moved = true;
    }
    Color tint = g.DrawnCrossFadeColor();
    // Fades multiply: a cross-fade alpha of 0.5 inside groups that give 0.5 draws at a quarter of
    // the colour's own alpha.
    tint.a *= g.DrawnCrossFadeAlpha() * (entry.group >= 0 ? groupAlpha[static_cast<size_t>(entry.group)] : 1.0f);
    if (PlaceInCanvas(g, rootInverse * g.transform()->localToWorldMatrix(), tint)) moved = true;

    // Comes before the tests that may skip this graphic, so leaving a mask is noticed even if the
    // graphic itself is not drawn.
    closeMasks(&entry);
    const int level = entry.clip >= 0 ? clips.level[static_cast<size_t>(entry.clip)] : 0;
    const std::optional<Vector4> clip = entry.clip >= 0 ? clips.rect[static_cast<size_t>(entry.clip)] : std::nullopt;
    const Mask* mask = maskRects.count(entry.rect) ? g.GetComponent<Mask>() : nullptr;
    // A mask's graphic is placed whatever its tint or clip, ahead of the culling below, because
    // the levels in clips already count it. If showMaskGraphic is off, it writes the stencil and
    // no colour.
    if (mask && mask->MaskEnabled() && mask->graphic() == &g) {
      const std::shared_ptr<Material>& material = g.material ? g.material : mMaskDefault;
      const std::optional<uint8_t> colorMask = mask->showMaskGraphic ? std::nullopt : std::optional(kColorWriteNone);
      placements.push_back({groupsUsed - 1, &g, {material, PushAt(level), colorMask, clip}});
      open.push_back({entry.rect, &g, {material, PopAt(level), kColorWriteNone, clip}});
      ++mCounts.graphics;
      continue;
    }
    if (g.mMesh.parts.empty() || tint.a <= 0) continue;
    // An empty clip is tested by itself, since a large graphic could still pass the overlap test
    // against an inside-out rectangle.
    if (clip && (clip->z <= clip->x || clip->w <= clip->y || !Overlaps(g.mCanvasBounds, *clip))) {
      ++mCounts.culled;
      continue;
    }
    placements.push_back({groupsUsed - 1, &g,
                          {g.material ? g.material : mDefault,
                           level > 0 ? std::optional(TestAt(level)) : std::nullopt, std::nullopt, clip}});
    ++mCounts.graphics;
  }
  if (group) closeMasks(nullptr);
  mGroups.resize(groupsUsed);
  // Equal placements and unmoved vertices would give the same runs, so last frame's are kept. The
  // groups' model matrices were renewed by StartGroup either way.
  if (moved || placements != mPlacements) {
    for (Group& g : mGroups) g.runs.clear();
    for (const Placement& p : placements) Append(mGroups[p.group], *p.graphic, p.key);
    mPlacements = std::move(placements);
  }
  for (const Group& g : mGroups) mCounts.runs += static_cast<int>(g.runs.size());
  if (mCounts.rebuilt) {
    gMeshesRebuilt += static_cast<uint64_t>(mCounts.rebuilt);
    Graphics::CountMeshRebuilt(mCounts.rebuilt);
  }
}

void CanvasRenderer::Submit(const CameraView& view, DrawList& list, bool overlay) {
  // Overlay and camera submitters share one preparation per frame; whichever comes first pays for
  // it.
  if (mPreparedFrame != Time::frameCount()) Prepare();
  for (const Group& group : mGroups) {
    if (group.overlay != overlay) continue;
    if (!overlay) {
      // A group with a camera is drawn by that camera alone. One without, such as a world-space
      // canvas, is drawn by each view whose culling mask has the bit of its layer: layer 5 needs
      // bit 5.
      if (group.camera ? group.camera != view.camera : !((view.cullingMask >> group.layer) & 1)) continue;
    }
    // Measured from the root canvas's origin, the translation column of its matrix, so every run
    // of the group gets the same distance. Their sort keys are then alike, and the runs are added
    // in draw order.
    const float distance = overlay ? 0 : view.DistanceOf(Vector3(group.model[3]));
    for (const Run& run : group.runs) {
      DrawItem item;
      item.material = run.material.get();
      item.texture = run.texture.get();
      item.stencil = run.stencil;
      item.colorMask = run.colorMask;
      item.clipRect = run.clip;
      item.key.queue = 3000;
      item.key.order = group.order;
      item.key.distance = distance;
      list.AddWithMatrix(item, run.vertices, run.indices, group.model);
    }
  }
}

}  // namespace Engine
