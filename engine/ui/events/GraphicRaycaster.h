#pragma once
#include "engine/ui/events/BaseRaycaster.h"

namespace Engine {

class Canvas;

// Hits the graphics of its canvas (and of the nested canvases without a caster
// of their own): those marked raycastTarget whose rectangle, less padding, holds
// the point, inside every mask above them and under no canvas group that stops
// rays; turned away from the viewer they are skipped unless
// ignoreReversedGraphics is off. Points go through the canvas's camera.
class GraphicRaycaster final : public BaseRaycaster {
  ARBO_TYPE(GraphicRaycaster, BaseRaycaster)
 public:
  bool ignoreReversedGraphics = true;
  static constexpr auto SerialisedFields() {
    return std::tuple{FieldDef{"ignoreReversedGraphics", &GraphicRaycaster::ignoreReversedGraphics}};
  }

  Canvas* canvas() const;
  void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) override;
  const Camera* eventCamera() const override;

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace Engine
