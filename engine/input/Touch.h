#pragma once
#include "engine/core/Math.h"

namespace Engine {

enum class TouchPhase : int { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

// One finger on the screen as the current frame sees it; positions in pixels
// from the screen's bottom-left corner.
struct Touch {
  int fingerId = 0;
  Vector2 position{0, 0};
  Vector2 deltaPosition{0, 0};  // moved since the previous frame
  TouchPhase phase = TouchPhase::Began;
};

}  // namespace Engine
