/*
 * Works out a root canvas's scale factor from the screen's size and writes it to the canvas.
 * OnEnable only enrols the scaler with the CanvasUpdateRegistry, whose update then calls Handle,
 * so changed fields take effect at the next update without a dirty flag. OnDisable withdraws it
 * and resets the factor.
 */
#include "engine/ui/CanvasScaler.h"

#include <algorithm>
#include <cmath>

#include "engine/core/MathFields.h"
#include "engine/core/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasUpdateRegistry.h"

namespace Engine {

const TypeInfo& CanvasScaler::StaticType() {
  static const TypeInfo& t = TypeBuilder<CanvasScaler>("CanvasScaler", "Engine.UI.CanvasScaler").Done();
  return t;
}

float CanvasScaler::ScaleFactorFor(Vector2 screen) const {
  if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor;
  // A zero side would divide by zero below, so the factor falls back to 1.
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
  const float byWidth = screen.x / referenceResolution.x;
  const float byHeight = screen.y / referenceResolution.y;
  switch (screenMatchMode) {
    case ScreenMatchMode::MatchWidthOrHeight: {
      // In log space, so a screen twice as wide and half as high lands on 1 at 0.5.
      const float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
      // A 1600x300 screen against 800x600 gives ratios 2 and 0.5, logs 1 and -1; at 0.5 they
      // cancel to a factor of 1, where a plain average would give 1.25.
      return std::exp2(std::log2(byWidth) * (1 - match) + std::log2(byHeight) * match);
    }
    case ScreenMatchMode::Expand:
      return std::min(byWidth, byHeight);
    case ScreenMatchMode::Shrink:
      return std::max(byWidth, byHeight);
  }
  return 1;
}

void CanvasScaler::Handle() {
  Canvas* canvas = GetComponent<Canvas>();
  if (!canvas || !canvas->isRootCanvas() || canvas->renderMode == RenderMode::WorldSpace) return;
  canvas->SetScaleFactor(ScaleFactorFor({static_cast<float>(Screen::width()), static_cast<float>(Screen::height())}));
  canvas->referencePixelsPerUnit = referencePixelsPerUnit;
}

void CanvasScaler::OnEnable() {
  CanvasUpdateRegistry::Get().AddScaler(this);
}

void CanvasScaler::OnDisable() {
  CanvasUpdateRegistry::Get().RemoveScaler(this);
  // Without a scaler the canvas keeps a pixel per unit.
  if (Canvas* canvas = GetComponent<Canvas>()) canvas->SetScaleFactor(1);
}

}  // namespace Engine
