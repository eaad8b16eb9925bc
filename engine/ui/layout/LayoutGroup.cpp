/*
 * Gathers the children a layout group places, keeps the totals it reports as a layout element, and
 * turns a position on one axis into a child's anchors, size and anchored position. The horizontal
 * calculation refills the child list, so it must run before rectChildren() is read in a pass. The
 * protected helpers let derived groups store totals, find where content starts and place each
 * child. The codec that reads and writes padding is here as well.
 */
#include "engine/ui/layout/LayoutGroup.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/MathFields.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/layout/LayoutRebuilder.h"

namespace Engine {

void FieldCodec<RectOffset>::Read(const nlohmann::json& j, RectOffset& v, FieldContext& ctx) {
  static constexpr std::pair<const char*, int RectOffset::*> kParts[] = {
      {"left", &RectOffset::left}, {"right", &RectOffset::right}, {"top", &RectOffset::top}, {"bottom", &RectOffset::bottom}};
  // Parts are read into a local, so a throw on a bad part leaves v as it was, and parts an object
  // does not name stay 0.
  RectOffset out;
  if (j.is_array()) {
    if (j.size() != 4) throw nlohmann::json::type_error::create(302, "expected [left, right, top, bottom]", &j);
    for (size_t i = 0; i < 4; ++i) FieldCodec<int>::Read(j[i], out.*(kParts[i].second), ctx);
  } else if (j.is_object()) {
    for (auto& [key, value] : j.items()) {
      auto part = std::find_if(std::begin(kParts), std::end(kParts), [&](auto& p) { return key == p.first; });
      if (part == std::end(kParts)) throw nlohmann::json::type_error::create(302, "unknown padding part \"" + key + "\"", &j);
      FieldCodec<int>::Read(value, out.*(part->second), ctx);
    }
  } else {
    throw nlohmann::json::type_error::create(302, "expected a padding object or [left, right, top, bottom]", &j);
  }
  v = out;
}

nlohmann::json FieldCodec<RectOffset>::Write(const RectOffset& v) {
  return {{"left", v.left}, {"right", v.right}, {"top", v.top}, {"bottom", v.bottom}};
}

const TypeInfo& LayoutGroup::StaticType() {
  static const TypeInfo& t = TypeBuilder<LayoutGroup>("LayoutGroup", "Engine.UI.LayoutGroup").AllHooks().Done();
  return t;
}

void LayoutGroup::CalculateLayoutInputHorizontal() {
  mRectChildren.clear();
  const GameObject* go = gameObject();
  if (!go) return;
  for (GameObject* child : go->Children()) {
    if (!child->activeInHierarchy()) continue;
    RectTransform* rt = child->GetComponent<RectTransform>();
    if (!rt) continue;
    bool ignored = false;
    // One enabled ignorer that says yes is enough to leave the child out, whatever others on it
    // answer.
    for (const auto& c : child->Components())
      if (auto* ignorer = dynamic_cast<const ILayoutIgnorer*>(c.get()); ignorer && c->isActiveAndEnabled())
        ignored = ignored || ignorer->ignoreLayout();
    if (!ignored) mRectChildren.emplace_back(rt);
  }
}

std::vector<RectTransform*> LayoutGroup::rectChildren() const {
  std::vector<RectTransform*> out;
  // References that no longer resolve are skipped, so the result can be shorter than the stored
  // list.
  for (const auto& r : mRectChildren)
    if (RectTransform* rt = r.Get()) out.push_back(rt);
  return out;
}

void LayoutGroup::SetDirty() {
  if (RectTransform* rt = rectTransform()) LayoutRebuilder::MarkLayoutForRebuild(rt);
}

float LayoutGroup::OwnSize(int axis) const {
  const RectTransform* rt = rectTransform();
  return rt ? rt->rect().size()[axis] : 0.0f;
}

float LayoutGroup::GetAlignmentOnAxis(int axis) const {
  const int anchor = static_cast<int>(childAlignment);
  // Reads the anchor as row * 3 + column: 5 gives column 2, so 1 on x, and row 1 by integer
  // division, so 0.5 on y.
  return axis == 0 ? (anchor % 3) * 0.5f : (anchor / 3) * 0.5f;
}

float LayoutGroup::GetStartOffset(int axis, float requiredSpaceWithoutPadding) const {
  const float required = requiredSpaceWithoutPadding + (axis == 0 ? padding.horizontal() : padding.vertical());
  const float surplus = OwnSize(axis) - required;
  // For width 200, padding 10 on both sides and content 100, the surplus is 80, and centring
  // starts at 10 + 40 = 50. Content too large makes the surplus negative, so centred content
  // overhangs both ends.
  return (axis == 0 ? padding.left : padding.top) + surplus * GetAlignmentOnAxis(axis);
}

void LayoutGroup::SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis) {
  mTotalMin[axis] = totalMin;
  mTotalPreferred[axis] = totalPreferred;
  mTotalFlexible[axis] = totalFlexible;
}

void LayoutGroup::SetChildAlongAxis(RectTransform& child, int axis, float pos) {
  SetChildAlongAxis(child, axis, pos, child.sizeDelta[axis]);
}

void LayoutGroup::SetChildAlongAxis(RectTransform& child, int axis, float pos, float size) {
  // Read before the anchors change, since they can alter the size as much as sizeDelta does.
  const Vector2 oldSize = child.rect().size();
  child.anchorMin = {0, 1};
  child.anchorMax = {0, 1};
  child.sizeDelta[axis] = size;
  // Anchored y grows upwards while pos runs down, hence the minus signs: pos 10, size 40 and
  // pivot.y 0.5 give -10 - 20 = -30.
  child.anchoredPosition[axis] = axis == 0 ? pos + size * child.pivot.x : -pos - size * (1 - child.pivot.y);
  if (child.rect().size() != oldSize) LayoutRebuilder::NoteSizeChanged(child);
}

}  // namespace Engine
