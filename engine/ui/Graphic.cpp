/*
 * Keeps what a graphic shows: its colour, material, cross-fades and built mesh. Setters that
 * change something raise dirty flags, and Rebuild fills the mesh through UpdateGeometry and
 * OnPopulateMesh, then lowers them. Layout has no flag here, as it is queued with the
 * LayoutRebuilder. Canvas and depth are looked up in the GraphicRegistry, so enabling and
 * disabling mark that as changed.
 */
#include "engine/ui/Graphic.h"

#include <algorithm>

#include "engine/core/MathFields.h"
#include "engine/core/Time.h"
#include "engine/render/Material.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRegistry.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/layout/LayoutRebuilder.h"

namespace Engine {

const TypeInfo& Graphic::StaticType() {
  static const TypeInfo& t = TypeBuilder<Graphic>("Graphic", "Engine.UI.Graphic").AllHooks().Done();
  return t;
}

Canvas* Graphic::canvas() const {
  const auto* entry = GraphicRegistry::Get().EntryOf(this);
  return entry ? entry->canvas : nullptr;
}

int Graphic::depth() const {
  const auto* entry = GraphicRegistry::Get().EntryOf(this);
  return entry ? entry->depth : -1;
}

void Graphic::SetColor(const Color& value) {
  if (color == value) return;
  color = value;
  SetVerticesDirty();
}

void Graphic::SetAllDirty() {
  SetLayoutDirty();
  SetVerticesDirty();
  SetMaterialDirty();
}

void Graphic::SetLayoutDirty() {
  if (RectTransform* rt = rectTransform()) LayoutRebuilder::MarkLayoutForRebuild(rt);
}

void Graphic::SetVerticesDirty() { mVerticesDirty = true; }

void Graphic::SetMaterialDirty() { mMaterialDirty = true; }

void Graphic::ClearDirty() {
  mVerticesDirty = false;
  mMaterialDirty = false;
}

namespace {

float Now(bool unscaled) { return unscaled ? Time::unscaledTime() : Time::time(); }

}  // namespace

float Graphic::Fade::Progress() const {
  // A zero duration counts as finished, which avoids the division and lets a graphic that never
  // faded draw its target.
  if (duration <= 0) return 1;
  return std::clamp((Now(unscaled) - start) / duration, 0.0f, 1.0f);
}

void Graphic::CrossFadeColor(const Color& target, float duration, bool ignoreTimeScale, bool useAlpha) {
  const Color next{target.r, target.g, target.b, useAlpha ? target.a : mCrossFadeColor.a};
  // The test is against the target, not the drawn colour, so asking again for the same target
  // leaves a running fade alone.
  if (next == mCrossFadeColor) return;
  mFadeFromColor = DrawnCrossFadeColor();
  mColorFade = {Now(ignoreTimeScale), duration, ignoreTimeScale};
  mCrossFadeColor = next;
  SetVerticesDirty();
}

void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale) {
  if (alpha == mCrossFadeAlpha) return;
  // Read before the fade and target are overwritten, so an interrupted fade goes on from where it
  // stands: 0.5 s into a 2 s fade from 1 to 0, progress is 0.25 and the new one starts at 0.75.
  mFadeFromAlpha = DrawnCrossFadeAlpha();
  mAlphaFade = {Now(ignoreTimeScale), duration, ignoreTimeScale};
  mCrossFadeAlpha = alpha;
  SetVerticesDirty();
}

Color Graphic::DrawnCrossFadeColor() const {
  const float t = mColorFade.Progress();
  if (t >= 1) return mCrossFadeColor;
  const Color& a = mFadeFromColor;
  const Color& b = mCrossFadeColor;
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

float Graphic::DrawnCrossFadeAlpha() const {
  const float t = mAlphaFade.Progress();
  return t >= 1 ? mCrossFadeAlpha : mFadeFromAlpha + (mCrossFadeAlpha - mFadeFromAlpha) * t;
}

bool Graphic::CrossFading() const { return mColorFade.Progress() < 1 || mAlphaFade.Progress() < 1; }

void Graphic::SetMaterial(std::shared_ptr<Material> value) {
  if (material == value) return;
  material = std::move(value);
  SetMaterialDirty();
}

Rect Graphic::GetPixelAdjustedRect() const {
  const RectTransform* rt = rectTransform();
  return rt ? rt->rect() : Rect{};
}

void Graphic::OnPopulateMesh(VertexHelper& vh) {
  const Rect r = GetPixelAdjustedRect();
  // Only color goes into the vertices; the cross-fade is left out, so the mesh itself does not
  // depend on it.
  vh.AddQuad({r.xMin(), r.yMin()}, {r.xMax(), r.yMax()}, {0, 0}, {1, 1}, Color32::Of(color));
}

void Graphic::UpdateGeometry(GraphicMesh& out) {
  VertexHelper vh;
  OnPopulateMesh(vh);
  vh.FillMesh(out, mainTexture());
}

void Graphic::Rebuild() {
  UpdateGeometry(mMesh);
  mBuiltRect = GetPixelAdjustedRect();
  mBuilt = true;
  // Ordinary colours have no negative parts, so this matches no real tint and the drawer places
  // the new mesh afresh even when matrix and tint have not changed.
  mCanvasTint = {-1, -1, -1, -1};
  ClearDirty();
}

bool Graphic::Raycast(Vector2, const Camera*) const { return true; }

void Graphic::OnEnable() {
  GraphicRegistry::MarkChanged();
  SetAllDirty();
}

void Graphic::OnDisable() {
  GraphicRegistry::MarkChanged();
  // The layout above must still account for the graphic's absence; mesh and material can wait, as
  // OnEnable marks everything dirty.
  SetLayoutDirty();
}

void Graphic::OnTransformParentChanged() { SetAllDirty(); }

}  // namespace Engine
