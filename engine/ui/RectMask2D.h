#pragma once
#include "engine/core/Math.h"
#include "engine/core/Rect.h"
#include "engine/ui/UIBehaviour.h"

namespace Engine {

class Camera;

// Clips what lies below it to its rectangle (less padding: left, bottom, right,
// top), without a stencil: the drawer cuts by the clip rect, and pointers only hit
// inside it.
class RectMask2D final : public UIBehaviour {
  ARBO_TYPE(RectMask2D, UIBehaviour)
 public:
  Vector4 padding{0, 0, 0, 0};
  static constexpr auto SerialisedFields() { return std::tuple{FieldDef{"padding", &RectMask2D::padding}}; }

  // Its rectangle, less padding, in its root canvas's space (bounds of the turned corners).
  Rect canvasRect() const;
  bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) const;

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace Engine
