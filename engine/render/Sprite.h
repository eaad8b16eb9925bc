#pragma once
#include <memory>

#include "engine/assets/Texture2D.h"
#include "engine/core/Asset.h"
#include "engine/core/Math.h"
#include "engine/core/Rect.h"
#include "engine/render/Bounds.h"

namespace Engine {

// A part of a texture drawn as a picture: its rect in the texture's pixels (from
// the bottom-left; empty: the whole texture), the pivot (0..1 of the rect) it is
// placed by, how many pixels make a world unit, and a border (left, bottom, right,
// top, in pixels) that 9-slicing keeps unscaled. As an asset file: {"type":
// "Sprite", "fields": {"texture": {"asset": ...}, "rect": [x, y, w, h], "pivot":
// [0.5, 0.5], "pixelsPerUnit": 100, "border": [l, b, r, t]}}.
class Sprite final : public ScriptableObject {
  ARBO_TYPE(Sprite, ScriptableObject)
 public:
  std::shared_ptr<Texture2D> texture;
  Rect rect;
  Vector2 pivot{0.5f, 0.5f};
  float pixelsPerUnit = 100;
  Vector4 border{0, 0, 0, 0};
  static constexpr auto SerialisedFields() {
    return std::tuple{FieldDef{"texture", &Sprite::texture}, FieldDef{"rect", &Sprite::rect},
                      FieldDef{"pivot", &Sprite::pivot}, FieldDef{"pixelsPerUnit", &Sprite::pixelsPerUnit},
                      FieldDef{"border", &Sprite::border}};
  }

  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, const Rect& rect,
                                        const Vector2& pivot = {0.5f, 0.5f}, float pixelsPerUnit = 100,
                                        const Vector4& border = {0, 0, 0, 0});

  // rect, or the whole texture when rect is empty.
  Rect textureRect() const;
  // The rect's size in world units.
  Vector2 size() const;
  // Around the pivot, in the sprite's own space.
  Bounds bounds() const;
  // pixelsPerUnit, or 100 where it is not above 0.
  float unitPixels() const { return pixelsPerUnit > 0 ? pixelsPerUnit : 100.0f; }
};

}  // namespace Engine
