/*
 * Casts screen points onto the planes of rectangles and tests whether they fall inside. A screen
 * point becomes a ray, CastOntoRectangle meets it with the plane in the rectangle's local space,
 * and the point queries pass on the local or world result. The containment test then compares the
 * local point with the padded edges. Nothing here applies the layout, so the cast uses the
 * Transforms as they stand.
 */
#include "engine/ui/RectTransformUtility.h"

#include <cmath>

#include "engine/core/Rect.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"

namespace Engine {

Ray RectTransformUtility::ScreenPointToRay(const Camera* camera, Vector2 screenPoint) {
  if (!camera) return {{screenPoint.x, screenPoint.y, 0}, {0, 0, 1}};
  // Depth is affine along the ray, so two depths give its origin (depth 0) and direction.
  const Vector3 a = camera->ScreenToWorldPoint({screenPoint.x, screenPoint.y, 1});
  const Vector3 b = camera->ScreenToWorldPoint({screenPoint.x, screenPoint.y, 2});
  const Vector3 step = b - a;
  const float length = glm::length(step);
  // Two equal depth points give no direction, so +z stands in and a division by zero is avoided.
  return {a - step, length > 0 ? step / length : Vector3{0, 0, 1}};
}

Vector2 RectTransformUtility::WorldToScreenPoint(const Camera* camera, const Vector3& world) {
  if (!camera) return {world.x, world.y};
  // The conversion to Vector2 drops the depth.
  return Vector2(camera->WorldToScreenPoint(world));
}

RectTransformUtility::PlaneHit RectTransformUtility::CastOntoRectangle(const RectTransform& rect, const Ray& ray,
                                                                       bool fromCamera) {
  PlaneHit out;
  const Transform* t = rect.transform();
  if (!t) return out;
  const glm::mat4 toWorld = t->localToWorldMatrix();
  // In local space the rectangle lies in the plane z = 0, so the meeting needs only one division,
  // however the rectangle is turned.
  const glm::mat4 toLocal = glm::inverse(toWorld);
  const Vector3 origin = Vector3(toLocal * glm::vec4(ray.origin, 1));
  // The w of 0 keeps the translation out of the direction; the origin above takes it with w = 1.
  const Vector3 direction = Vector3(toLocal * glm::vec4(ray.direction, 0));
  // A ray almost parallel to the plane would divide by nearly zero, so it counts as a miss.
  if (std::abs(direction.z) < 1e-8f) return out;
  // In local units; the world distance follows from the point.
  const float along = -origin.z / direction.z;
  out.local = Vector2(origin + direction * along);
  out.world = Vector3(toWorld * glm::vec4(out.local, 0, 1));
  // This is a distance in world units only if ray.direction has length 1, as ScreenPointToRay
  // makes it.
  out.distance = glm::dot(out.world - ray.origin, ray.direction);
  // A ray going towards local +z meets the -z side first. This is only reported: hit does not
  // depend on it.
  out.facing = direction.z > 0;
  // An overlay's ray is a line through the screen: anything in its plane is hit.
  out.hit = !fromCamera || out.distance >= 0;
  return out;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                              const Camera* camera, Vector2& localPoint) {
  const PlaneHit hit = CastOntoRectangle(rect, ScreenPointToRay(camera, screenPoint), camera != nullptr);
  // On a miss localPoint keeps the caller's value, so a caller that ignores the result must set it
  // beforehand.
  if (!hit.hit) return false;
  localPoint = hit.local;
  return true;
}

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                              const Camera* camera, Vector3& worldPoint) {
  const PlaneHit hit = CastOntoRectangle(rect, ScreenPointToRay(camera, screenPoint), camera != nullptr);
  if (!hit.hit) return false;
  worldPoint = hit.world;
  return true;
}

bool RectTransformUtility::Contains(const RectTransform& rect, Vector2 local, const Vector4& padding) {
  const Rect r = rect.rect();
  // The maximum edges are outside, so two rectangles that share an edge do not both claim a point
  // on it: from -50 to 50, -50 is inside and 50 is not.
  return local.x >= r.xMin() + padding.x && local.x < r.xMax() - padding.z && local.y >= r.yMin() + padding.y &&
         local.y < r.yMax() - padding.w;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint,
                                                        const Camera* camera, const Vector4& padding) {
  Vector2 local;
  return ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, local) && Contains(rect, local, padding);
}

}  // namespace Engine
