#pragma once
#include "engine/core/Math.h"
#include "engine/render/Ray.h"

namespace Engine {

class Camera;
class RectTransform;

// Screen points and rectangles. Without a camera (a screen-overlay canvas) world
// x and y are screen pixels and the ray runs along +z; with one, the ray leaves
// the camera through the point. Rectangles are met in their own plane, so a
// turned rectangle is hit where it shows.
class RectTransformUtility {
 public:
  static Ray ScreenPointToRay(const Camera* camera, Vector2 screenPoint);
  static Vector2 WorldToScreenPoint(const Camera* camera, const Vector3& world);

  // Where the ray through the point meets the rectangle's plane.
  struct PlaneHit {
    bool hit = false;      // false: parallel to the plane, or behind the camera
    bool facing = false;   // the rectangle's front (its -z side) faces the viewer
    Vector2 local{0, 0};   // in the rectangle's space, relative to its pivot
    Vector3 world{0, 0, 0};
    float distance = 0;    // along the ray
  };
  static PlaneHit CastOntoRectangle(const RectTransform& rect, const Ray& ray, bool fromCamera);

  static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint, const Camera* camera,
                                                 Vector2& localPoint);
  static bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screenPoint, const Camera* camera,
                                                 Vector3& worldPoint);
  // padding (left, bottom, right, top) shrinks the rectangle; edges at the minimum count as inside.
  static bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint, const Camera* camera,
                                           const Vector4& padding = Vector4(0));
  static bool Contains(const RectTransform& rect, Vector2 local, const Vector4& padding = Vector4(0));
};

}  // namespace Engine
