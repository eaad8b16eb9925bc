#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/RenderTypes.h"

namespace Engine {

class Texture;

// A graphic's mesh in its own space (relative to its pivot), as the canvas keeps it
// between rebuilds: vertices, triangles, and the parts that draw with one texture
// each (a text drawing from two atlases has two). A part without a texture draws
// the graphic's main texture.
struct GraphicMesh {
  struct Part {
    std::shared_ptr<const Texture> texture;
    uint32_t firstIndex = 0, indexCount = 0;
  };
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<Part> parts;
  void Clear() {
    vertices.clear();
    indices.clear();
    parts.clear();
  }
};

// What a graphic fills when its vertices are dirty: positions (relative to the
// pivot), colours and texture coordinates ((0, 0) the texture's bottom-left), and
// triangles of indices into them.
class VertexHelper {
 public:
  void Clear() {
    mVertices.clear();
    mIndices.clear();
  }
  int currentVertCount() const { return static_cast<int>(mVertices.size()); }
  int currentIndexCount() const { return static_cast<int>(mIndices.size()); }

  void AddVert(const Vector3& position, const Color32& color, const Vector2& uv) {
    mVertices.push_back({position, uv, color});
  }
  void AddVert(const Vertex& v) { mVertices.push_back(v); }
  // Indices past the vertices are refused (with an error line) when the mesh is taken.
  void AddTriangle(int a, int b, int c);
  // Four corners in turn (bottom-left, top-left, top-right, bottom-right), two triangles.
  void AddQuad(const Vector2& min, const Vector2& max, const Vector2& uvMin, const Vector2& uvMax, const Color32& color);

  void PopulateUIVertex(Vertex& out, int index) const { out = mVertices.at(static_cast<size_t>(index)); }
  void SetUIVertex(const Vertex& v, int index) { mVertices.at(static_cast<size_t>(index)) = v; }
  const std::vector<Vertex>& vertices() const { return mVertices; }

  // Into a mesh of one part; false (an error line, the mesh empty) when an index
  // points past the vertices.
  bool FillMesh(GraphicMesh& mesh, std::shared_ptr<const Texture> texture) const;

 private:
  std::vector<Vertex> mVertices;
  std::vector<uint32_t> mIndices;
};

}  // namespace Engine
