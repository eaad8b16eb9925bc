// QVUtils: ray hit tests, object search, template copies and layer masks.
#include <functional>
#include <string>
#include <vector>

#include "engine/assets/GameObjectTemplate.h"
#include "engine/assets/Instantiate.h"
#include "engine/assets/Resources.h"
#include "engine/core/GameObject.h"
#include "engine/core/LayerMask.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include <limits>

#include "engine/physics/Collider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Renderer.h"
#include "framework/helpers/QVUtils.h"

using Engine::Camera;
using Engine::GameObject;
using Engine::RaycastHit;
using Engine::Vector3;

namespace {

// The owner decides: a collider on a child of go does not count as go's. A hit with no live
// collider belongs to nobody.
bool IsColliderOf(const RaycastHit& hit, const GameObject* go) {
  const Engine::Collider* collider = hit.collider.Get();
  return collider && collider->gameObject() == go;
}

// Steps 3 and 4 of the hit test: the nearest hit must be go's, or, casting all, any hit.
bool HitsObject(const Engine::Ray& ray, GameObject* go, RaycastHit& hitInfo, bool rayCastAll) {
  // hitInfo is filled even when the answer is false because another object is nearer, so the
  // caller can see what was in front. On a miss it is left as the caller set it.
  if (!rayCastAll) {
    RaycastHit nearest;
    if (!Engine::Physics::Raycast(ray, nearest)) return false;
    hitInfo = nearest;
    return IsColliderOf(nearest, go);
  }
  // When casting all, objects in front of go do not block it. The first match in RaycastAll's
  // order wins, and hitInfo is written only on a match.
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

// Looks at direct children only and returns the first match in child order. A child already marked
// for destruction is passed over, so a replacement with the same name is found instead; inactive
// children do match.
GameObject* QVUtils::FindGameObjectByName(GameObject* parent, const std::string& name) {
  if (!parent) return nullptr;
  for (GameObject* child : parent->Children())
    if (!child->IsDestroyRequested() && child->GetName() == name) return child;
  return nullptr;
}

// Direct children are tried first, then each child's whole subtree in turn, so the result is not
// always the shallowest match: with A/C/X and B/X under parent, a search for X returns the one
// below C, as A's subtree is finished before B's is entered.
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

// A null camera means the main one. With no object or no camera the result is (0, 0, 0), which a
// caller cannot tell from a real point at the screen's origin.
Vector3 QVUtils::QueryPositionInScreen(GameObject* go, Camera* camera) {
  if (!camera) camera = Camera::main();
  if (!go || !camera) return Vector3(0);
  Vector3 p = camera->WorldToScreenPoint(go->transform()->position());
  p.z = 0;
  return p;
}

float QVUtils::QueryDistanceInScreen(GameObject* start, GameObject* end) {
  return glm::length(QueryPositionInScreen(end) - QueryPositionInScreen(start));
}

GameObject* QVUtils::AddChild(GameObject* parent, GameObject* child, bool layerFollowParent) {
  if (!child) return nullptr;
  child->SetParent(parent);
  Engine::Transform* t = child->transform();
  // The local pose is reset after SetParent, so the child ends up at the parent's origin whatever
  // reparenting did to it.
  t->localPosition = Vector3(0);
  t->localRotation = Engine::Quaternion(1, 0, 0, 0);
  t->localScale = Vector3(1);
  if (layerFollowParent && parent) child->layer = parent->layer;
  return child;
}

Engine::Bounds QVUtils::CalcGamaObjectBoundsInWorld(GameObject* go) {
  if (!go || !go->activeInHierarchy()) return {};
  // The mesh's box in the object's space, else the object's position as a point.
  Engine::Bounds local;
  if (const auto* filter = go->GetComponent<Engine::MeshFilter>(); filter && filter->sharedMesh) {
    filter->sharedMesh->RecalculateBounds();
    local = filter->sharedMesh->bounds();
  }
  // An object without a mesh still adds its position: an empty parent at x = 0 with a mesh child
  // spanning 4 to 6 gives a box from 0 to 6.
  Engine::Bounds box = local.Transformed(go->transform()->localToWorldMatrix());
  for (GameObject* child : go->Children()) {
    // The recursive call would return a default box for an inactive child, and merging that would
    // pull the result towards the world origin.
    if (!child->activeSelf()) continue;
    const Engine::Bounds inner = CalcGamaObjectBoundsInWorld(child);
    box = Engine::Bounds::FromMinMax(glm::min(box.min(), inner.min()), glm::max(box.max(), inner.max()));
  }
  return box;
}

void QVUtils::SetAllRenderersLayer(GameObject* go, const std::string& layerName) {
  // An object is on one of the 32 layers: a name no layer has changes nothing.
  const int layer = Engine::LayerMask::NameToLayer(layerName);
  // The same test ends the recursion at an inactive child, so its whole subtree keeps its layers.
  if (!go || !go->activeInHierarchy() || layer < 0) return;
  if (go->GetComponent<Engine::Renderer>()) go->layer = layer;
  for (GameObject* child : go->Children()) SetAllRenderersLayer(child, layerName);
}

// Inactive objects are changed too, unlike in SetAllRenderersLayer. An object whose renderer has
// no material is skipped, but its children are not.
void QVUtils::SetShader(GameObject* go, const std::shared_ptr<Engine::Shader>& shader) {
  if (!go) return;
  if (auto* renderer = go->GetComponent<Engine::Renderer>(); renderer && renderer->sharedMaterial())
    renderer->material()->SetShader(shader);
  for (GameObject* child : go->Children()) SetShader(child, shader);
}

Engine::MeshCollider* QVUtils::CombineMeshCollidersToTarget(GameObject* target, bool destroyRigidbody) {
  if (!target) return nullptr;
  // Gathered in full before anything is destroyed or added, so the walk sees an unchanged tree and
  // the combined collider is not among those removed.
  std::vector<Engine::MeshCollider*> colliders;
  std::function<void(GameObject*)> collect = [&](GameObject* go) {
    for (auto* c : go->GetComponents<Engine::MeshCollider>()) colliders.push_back(c);
    for (GameObject* child : go->Children())
      if (child->activeSelf()) collect(child);
  };
  collect(target);
  const glm::mat4 toTarget = glm::inverse(target->transform()->localToWorldMatrix());
  std::vector<Vector3> vertices;
  std::vector<int> triangles;
  for (Engine::MeshCollider* c : colliders) {
    if (const std::shared_ptr<Engine::Mesh>& mesh = c->sharedMesh) {
      // Goes from the collider's space to world and then into target's: with no rotation or scale,
      // a vertex at x = 1 on a collider at 5 becomes 6 in world and 4 for a target at 2.
      const glm::mat4 m = toTarget * c->transform()->localToWorldMatrix();
      // Taken before this mesh's vertices are appended: after a first mesh of 8 vertices, index 2
      // of the second becomes 10.
      const int base = static_cast<int>(vertices.size());
      for (const Vector3& v : mesh->vertices()) vertices.push_back(Vector3(m * glm::vec4(v, 1)));
      for (int index : mesh->triangles()) triangles.push_back(base + index);
    }
    if (destroyRigidbody)
      if (auto* body = c->GetComponent<Engine::Rigidbody>()) Engine::Destroy(body);
    Engine::Destroy(c);
  }
  auto merged = std::make_shared<Engine::Mesh>();
  merged->SetVertices(std::move(vertices));
  merged->SetTriangles(std::move(triangles));
  // Added even when no collider was found, in which case its mesh is empty.
  auto* combined = target->AddComponent<Engine::MeshCollider>();
  combined->sharedMesh = merged;
  return combined;
}

// Layers 0 and 5 give 1 | 32 = 33. An empty list gives 0, and a repeated name changes nothing.
int QVUtils::CalcLayer(const std::vector<std::string>& layers) {
  unsigned mask = 0;
  for (const std::string& name : layers) {
    const int layer = Engine::LayerMask::NameToLayer(name);
    if (layer < 0) {
      Engine::Log::Warning("CalcLayer: no layer is named \"" + Engine::Log::Quote(name) + "\"");
      continue;
    }
    // Unsigned, so that layer 31 can set the top bit; the int returned is then negative.
    mask |= 1u << (layer % 32);
  }
  return static_cast<int>(mask);
}

bool QVUtils::IsScreenPointHitGameObject(const Vector3& screenPt, GameObject* go, Camera* camera, RaycastHit& hitInfo,
                                         bool rayCastAll) {
  // Cleared first so that an early return leaves no hit from an earlier call. A null camera fails
  // here; there is no fallback to the main one.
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
  // worldPoint only gives the direction: no distance is passed to the cast, so objects behind the
  // point can be hit as well.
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
