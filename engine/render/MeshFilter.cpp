/*
 * Hands out a mesh for editing, cloning the shared one unless mOwn already names it; assigning
 * another sharedMesh makes the next call clone again.
 */
#include "engine/render/MeshFilter.h"

namespace Engine {

const TypeInfo& MeshFilter::StaticType() {
  static const TypeInfo& t = TypeBuilder<MeshFilter>("MeshFilter").Done();
  return t;
}

std::shared_ptr<Mesh> MeshFilter::mesh() {
  if (!sharedMesh || mOwn.lock() == sharedMesh) return sharedMesh;
  sharedMesh = sharedMesh->Clone();
  mOwn = sharedMesh;
  return sharedMesh;
}

void MeshFilter::SetMesh(const std::shared_ptr<Mesh>& mesh) {
  sharedMesh = mesh;
  mOwn = mesh;
}

}  // namespace Engine
