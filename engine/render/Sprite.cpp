/*
 * Builds sprites and works out their geometry in steps: textureRect settles the pixels, size
 * divides them by the pixels per unit, and bounds places the result around the pivot. Setting up
 * the type also registers the conversion that lets a texture serve as a sprite.
 */
#include "engine/render/Sprite.h"

#include "engine/assets/AssetReference.h"
#include "engine/core/MathFields.h"

namespace Engine {

const TypeInfo& Sprite::StaticType() {
  static const TypeInfo& t = [&]() -> const TypeInfo& {
    const TypeInfo& type = TypeBuilder<Sprite>("Sprite").Done();
    // A picture file where a template asks for a sprite stands for all of itself.
    AssetReference::AddConversion(type, Texture2D::StaticType(), [](const std::shared_ptr<Object>& picture) {
      // The empty rect is resolved by textureRect at each call, not fixed here.
      return Create(std::dynamic_pointer_cast<Texture2D>(picture), Rect{});
    });
    return type;
  }();
  return t;
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, const Rect& rect, const Vector2& pivot,
                                       float pixelsPerUnit, const Vector4& border) {
  auto sprite = std::make_shared<Sprite>();
  // Must come before the move below, which empties texture.
  if (texture) sprite->SetName(texture->GetName());
  sprite->texture = std::move(texture);
  sprite->rect = rect;
  sprite->pivot = pivot;
  sprite->pixelsPerUnit = pixelsPerUnit;
  sprite->border = border;
  return sprite;
}

Rect Sprite::textureRect() const {
  if (rect.width > 0 && rect.height > 0) return rect;
  return texture ? Rect{0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())} : Rect{};
}

Vector2 Sprite::size() const {
  const Rect r = textureRect();
  return {r.width / unitPixels(), r.height / unitPixels()};
}

Bounds Sprite::bounds() const {
  const Vector2 s = size();
  // A 200x100 rect at 100 pixels per unit with pivot (0.5, 0) spans (-1, 0) to (1, 1).
  const Vector3 lo(-pivot.x * s.x, -pivot.y * s.y, 0);
  return Bounds::FromMinMax(lo, lo + Vector3(s.x, s.y, 0));
}

}  // namespace Engine
