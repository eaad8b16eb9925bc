#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Math.h"
#include "engine/render/Bounds.h"

namespace Engine {

// Triangles over shared vertices: positions, UVs and colours (one each per
// vertex, or none), and sub-meshes of indices (each drawn with its own material).
// Data from scripts and content is checked: a setter that would leave an index
// past the vertices or a list of the wrong length is refused (error log, mesh
// unchanged); an asset file whose fields disagree loads as an empty mesh. As an
// asset file: {"type": "Mesh", "fields": {"vertices": [[x, y, z], ...], "uv":
// [[u, v], ...], "colors": [[r, g, b, a], ...], "subMeshes": [[0, 1, 2, ...], ...]}}.
class Mesh final : public ScriptableObject {
  ARBO_TYPE(Mesh, ScriptableObject)
 public:
  static constexpr auto SerialisedFields() {
    return std::tuple{FieldDef{"vertices", &Mesh::mVertices}, FieldDef{"uv", &Mesh::mUV},
                      FieldDef{"colors", &Mesh::mColors}, FieldDef{"subMeshes", &Mesh::mSubMeshes}};
  }

  // A new mesh with the same data, named "<name> Instance".
  std::shared_ptr<Mesh> Clone() const;

  const std::vector<Vector3>& vertices() const { return mVertices; }
  const std::vector<Vector2>& uv() const { return mUV; }
  const std::vector<Color>& colors() const { return mColors; }
  int vertexCount() const { return static_cast<int>(mVertices.size()); }
  int subMeshCount() const { return static_cast<int>(mSubMeshes.size()); }

  // A different count resizes the UVs (0) and colours (white) that are set; fewer
  // vertices than an index needs is refused.
  bool SetVertices(std::vector<Vector3> vertices);
  // Empty, or one per vertex.
  bool SetUVs(std::vector<Vector2> uv);
  bool SetColors(std::vector<Color> colors);
  // New sub-meshes are empty; fewer drop the last ones.
  bool SetSubMeshCount(int count);
  // Three indices a triangle, each below vertexCount(); the sub-mesh must exist
  // (0 always may: it is made).
  bool SetTriangles(std::vector<int> triangles, int subMesh = 0);
  const std::vector<int>& GetTriangles(int subMesh) const;
  // Every sub-mesh's indices, in order; setting makes one sub-mesh of them.
  std::vector<int> triangles() const;

  void Clear();
  Bounds bounds() const { return mBounds; }
  void RecalculateBounds();
  // Moves on with every change, so what caches the data can tell.
  uint64_t version() const { return mVersion; }

  // Why the data does not hold together, or "" when it does.
  std::string Problem() const;
  void OnFieldsRead(const std::string& source) override;

 private:
  bool Refuse(const std::string& what, const std::string& why) const;
  void Changed();

  std::vector<Vector3> mVertices;
  std::vector<Vector2> mUV;
  std::vector<Color> mColors;
  std::vector<std::vector<int>> mSubMeshes;
  Bounds mBounds;
  uint64_t mVersion = 1;
};

}  // namespace Engine
