/*
 * Collects vertices and triangle indices, then checks the indices and copies both into a mesh that
 * draws as a single part.
 */
#include "engine/ui/VertexHelper.h"

#include "engine/core/Format.h"
#include "engine/core/Log.h"

namespace Engine {

void VertexHelper::AddTriangle(int a, int b, int c) {
  // A negative index wraps to a very large number here, so FillMesh refuses it too.
  for (int i : {a, b, c}) mIndices.push_back(static_cast<uint32_t>(i));
}

void VertexHelper::AddQuad(const Vector2& min, const Vector2& max, const Vector2& uvMin, const Vector2& uvMax,
                           const Color32& color) {
  // Taken before the vertices are added: with 4 already present, the triangles are 4, 5, 6 and 6,
  // 7, 4.
  const int first = currentVertCount();
  AddVert({min.x, min.y, 0}, color, uvMin);
  AddVert({min.x, max.y, 0}, color, {uvMin.x, uvMax.y});
  AddVert({max.x, max.y, 0}, color, uvMax);
  AddVert({max.x, min.y, 0}, color, {uvMax.x, uvMin.y});
  AddTriangle(first, first + 1, first + 2);
  AddTriangle(first + 2, first + 3, first);
}

bool VertexHelper::FillMesh(GraphicMesh& mesh, std::shared_ptr<const Texture> texture) const {
  mesh.Clear();
  // The check runs before anything is copied, so a refused mesh stays empty.
  for (uint32_t i : mIndices)
    if (i >= mVertices.size()) {
      Log::Error("VertexHelper: index " + Format::UInt(i) + " is past the " +
                 Format::UInt(mVertices.size()) + " vertices; the graphic draws nothing");
      return false;
    }
  mesh.vertices = mVertices;
  mesh.indices = mIndices;
  // Without indices there is no part to draw, yet the call succeeds.
  if (!mIndices.empty()) mesh.parts.push_back({std::move(texture), 0, static_cast<uint32_t>(mIndices.size())});
  return true;
}

}  // namespace Engine
