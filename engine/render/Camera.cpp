/*
 * Turns a camera's settings and its transform into view and projection matrices, and converts
 * points between world, viewport and screen space. World points go through both matrices to a
 * viewport point, which pixelRect then scales to target pixels; the way back undoes the same
 * steps, and rays are built from two such points. Matrices and rects are computed anew on each
 * call, so a changed field shows at once. Constructor and destructor keep the shared live list
 * that main and allCameras search.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/MathFields.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/render/LiveComponents.h"
#include "engine/render/RenderSystem.h"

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
// Changes just the planes closer together than kMinExtent, since the projections divide by far -
// near: near 5 and far 5 become 5 and 5.00001. Reversed planes go through as set.
Planes SanePlanes(float nearPlane, float farPlane) {
  if (std::fabs(farPlane - nearPlane) < kMinExtent) farPlane = nearPlane + kMinExtent;
  return {nearPlane, farPlane};
}

// NaN fails v > 0 and becomes 0, like a negative value.
float Clamp01(float v) { return v > 0 ? std::min(v, 1.0f) : 0.0f; }
}  // namespace

const TypeInfo& Camera::StaticType() {
  static const TypeInfo& t = TypeBuilder<Camera>("Camera").Done();
  return t;
}

Camera::Camera() { live().Add(this); }

Camera::~Camera() { live().Remove(this); }

LiveComponents& Camera::live() {
  static auto* cameras = new LiveComponents;  // outlives every camera, even at exit
  return *cameras;
}

Camera* Camera::main() {
  if (!Runtime::Exists()) return nullptr;
  for (Camera* c : live().InWalkOrderAs<Camera>())
    if (c->gameObject()->tag == "MainCamera") return c;
  return nullptr;
}

std::vector<Camera*> Camera::allCameras() {
  if (!Runtime::Exists()) return {};
  return live().InWalkOrderAs<Camera>();
}

int Camera::targetWidth() const { return targetTexture ? targetTexture->width() : Screen::width(); }

int Camera::targetHeight() const { return targetTexture ? targetTexture->height() : Screen::height(); }

Rect Camera::pixelRect() const {
  const float w = static_cast<float>(targetWidth()), h = static_cast<float>(targetHeight());
  const float x0 = Clamp01(rect.x), y0 = Clamp01(rect.y);
  // The far edges come from the unclamped origin, so a rect hanging over the left side is cut, not
  // moved: x -0.5 with width 1 on 800 pixels gives 0 to 400.
  const float x1 = Clamp01(rect.x + rect.width), y1 = Clamp01(rect.y + rect.height);
  // A negative width or height ends as an empty rect instead of an inverted one.
  return Rect::MinMaxRect(x0 * w, y0 * h, std::max(x0, x1) * w, std::max(y0, y1) * h);
}

int Camera::pixelWidth() const { return static_cast<int>(std::lround(pixelRect().width)); }

int Camera::pixelHeight() const { return static_cast<int>(std::lround(pixelRect().height)); }

// An empty rect answers 1, which keeps a division by zero out of the projections.
float Camera::aspect() const {
  const Rect r = pixelRect();
  return r.width > 0 && r.height > 0 ? r.width / r.height : 1.0f;
}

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

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
  const glm::vec4 view = worldToCameraMatrix() * glm::vec4(world, 1);
  const glm::vec4 clip = projectionMatrix() * view;
  float w = clip.w;
  // Keeps the sign, so a point just behind the plane does not flip to the other side.
  if (std::fabs(w) < kMinW) w = w < 0 ? -kMinW : kMinW;
  // z is the view distance, not the clip depth, because ViewportToWorldPoint needs it to undo the
  // divide.
  return {(clip.x / w + 1) * 0.5f, (clip.y / w + 1) * 0.5f, view.z};
}

Vector3 Camera::ViewportToScreenPoint(const Vector3& viewport) const {
  const Rect r = pixelRect();
  return {r.x + viewport.x * r.width, r.y + viewport.y * r.height, viewport.z};
}

Vector3 Camera::ScreenToViewportPoint(const Vector3& screen) const {
  const Rect r = pixelRect();
  const float w = r.width > 0 ? r.width : 1.0f, h = r.height > 0 ? r.height : 1.0f;
  return {(screen.x - r.x) / w, (screen.y - r.y) / h, screen.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
  return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& viewport) const {
  const float ndcX = viewport.x * 2 - 1;
  const float ndcY = viewport.y * 2 - 1;
  const glm::mat4 p = projectionMatrix();
  // Column-major: p[0][0] and p[1][1] scale x and y, p[3] holds the ortho offsets.
  glm::vec4 view;
  // Orthographic w is 1, so just scale and offset are undone. Perspective w equals view z, so the
  // divide is undone by multiplying: at 90 degrees and aspect 1, p[1][1] is 1, and viewport y 1 at
  // z 10 gives view y 10.
  if (orthographic)
    view = {(ndcX - p[3][0]) / p[0][0], (ndcY - p[3][1]) / p[1][1], viewport.z, 1};
  else
    view = {ndcX * viewport.z / p[0][0], ndcY * viewport.z / p[1][1], viewport.z, 1};
  return Vector3(glm::inverse(worldToCameraMatrix()) * view);
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
  return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray Camera::ViewportPointToRay(const Vector3& viewport) const {
  // Points of one viewport position at two depths lie on the ray, in either projection.
  const Vector3 nearPoint = ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane});
  const Vector3 beyond = ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane + 1});
  return Ray(nearPoint, beyond - nearPoint);
}

Ray Camera::ScreenPointToRay(const Vector3& screen) const { return ViewportPointToRay(ScreenToViewportPoint(screen)); }

void Camera::Render() { RenderSystem::Get().RenderCamera(*this); }

}  // namespace Engine
