#pragma once
#include "engine/core/Math.h"
#include "engine/ui/UIBehaviour.h"

namespace Engine {

class Camera;
class Graphic;

// Shows what lies below it only where its graphic is drawn (the drawer's stencil);
// pointers only hit below it inside its rectangle. showMaskGraphic: whether the
// graphic itself shows.
class Mask final : public UIBehaviour {
  ARBO_TYPE(Mask, UIBehaviour)
 public:
  bool showMaskGraphic = true;
  static constexpr auto SerialisedFields() { return std::tuple{FieldDef{"showMaskGraphic", &Mask::showMaskGraphic}}; }

  Graphic* graphic() const;
  // Enabled with a graphic to draw the mask with.
  bool MaskEnabled() const;
  bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) const;

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace Engine
