#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Engine {

// Position, rotation and scale of a scene object; every object has exactly one.
// The hierarchy itself lives on GameObject.
class Transform final : public Component {
  ARBO_TYPE(Transform, Component)
 public:
  Vector3 localPosition{0, 0, 0};
  Quaternion localRotation{1, 0, 0, 0};
  Vector3 localScale{1, 1, 1};

  Transform* parent() const;
  void SetParent(Transform* parent);
  int childCount() const;
  Transform* GetChild(int index) const;
  Transform* Find(const std::string& path) const;

  glm::mat4 localToWorldMatrix() const;
  Vector3 position() const;
  void SetPosition(const Vector3& world);
  Quaternion rotation() const;
  void SetRotation(const Quaternion& world);
  Vector3 lossyScale() const;
  Vector3 localEulerAngles() const;
  void SetLocalEulerAngles(const Vector3& degrees);
  Vector3 TransformPoint(const Vector3& local) const;
  Vector3 InverseTransformPoint(const Vector3& world) const;
};

}  // namespace Engine
