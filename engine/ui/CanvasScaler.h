#pragma once
#include "engine/core/Math.h"
#include "engine/ui/UIBehaviour.h"

namespace Engine {

class Canvas;

// Sets its root canvas's scale factor from the screen's size (Engine::Screen),
// and so the canvas's size: a constant pixel size (scaleFactor as given), or
// scaled with the screen against referenceResolution, matching the width (0),
// the height (1) or a blend of the two in log space; Expand and Shrink take the
// smaller or the larger of the two ratios. On a nested canvas it does nothing.
class CanvasScaler final : public UIBehaviour {
  ARBO_TYPE(CanvasScaler, UIBehaviour)
 public:
  enum class ScaleMode : int32_t { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };
  enum class ScreenMatchMode : int32_t { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };

  ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
  float scaleFactor = 1;
  float referencePixelsPerUnit = 100;
  Vector2 referenceResolution{800, 600};
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  float matchWidthOrHeight = 0;
  static constexpr auto SerialisedFields() {
    using S = CanvasScaler;
    return std::tuple{FieldDef{"uiScaleMode", &S::uiScaleMode},
                      FieldDef{"scaleFactor", &S::scaleFactor},
                      FieldDef{"referencePixelsPerUnit", &S::referencePixelsPerUnit},
                      FieldDef{"referenceResolution", &S::referenceResolution},
                      FieldDef{"screenMatchMode", &S::screenMatchMode},
                      FieldDef{"matchWidthOrHeight", &S::matchWidthOrHeight}};
  }

  // The factor for a screen of this size.
  float ScaleFactorFor(Vector2 screenSize) const;
  // Sets the canvas's factor now (the canvas update calls it each pass).
  void Handle();

  void OnEnable() override;
  void OnDisable() override;
};

constexpr auto EnumNamesOf(CanvasScaler::ScaleMode) {
  using enum CanvasScaler::ScaleMode;
  return EnumTable<CanvasScaler::ScaleMode>({{ConstantPixelSize, "ConstantPixelSize"}, {ScaleWithScreenSize, "ScaleWithScreenSize"}});
}
constexpr auto EnumNamesOf(CanvasScaler::ScreenMatchMode) {
  using enum CanvasScaler::ScreenMatchMode;
  return EnumTable<CanvasScaler::ScreenMatchMode>(
      {{MatchWidthOrHeight, "MatchWidthOrHeight"}, {Expand, "Expand"}, {Shrink, "Shrink"}});
}

}  // namespace Engine
