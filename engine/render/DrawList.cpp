/*
 * Collects one pass's geometry in two shared arrays, with an item for each stored piece that
 * records its ranges there, and works out the drawing order without moving the items. Add checks
 * the input before it stores anything, so a refused item leaves the list as it was.
 */
#include "engine/render/DrawList.h"

#include <algorithm>
#include <numeric>

#include "engine/core/Format.h"
#include "engine/core/Log.h"

namespace Engine {

namespace {
// Queues from here on are drawn far to near, so blending sees what lies behind.
constexpr int kTransparentQueue = 2500;

// NaN would break the ordering the sort relies on.
float Distance(const DrawItem& item) { return item.key.distance == item.key.distance ? item.key.distance : 0.0f; }

// Equal keys answer false both ways, which lets stable_sort keep the order of adding. Distances 10
// and 5 draw 10 first at queue 3000 but 5 first at queue 2000.
bool Before(const DrawItem& a, const DrawItem& b) {
  if (a.key.queue != b.key.queue) return a.key.queue < b.key.queue;
  if (a.key.layer != b.key.layer) return a.key.layer < b.key.layer;
  if (a.key.order != b.key.order) return a.key.order < b.key.order;
  const float da = Distance(a), db = Distance(b);
  if (da != db) return a.key.queue >= kTransparentQueue ? da > db : da < db;
  return false;
}
}  // namespace

bool DrawList::Add(const DrawItem& settings, std::span<const Vertex> vertices, std::span<const uint32_t> indices) {
  const size_t perPrimitive = settings.primitive == Primitive::Lines ? 2 : 3;
  if (indices.size() % perPrimitive != 0) {
    Log::Error("DrawList: " + Format::UInt(indices.size()) + " indices do not make whole " +
               (perPrimitive == 2 ? "lines" : "triangles") + "; the item is refused");
    return false;
  }
  for (uint32_t i : indices)
    if (i >= vertices.size()) {
      Log::Error("DrawList: index " + Format::UInt(i) + " is past the " + Format::UInt(vertices.size()) +
                 " vertices; the item is refused");
      return false;
    }
  // Nothing to draw is not an error: the answer is true, yet no item is added.
  if (vertices.empty() || indices.empty()) return true;
  DrawItem item = settings;
  item.hasModel = false;
  item.firstVertex = static_cast<uint32_t>(mVertices.size());
  item.vertexCount = static_cast<uint32_t>(vertices.size());
  // The indices are stored as given, counted from the item's own first vertex; DrawBatcher shifts
  // them when it merges.
  item.firstIndex = static_cast<uint32_t>(mIndices.size());
  item.indexCount = static_cast<uint32_t>(indices.size());
  mVertices.insert(mVertices.end(), vertices.begin(), vertices.end());
  mIndices.insert(mIndices.end(), indices.begin(), indices.end());
  mItems.push_back(item);
  return true;
}

bool DrawList::AddWithMatrix(const DrawItem& settings, std::span<const Vertex> vertices,
                             std::span<const uint32_t> indices, const glm::mat4& model) {
  const size_t before = mItems.size();
  if (!Add(settings, vertices, indices)) return false;
  // Add also answers true for empty input; without this test the matrix would land on the item
  // added before.
  if (mItems.size() > before) {
    mItems.back().hasModel = true;
    mItems.back().model = model;
  }
  return true;
}

void DrawList::Clear() {
  mItems.clear();
  mVertices.clear();
  mIndices.clear();
}

std::vector<size_t> DrawList::SortedOrder() const {
  std::vector<size_t> order(mItems.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) { return Before(mItems[a], mItems[b]); });
  return order;
}

}  // namespace Engine
