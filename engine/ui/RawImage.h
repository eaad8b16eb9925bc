#pragma once
#include <memory>

#include "engine/assets/Texture.h"
#include "engine/core/Rect.h"
#include "engine/ui/Graphic.h"

namespace Engine {

// A texture drawn over the rectangle, the part of it uvRect names (fractions of
// the texture from its bottom-left; (0, 0, 1, 1) is all of it). Without a texture
// it is a white rectangle in its colour.
class RawImage : public Graphic {
  ARBO_TYPE(RawImage, Graphic)
 public:
  std::shared_ptr<Texture> texture;
  Rect uvRect{0, 0, 1, 1};
  static constexpr auto SerialisedFields() {
    return std::tuple{FieldDef{"texture", &RawImage::texture}, FieldDef{"uvRect", &RawImage::uvRect}};
  }

  void SetTexture(std::shared_ptr<Texture> value);
  void SetUvRect(const Rect& value);
  std::shared_ptr<Texture> mainTexture() const override { return texture; }
  // The texture's pixels that uvRect covers, the anchors closed onto anchorMin.
  void SetNativeSize() override;

 protected:
  void OnPopulateMesh(VertexHelper& vh) override;
};

}  // namespace Engine
