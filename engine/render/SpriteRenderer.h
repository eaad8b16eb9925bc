#pragma once
#include <memory>

#include "engine/core/EnumNames.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"

namespace Engine {

// Simple draws the sprite at its own size; Sliced stretches it to size keeping
// the border unscaled (Tiled draws as Sliced).
enum class SpriteDrawMode { Simple = 0, Sliced = 1, Tiled = 2 };
constexpr auto EnumNamesOf(SpriteDrawMode) {
  using enum SpriteDrawMode;
  return EnumTable<SpriteDrawMode>({{Simple, "Simple"}, {Sliced, "Sliced"}, {Tiled, "Tiled"}});
}

// Draws a sprite on the object's plane (x, y), tinted by color, with the default
// sprite material unless it has a material of its own. The sprite's texture is
// the main texture whatever the material holds.
class SpriteRenderer final : public Renderer {
  ARBO_TYPE(SpriteRenderer, Renderer)
 public:
  std::shared_ptr<Sprite> sprite;
  Color color;
  bool flipX = false;
  bool flipY = false;
  SpriteDrawMode drawMode = SpriteDrawMode::Simple;
  Vector2 size{1, 1};  // Sliced: the drawn size in world units
  static constexpr auto SerialisedFields() {
    using S = SpriteRenderer;
    return std::tuple{FieldDef{"sprite", &S::sprite}, FieldDef{"color", &S::color}, FieldDef{"flipX", &S::flipX},
                      FieldDef{"flipY", &S::flipY}, FieldDef{"drawMode", &S::drawMode}, FieldDef{"size", &S::size}};
  }

  Bounds bounds() const override;
  void Collect(const CameraView& view, DrawList& list) override;

 private:
  // The quad corners in the object's own space, before flipping.
  Bounds LocalBounds() const;
};

}  // namespace Engine
