#pragma once
#include <memory>

#include "engine/core/Component.h"
#include "engine/render/Mesh.h"

namespace Engine {

// The mesh the object's MeshRenderer draws.
class MeshFilter final : public Component {
  ARBO_TYPE(MeshFilter, Component)
 public:
  std::shared_ptr<Mesh> sharedMesh;
  static constexpr auto SerialisedFields() { return std::tuple{FieldDef{"sharedMesh", &MeshFilter::sharedMesh}}; }

  // This filter's own copy of the mesh, made on the first call (the shared one is
  // left as it is); setting it makes that mesh its own.
  std::shared_ptr<Mesh> mesh();
  void SetMesh(const std::shared_ptr<Mesh>& mesh);

 private:
  std::weak_ptr<Mesh> mOwn;
};

}  // namespace Engine
