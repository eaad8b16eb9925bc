#pragma once
#include <memory>

#include "engine/physics/Collider.h"
#include "engine/render/Mesh.h"

namespace Engine {

// The triangles of a mesh (every sub-mesh), hit from either side. Without a mesh of
// its own when it wakes it takes its object's MeshFilter's shared mesh; a collider
// without a mesh, or with no triangles, is hit by nothing.
class MeshCollider final : public Collider {
  ARBO_TYPE(MeshCollider, Collider)
 public:
  std::shared_ptr<Mesh> sharedMesh;
  static constexpr auto SerialisedFields() { return std::tuple{FieldDef{"sharedMesh", &MeshCollider::sharedMesh}}; }

  void Awake() override;
  ColliderShape Shape() const override;
};

}  // namespace Engine
