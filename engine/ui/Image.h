#pragma once
#include <cstdint>
#include <memory>

#include "engine/core/EnumNames.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/layout/LayoutInterfaces.h"

namespace Engine {

// A sprite drawn in a rectangle: stretched (Simple, optionally keeping the
// sprite's aspect), 9-sliced by its border (Sliced), repeated at its size
// (Tiled, the border kept at the edges) or partly shown (Filled, by fillMethod
// from fillOrigin up to fillAmount). Without a sprite it is a white rectangle
// in its colour. Its preferred size is the sprite's (its border for Sliced and
// Tiled), in canvas units: sprite pixels over pixelsPerUnit.
class Image : public Graphic, public ILayoutElement {
  ARBO_TYPE(Image, Graphic)
 public:
  enum class Type : int32_t { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
  enum class FillMethod : int32_t { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };
  // fillOrigin per method. Horizontal: Left 0, Right 1. Vertical: Bottom 0, Top 1.
  // Radial90: the corner, BottomLeft 0, TopLeft 1, TopRight 2, BottomRight 3.
  // Radial180 and Radial360: the edge, Bottom 0, Left 1, Top 2, Right 3.

  std::shared_ptr<Sprite> sprite;
  Type type = Type::Simple;
  bool preserveAspect = false;
  bool fillCenter = true;
  FillMethod fillMethod = FillMethod::Radial360;
  float fillAmount = 1;
  bool fillClockwise = true;
  int fillOrigin = 0;
  float pixelsPerUnitMultiplier = 1;
  // Hits need at least this alpha in the sprite's pixel under the point; 0 takes
  // every hit inside the rectangle.
  float alphaHitTestMinimumThreshold = 0;
  static constexpr auto SerialisedFields() {
    using I = Image;
    return std::tuple{FieldDef{"sprite", &I::sprite},
                      FieldDef{"type", &I::type},
                      FieldDef{"preserveAspect", &I::preserveAspect},
                      FieldDef{"fillCenter", &I::fillCenter},
                      FieldDef{"fillMethod", &I::fillMethod},
                      FieldDef{"fillAmount", &I::fillAmount},
                      FieldDef{"fillClockwise", &I::fillClockwise},
                      FieldDef{"fillOrigin", &I::fillOrigin},
                      FieldDef{"pixelsPerUnitMultiplier", &I::pixelsPerUnitMultiplier},
                      FieldDef{"alphaHitTestMinimumThreshold", &I::alphaHitTestMinimumThreshold}};
  }

  // What a sprite-swap transition shows instead of sprite; none: sprite.
  const std::shared_ptr<Sprite>& overrideSprite() const { return mOverrideSprite ? mOverrideSprite : sprite; }
  void SetOverrideSprite(std::shared_ptr<Sprite> value);
  void SetSprite(std::shared_ptr<Sprite> value);
  bool hasBorder() const;
  // Sprite pixels per canvas unit: the sprite's pixels per unit over the canvas's
  // reference pixels per unit.
  float pixelsPerUnit() const;
  float multipliedPixelsPerUnit() const { return pixelsPerUnit() * pixelsPerUnitMultiplier; }

  std::shared_ptr<Texture> mainTexture() const override;
  // The sprite's size in canvas units, the anchors closed onto anchorMin.
  void SetNativeSize() override;
  bool Raycast(Vector2 screenPoint, const Camera* eventCamera) const override;

  void CalculateLayoutInputHorizontal() override {}
  void CalculateLayoutInputVertical() override {}
  float minWidth() const override { return 0; }
  float preferredWidth() const override;
  float flexibleWidth() const override { return -1; }
  float minHeight() const override { return 0; }
  float preferredHeight() const override;
  float flexibleHeight() const override { return -1; }
  int layoutPriority() const override { return 0; }

 protected:
  void OnPopulateMesh(VertexHelper& vh) override;

 private:
  // The rectangle drawn in (Simple and Filled narrow it to the sprite's aspect when asked).
  Rect DrawingRect(bool keepAspect) const;
  void AddGrid(VertexHelper& vh, bool tiled) const;
  void AddFilled(VertexHelper& vh) const;
  std::shared_ptr<Sprite> mOverrideSprite;
};

constexpr auto EnumNamesOf(Image::Type) {
  using enum Image::Type;
  return EnumTable<Image::Type>({{Simple, "Simple"}, {Sliced, "Sliced"}, {Tiled, "Tiled"}, {Filled, "Filled"}});
}
constexpr auto EnumNamesOf(Image::FillMethod) {
  using enum Image::FillMethod;
  return EnumTable<Image::FillMethod>({{Horizontal, "Horizontal"}, {Vertical, "Vertical"}, {Radial90, "Radial90"},
                                       {Radial180, "Radial180"}, {Radial360, "Radial360"}});
}

}  // namespace Engine
