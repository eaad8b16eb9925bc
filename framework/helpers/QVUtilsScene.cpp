// QVUtils: ray hit tests, object search, template copies and layer masks.
#include <string>
#include <vector>

#include "engine/assets/GameObjectTemplate.h"
#include "engine/assets/Instantiate.h"
#include "engine/assets/Resources.h"
#include "engine/core/GameObject.h"
#include "engine/core/LayerMask.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "framework/helpers/QVUtils.h"

using Engine::Camera;
using Engine::GameObject;
using Engine::RaycastHit;
using Engine::Vector3;

namespace {

bool IsColliderOf(const RaycastHit& hit, const GameObject* go) {
  const Engine::Collider* collider = hit.collider.Get();
  return collider && collider->gameObject() == go;
}

// Steps 3 and 4 of the hit test: the nearest hit must be go's, or, casting all, any hit.
bool HitsObject(const Engine::Ray& ray, GameObject* go, RaycastHit& hitInfo, bool rayCastAll) {
  if (!rayCastAll) {
    RaycastHit nearest;
    if (!Engine::Physics::Raycast(ray, nearest)) return false;
    hitInfo = nearest;
    return IsColliderOf(nearest, go);
  }
  for (const RaycastHit& hit : Engine::Physics::RaycastAll(ray)) {
    if (!IsColliderOf(hit, go)) continue;
    hitInfo = hit;
    return true;
  }
  return false;
}

GameObject* Copy(const std::string& path, GameObject* parent) {
  auto source = Engine::Resources::Load<Engine::GameObjectTemplate>(path);
  return source ? Engine::Instantiate(source, parent) : nullptr;
}

}  // namespace

GameObject* QVUtils::FindGameObjectByName(GameObject* parent, const std::string& name) {
  if (!parent) return nullptr;
  for (GameObject* child : parent->Children())
    if (!child->IsDestroyRequested() && child->GetName() == name) return child;
  return nullptr;
}

GameObject* QVUtils::FindGameObjectByNameInAllChildren(GameObject* parent, const std::string& name) {
  if (!parent) return nullptr;
  if (GameObject* direct = FindGameObjectByName(parent, name)) return direct;
  for (GameObject* child : parent->Children())
    if (GameObject* deeper = FindGameObjectByNameInAllChildren(child, name)) return deeper;
  return nullptr;
}

GameObject* QVUtils::InstantiatePrefab(const std::string& path, GameObject* parent) { return Copy(path, parent); }

GameObject* QVUtils::InstantiatePrefab(const std::string& path, const Vector3& pos, const Engine::Quaternion& rotation,
                                       GameObject* parent) {
  GameObject* copy = Copy(path, parent);
  if (copy) {
    copy->transform()->SetPosition(pos);
    copy->transform()->SetRotation(rotation);
  }
  return copy;
}

int QVUtils::CalcLayer(const std::vector<std::string>& layers) {
  unsigned mask = 0;
  for (const std::string& name : layers) {
    const int layer = Engine::LayerMask::NameToLayer(name);
    if (layer < 0) {
      Engine::Log::Warning("CalcLayer: no layer is named \"" + Engine::Log::Quote(name) + "\"");
      continue;
    }
    mask |= 1u << (layer % 32);
  }
  return static_cast<int>(mask);
}

bool QVUtils::IsScreenPointHitGameObject(const Vector3& screenPt, GameObject* go, Camera* camera, RaycastHit& hitInfo,
                                         bool rayCastAll) {
  hitInfo = RaycastHit{};
  if (!camera || !go) return false;
  return HitsObject(camera->ScreenPointToRay(screenPt), go, hitInfo, rayCastAll);
}

bool QVUtils::IsScreenPointHitGameObject(const Vector3& screenPt, GameObject* go, Camera* camera, bool rayCastAll) {
  RaycastHit dropped;
  return IsScreenPointHitGameObject(screenPt, go, camera, dropped, rayCastAll);
}

bool QVUtils::IsWorldPointHitGameObject(const Vector3& worldPoint, GameObject* go, Camera* camera, RaycastHit& hitInfo,
                                        bool rayCastAll) {
  hitInfo = RaycastHit{};
  if (!camera || !go) return false;
  const Vector3 origin = camera->transform()->position();
  return HitsObject(Engine::Ray(origin, worldPoint - origin), go, hitInfo, rayCastAll);
}

bool QVUtils::IsWorldPointHitGameObject(const Vector3& worldPoint, GameObject* go, Camera* camera, bool rayCastAll) {
  RaycastHit dropped;
  return IsWorldPointHitGameObject(worldPoint, go, camera, dropped, rayCastAll);
}

bool QVUtils::ScreenPointRaycastClosestPoint(const Vector3& screenPt, RaycastHit& hitInfo, int layerMask,
                                             float distance, Camera* camera) {
  hitInfo = RaycastHit{};
  if (!camera) camera = Camera::main();
  if (!camera) return false;
  // The cast's nearest hit is the smallest distance; of equal ones the world's first.
  return Engine::Physics::Raycast(camera->ScreenPointToRay(screenPt), hitInfo, distance, layerMask);
}
