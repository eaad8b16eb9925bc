#pragma once
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/EnumNames.h"
#include "engine/core/Object.h"
#include "engine/render/Camera.h"

namespace Engine {

class RectTransform;

enum class RenderMode : int32_t { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };
constexpr auto EnumNamesOf(RenderMode) {
  using enum RenderMode;
  return EnumTable<RenderMode>(
      {{ScreenSpaceOverlay, "ScreenSpaceOverlay"}, {ScreenSpaceCamera, "ScreenSpaceCamera"}, {WorldSpace, "WorldSpace"}});
}

// The area UI is laid out, drawn and hit in. A root canvas (no enabled canvas
// above it) in a screen mode covers the screen: its rectangle is the screen's
// size over scaleFactor, and it sits at the screen (overlay: world units are
// pixels) or planeDistance in front of worldCamera (screen-space camera; without
// a camera it acts as an overlay). A world-space canvas is placed like any object
// and seen through worldCamera (or the main camera). A nested canvas sorts with
// its parent unless overrideSorting gives it its own sortingOrder.
class Canvas final : public Component {
  ARBO_TYPE(Canvas, Component)
 public:
  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  Ref<Camera> worldCamera;
  float planeDistance = 100;
  int sortingOrder = 0;
  bool overrideSorting = false;
  bool pixelPerfect = false;
  float referencePixelsPerUnit = 100;
  static constexpr auto SerialisedFields() {
    using C = Canvas;
    return std::tuple{FieldDef{"renderMode", &C::renderMode},   FieldDef{"worldCamera", &C::worldCamera},
                      FieldDef{"planeDistance", &C::planeDistance}, FieldDef{"sortingOrder", &C::sortingOrder},
                      FieldDef{"overrideSorting", &C::overrideSorting}, FieldDef{"pixelPerfect", &C::pixelPerfect},
                      FieldDef{"referencePixelsPerUnit", &C::referencePixelsPerUnit}};
  }

  // Set by a CanvasScaler on a root canvas; 1 otherwise.
  float scaleFactor() const { return mScaleFactor; }
  void SetScaleFactor(float factor);

  bool isRootCanvas() const;
  Canvas* rootCanvas() const;    // itself for a root canvas; none when not enabled
  Canvas* parentCanvas() const;  // the nearest enabled canvas above
  // Place in the draw order of all enabled canvases (0 first, drawn under the rest).
  int renderOrder() const;
  // The mode that decides how it is placed and seen: the root canvas's.
  RenderMode effectiveRenderMode() const;
  // The camera its points go through; none for an overlay.
  Camera* eventCamera() const;

  // A root canvas in a screen mode takes the screen's size and place; answers
  // whether its size or scale changed.
  bool UpdateRootRect();

  // Scalers, canvas sizes and dirty layouts now, then every rectangle's place.
  static void ForceUpdateCanvases();

  void OnEnable() override;
  void OnDisable() override;

 private:
  float mScaleFactor = 1;
};

}  // namespace Engine
