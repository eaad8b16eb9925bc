#pragma once
#include <glm/glm.hpp>

#include "engine/core/Math.h"
#include "engine/render/RenderTypes.h"

namespace Engine {

class Camera;

// What a pass draws for: renderers and submitters build their items from it.
struct CameraView {
  const Camera* camera = nullptr;  // none for the overlay
  glm::mat4 view{1};               // world to camera space (+z ahead)
  glm::mat4 projection{1};
  glm::mat4 viewProjection{1};     // what items' vertices are multiplied by
  Vector3 position{0, 0, 0};
  Vector3 forward{0, 0, 1};
  int cullingMask = -1;
  PixelRect viewport;              // in the target's pixels
  int targetWidth = 0, targetHeight = 0;
  bool overlay = false;            // screen pixels from the bottom-left, no depth

  // Distance of a world point along the view (what sort keys hold).
  float DistanceOf(const Vector3& world) const { return (view * glm::vec4(world, 1)).z; }
};

}  // namespace Engine
