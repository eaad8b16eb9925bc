#pragma once
#include <vector>

#include "engine/ui/UIBehaviour.h"
#include "engine/ui/events/RaycastResult.h"

namespace Engine {

class Camera;
class PointerEventData;

// A source of pointer hits. Enabled casters register themselves; the event system
// asks every one for each pointer and sorts what they answer.
class BaseRaycaster : public UIBehaviour {
  ARBO_TYPE(BaseRaycaster, UIBehaviour)
 public:
  // Appends this caster's hits for the pointer, front first among themselves.
  virtual void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) = 0;
  // The camera its screen points go through; none for a screen overlay.
  virtual const Camera* eventCamera() const = 0;

  // The enabled casters, in the order they were enabled.
  static std::vector<BaseRaycaster*> All();

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace Engine
