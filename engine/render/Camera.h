#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Engine {

// A view of the scene. It looks along its transform's +Z with +Y up and +X to
// the right on screen (left-handed). Screen points are pixels from the
// bottom-left corner of the screen, z the distance along the view direction.
class Camera final : public Component {
  ARBO_TYPE(Camera, Component)
 public:
  bool orthographic = false;
  float orthographicSize = 5;  // half the view height in world units
  float fieldOfView = 60;      // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  static constexpr auto SerialisedFields() {
    return std::tuple{FieldDef{"orthographic", &Camera::orthographic},
                      FieldDef{"orthographicSize", &Camera::orthographicSize},
                      FieldDef{"fieldOfView", &Camera::fieldOfView}, FieldDef{"nearClipPlane", &Camera::nearClipPlane},
                      FieldDef{"farClipPlane", &Camera::farClipPlane}};
  }

  // The first enabled camera of an active object tagged "MainCamera", or none.
  static Camera* main();

  // Screen width / height.
  float aspect() const;

  // World to camera space: the inverse of the camera's position and rotation
  // (its scale is ignored), so +z in front of the camera.
  glm::mat4 worldToCameraMatrix() const;
  // Camera space to clip space: x, y, z in -1..1 after the divide by w (near to far).
  glm::mat4 projectionMatrix() const;

  Vector3 WorldToScreenPoint(const Vector3& world) const;
  // The point at screen (x, y) that lies screen.z in front of the camera.
  Vector3 ScreenToWorldPoint(const Vector3& screen) const;
};

}  // namespace Engine
