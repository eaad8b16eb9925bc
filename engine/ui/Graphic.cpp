#include "engine/ui/Graphic.h"

#include "engine/core/MathFields.h"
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

void Graphic::CrossFadeColor(const Color& target, float, bool, bool useAlpha) {
  const Color next{target.r, target.g, target.b, useAlpha ? target.a : mCrossFadeColor.a};
  if (next == mCrossFadeColor) return;
  mCrossFadeColor = next;
  SetVerticesDirty();
}

void Graphic::CrossFadeAlpha(float alpha, float, bool) {
  if (alpha == mCrossFadeAlpha) return;
  mCrossFadeAlpha = alpha;
  SetVerticesDirty();
}

bool Graphic::Raycast(Vector2, const Camera*) const { return true; }

void Graphic::OnEnable() {
  GraphicRegistry::MarkChanged();
  SetAllDirty();
}

void Graphic::OnDisable() {
  GraphicRegistry::MarkChanged();
  SetLayoutDirty();
}

void Graphic::OnTransformParentChanged() { SetAllDirty(); }

}  // namespace Engine
