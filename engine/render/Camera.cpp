#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"

namespace Engine {

namespace {
// Keeps the matrices finite whatever a template or script set.
constexpr float kMinExtent = 1e-5f;
constexpr float kMinFov = 0.01f, kMaxFov = 179.0f;
// Points in the camera's own plane would divide by zero.
constexpr float kMinW = 1e-7f;

struct Planes {
  float nearPlane, farPlane;
};
Planes SanePlanes(float nearPlane, float farPlane) {
  if (std::fabs(farPlane - nearPlane) < kMinExtent) farPlane = nearPlane + kMinExtent;
  return {nearPlane, farPlane};
}
}  // namespace

const TypeInfo& Camera::StaticType() {
  static const TypeInfo& t = TypeBuilder<Camera>("Camera").Done();
  return t;
}

Camera* Camera::main() {
  if (!Runtime::Exists()) return nullptr;
  Camera* found = nullptr;
  Runtime::Get().ForEachActiveObject([&found](GameObject& go) {
    if (go.tag != "MainCamera") return true;
    for (Camera* c : go.GetComponents<Camera>())
      if (c->enabled()) {
        found = c;
        break;
      }
    return found == nullptr;
  });
  return found;
}

float Camera::aspect() const { return static_cast<float>(Screen::width()) / static_cast<float>(Screen::height()); }

glm::mat4 Camera::worldToCameraMatrix() const {
  const Transform* t = transform();
  if (!t) return glm::mat4(1);
  glm::mat4 cameraToWorld = glm::translate(glm::mat4(1), t->position()) * glm::mat4_cast(t->rotation());
  return glm::inverse(cameraToWorld);
}

glm::mat4 Camera::projectionMatrix() const {
  const Planes p = SanePlanes(nearClipPlane, farClipPlane);
  if (orthographic) {
    float h = std::max(std::fabs(orthographicSize), kMinExtent);
    float w = h * aspect();
    return glm::orthoLH_NO(-w, w, -h, h, p.nearPlane, p.farPlane);
  }
  float fov = glm::radians(std::clamp(fieldOfView, kMinFov, kMaxFov));
  return glm::perspectiveLH_NO(fov, aspect(), p.nearPlane, p.farPlane);
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
  const glm::vec4 view = worldToCameraMatrix() * glm::vec4(world, 1);
  const glm::vec4 clip = projectionMatrix() * view;
  float w = clip.w;
  if (std::fabs(w) < kMinW) w = w < 0 ? -kMinW : kMinW;
  const float x = (clip.x / w + 1) * 0.5f * static_cast<float>(Screen::width());
  const float y = (clip.y / w + 1) * 0.5f * static_cast<float>(Screen::height());
  return {x, y, view.z};
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
  const float ndcX = screen.x / static_cast<float>(Screen::width()) * 2 - 1;
  const float ndcY = screen.y / static_cast<float>(Screen::height()) * 2 - 1;
  const glm::mat4 p = projectionMatrix();
  // Column-major: p[0][0] and p[1][1] scale x and y, p[3] holds the ortho offsets.
  glm::vec4 view;
  if (orthographic)
    view = {(ndcX - p[3][0]) / p[0][0], (ndcY - p[3][1]) / p[1][1], screen.z, 1};
  else
    view = {ndcX * screen.z / p[0][0], ndcY * screen.z / p[1][1], screen.z, 1};
  return Vector3(glm::inverse(worldToCameraMatrix()) * view);
}

}  // namespace Engine
