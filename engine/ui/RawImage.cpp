/*
 * Draws one quad whose texture coordinates come straight from uvRect. The setters ignore equal
 * values and otherwise dirty just what depends on them.
 */
#include "engine/ui/RawImage.h"

#include "engine/core/MathFields.h"
#include "engine/ui/RectTransform.h"

namespace Engine {

const TypeInfo& RawImage::StaticType() {
  static const TypeInfo& t = TypeBuilder<RawImage>("RawImage", "Engine.UI.RawImage").Done();
  return t;
}

void RawImage::SetTexture(std::shared_ptr<Texture> value) {
  if (texture == value) return;
  texture = std::move(value);
  SetMaterialDirty();
  SetVerticesDirty();
}

void RawImage::SetUvRect(const Rect& value) {
  if (uvRect == value) return;
  uvRect = value;
  SetVerticesDirty();
}

void RawImage::SetNativeSize() {
  RectTransform* rt = rectTransform();
  if (!texture || !rt) return;
  rt->anchorMax = rt->anchorMin;
  // Uses texture pixels directly, with no units-per-pixel scaling: a texture 256 wide with a
  // uvRect width of 0.5 gives 128.
  rt->sizeDelta = {texture->width() * uvRect.width, texture->height() * uvRect.height};
  rt->ApplyLayout();
  SetAllDirty();
}

void RawImage::OnPopulateMesh(VertexHelper& vh) {
  const Rect r = GetPixelAdjustedRect();
  vh.AddQuad(r.min(), r.max(), uvRect.min(), uvRect.max(), Color32::Of(color));
}

}  // namespace Engine
