#pragma once
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/EnumNames.h"
#include "engine/core/Math.h"
#include "engine/core/Rect.h"
#include "engine/render/Ray.h"
#include "engine/render/RenderTexture.h"

namespace Engine {

class LiveComponents;

// What a camera clears before it draws; the numbers are what templates write.
// There is no sky: Skybox clears to the background colour as SolidColor does.
enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };
constexpr auto EnumNamesOf(CameraClearFlags) {
  using enum CameraClearFlags;
  return EnumTable<CameraClearFlags>({{Skybox, "Skybox"}, {SolidColor, "SolidColor"}, {Depth, "Depth"}, {Nothing, "Nothing"}});
}

// A view of the scene. It looks along its transform's +Z with +Y up and +X to
// the right on screen (left-handed). Screen points are pixels from the
// bottom-left corner of the target (the screen, or targetTexture), z the
// distance along the view direction; viewport points are 0..1 over the camera's
// own rect of it.
class Camera final : public Component {
  ARBO_TYPE(Camera, Component)
 public:
  Camera();
  ~Camera() override;
  bool orthographic = false;
  float orthographicSize = 5;  // half the view height in world units
  float fieldOfView = 60;      // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  CameraClearFlags clearFlags = CameraClearFlags::Skybox;
  Color backgroundColor{0.192157f, 0.301961f, 0.474510f, 0.0f};
  float depth = 0;           // cameras draw from the lowest depth up
  int cullingMask = -1;      // bit n: objects on layer n are drawn
  Rect rect{0, 0, 1, 1};     // the part of the target drawn, in 0..1
  std::shared_ptr<RenderTexture> targetTexture;  // none: the screen
  static constexpr auto SerialisedFields() {
    return std::tuple{FieldDef{"orthographic", &Camera::orthographic},
                      FieldDef{"orthographicSize", &Camera::orthographicSize},
                      FieldDef{"fieldOfView", &Camera::fieldOfView}, FieldDef{"nearClipPlane", &Camera::nearClipPlane},
                      FieldDef{"farClipPlane", &Camera::farClipPlane}, FieldDef{"clearFlags", &Camera::clearFlags},
                      FieldDef{"backgroundColor", &Camera::backgroundColor}, FieldDef{"depth", &Camera::depth},
                      FieldDef{"cullingMask", &Camera::cullingMask}, FieldDef{"rect", &Camera::rect},
                      FieldDef{"targetTexture", &Camera::targetTexture}};
  }

  // The first enabled camera of an active object tagged "MainCamera", or none.
  static Camera* main();
  // Every enabled camera on an active object, in find order.
  static std::vector<Camera*> allCameras();
  static LiveComponents& live();

  // The target's size in pixels (the screen's, or targetTexture's).
  int targetWidth() const;
  int targetHeight() const;
  // rect in the target's pixels (clamped to the target).
  Rect pixelRect() const;
  int pixelWidth() const;
  int pixelHeight() const;
  // pixelWidth / pixelHeight.
  float aspect() const;

  // World to camera space: the inverse of the camera's position and rotation
  // (its scale is ignored), so +z in front of the camera.
  glm::mat4 worldToCameraMatrix() const;
  // Camera space to clip space: x, y, z in -1..1 after the divide by w (near to far).
  glm::mat4 projectionMatrix() const;

  Vector3 WorldToScreenPoint(const Vector3& world) const;
  // The point at screen (x, y) that lies screen.z in front of the camera.
  Vector3 ScreenToWorldPoint(const Vector3& screen) const;
  Vector3 WorldToViewportPoint(const Vector3& world) const;
  Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
  Vector3 ScreenToViewportPoint(const Vector3& screen) const;
  Vector3 ViewportToScreenPoint(const Vector3& viewport) const;
  // From the near plane through the point, away from the camera.
  Ray ScreenPointToRay(const Vector3& screen) const;
  Ray ViewportPointToRay(const Vector3& viewport) const;

  // Draws this camera now, into its target (the device opens if it has not).
  void Render();
};

}  // namespace Engine
