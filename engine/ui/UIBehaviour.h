#pragma once
#include "engine/routine/MonoBehaviour.h"

namespace Engine {

class RectTransform;

// Base of the UI components: a script component that sits on a RectTransform.
class UIBehaviour : public MonoBehaviour {
  ARBO_TYPE(UIBehaviour, MonoBehaviour)
 public:
  // Enabled on an active object.
  bool IsActive() const { return isActiveAndEnabled(); }
  RectTransform* rectTransform() const;
};

}  // namespace Engine
