/*
 * Computes world-space values from the local fields by recursing up the parent chain on each call;
 * nothing is cached, so a changed local field shows at once in every descendant. Hierarchy calls
 * are forwarded to the GameObject, and its answers turned back into transforms. World setters
 * convert into the parent's space and store only local values.
 */
#include "engine/core/Transform.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"

namespace Engine {

const TypeInfo& Transform::StaticType() {
  static const TypeInfo& t = TypeBuilder<Transform>("Transform").Done();
  return t;
}

Transform* Transform::parent() const {
  // Null for a root, and also for a transform that has no GameObject yet, which ends the
  // recursions below.
  GameObject* p = gameObject() ? gameObject()->GetParent() : nullptr;
  return p ? p->transform() : nullptr;
}

void Transform::SetParent(Transform* p) { gameObject()->SetParent(p ? p->gameObject() : nullptr); }

int Transform::childCount() const { return gameObject()->ChildCount(); }

Transform* Transform::GetChild(int index) const {
  GameObject* c = gameObject()->GetChild(index);
  return c ? c->transform() : nullptr;
}

Transform* Transform::Find(const std::string& path) const {
  GameObject* c = gameObject()->FindChild(path);
  return c ? c->transform() : nullptr;
}

glm::mat4 Transform::localToWorldMatrix() const {
  // Applied right to left: scale, then rotate, then translate. With scale 2 and position (5,0,0),
  // local point (1,0,0) lands at (7,0,0) when unrotated.
  glm::mat4 local = glm::translate(glm::mat4(1), localPosition) * glm::mat4_cast(localRotation) *
                    glm::scale(glm::mat4(1), localScale);
  Transform* p = parent();
  return p ? p->localToWorldMatrix() * local : local;
}

Vector3 Transform::position() const {
  Transform* p = parent();
  return p ? p->TransformPoint(localPosition) : localPosition;
}

void Transform::SetPosition(const Vector3& world) {
  Transform* p = parent();
  localPosition = p ? p->InverseTransformPoint(world) : world;
}

Quaternion Transform::rotation() const {
  Transform* p = parent();
  return p ? p->rotation() * localRotation : localRotation;
}

void Transform::SetRotation(const Quaternion& world) {
  Transform* p = parent();
  // Undoes the parent's world rotation on the left, so that rotation(), which multiplies in the
  // same order, gives back world.
  localRotation = p ? glm::inverse(p->rotation()) * world : world;
}

Vector3 Transform::lossyScale() const {
  Transform* p = parent();
  // Multiplied per axis with rotation ignored: parent (2,2,2) and local (1,3,1) give (2,6,2).
  return p ? p->lossyScale() * localScale : localScale;
}

Vector3 Transform::localEulerAngles() const { return glm::degrees(glm::eulerAngles(localRotation)); }

void Transform::SetLocalEulerAngles(const Vector3& degrees) { localRotation = Quaternion(glm::radians(degrees)); }

Vector3 Transform::TransformPoint(const Vector3& local) const {
  // The w of 1 makes the translation count; with 0 the vector would only be rotated and scaled.
  return Vector3(localToWorldMatrix() * glm::vec4(local, 1));
}

Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
  // Needs an invertible matrix, so no scale on the way up to the root may be zero on an axis.
  return Vector3(glm::inverse(localToWorldMatrix()) * glm::vec4(world, 1));
}

}  // namespace Engine
