/*
 * Takes a mesh on waking if none was set, and describes it for PhysicsWorld to build triangles
 * from.
 */
#include "engine/physics/MeshCollider.h"

#include "engine/core/GameObject.h"
#include "engine/render/MeshFilter.h"

namespace Engine {

const TypeInfo& MeshCollider::StaticType() {
  static const TypeInfo& t = TypeBuilder<MeshCollider>("MeshCollider").Done();
  return t;
}

void MeshCollider::Awake() {
  if (sharedMesh) return;
  if (const MeshFilter* filter = GetComponent<MeshFilter>()) sharedMesh = filter->sharedMesh;
}

ColliderShape MeshCollider::Shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Mesh;
  s.mesh = sharedMesh;
  // With the same mesh pointer, a different version still makes the descriptions unequal, so Sync
  // rebuilds.
  s.meshVersion = sharedMesh ? sharedMesh->version() : 0;
  return s;
}

}  // namespace Engine
