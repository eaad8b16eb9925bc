/*
 * Turns the filter's mesh into draw items, one for each sub-mesh that has a material slot. Collect
 * builds the vertices once and passes them with each sub-mesh's own indices. The batched flag
 * decides both the space of the vertices and the list call used, and the two must agree, or the
 * model matrix would be applied twice or not at all.
 */
#include "engine/render/MeshRenderer.h"

#include <vector>

#include "engine/core/Transform.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/RenderSystem.h"

namespace Engine {

const TypeInfo& MeshRenderer::StaticType() {
  static const TypeInfo& t = TypeBuilder<MeshRenderer>("MeshRenderer").Done();
  return t;
}

Bounds MeshRenderer::bounds() const {
  const MeshFilter* filter = GetComponent<MeshFilter>();
  const Transform* t = transform();
  if (!filter || !filter->sharedMesh || !t) return {};
  return filter->sharedMesh->bounds().Transformed(t->localToWorldMatrix());
}

void MeshRenderer::Collect(const CameraView& view, DrawList& list) {
  const MeshFilter* filter = GetComponent<MeshFilter>();
  const Mesh* mesh = filter ? filter->sharedMesh.get() : nullptr;
  const Transform* t = transform();
  if (!mesh || !t || mesh->vertexCount() == 0) return;
  RenderSystem& system = RenderSystem::Get();
  system.NoteMeshDrawn(*mesh);

  const glm::mat4 model = t->localToWorldMatrix();
  const bool batched = mesh->vertexCount() <= kBatchVertices;
  const std::vector<Vector3>& positions = mesh->vertices();
  const std::vector<Vector2>& uv = mesh->uv();
  const std::vector<Color>& colors = mesh->colors();
  std::vector<Vertex> vertices(positions.size());
  for (size_t i = 0; i < positions.size(); ++i) {
    vertices[i].position = batched ? Vector3(model * glm::vec4(positions[i], 1)) : positions[i];
    // UVs and colours may be absent; those vertices keep the defaults of Vertex.
    if (i < uv.size()) vertices[i].uv = uv[i];
    if (i < colors.size()) vertices[i].color = Color32::Of(colors[i]);
  }
  // The whole mesh's centre goes into every key, so sub-meshes of one mesh do not differ by
  // position.
  const Vector3 center = mesh->bounds().Transformed(model).center;
  std::vector<uint32_t> indices;
  // The shorter list ends the loop: three sub-meshes with two materials draw sub-meshes 0 and 1.
  for (int s = 0; s < mesh->subMeshCount() && s < static_cast<int>(sharedMaterials.size()); ++s) {
    const Material* material = sharedMaterials[static_cast<size_t>(s)].get();
    if (!material) material = &system.errorMaterial();
    const std::vector<int>& triangles = mesh->GetTriangles(s);
    indices.assign(triangles.begin(), triangles.end());
    DrawItem item;
    item.material = material;
    item.key = KeyFor(*material, view, center);
    if (batched)
      list.Add(item, vertices, indices);
    else
      list.AddWithMatrix(item, vertices, indices, model);
  }
}

}  // namespace Engine
