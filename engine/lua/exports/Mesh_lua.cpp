/*
 * Lets scripts build and edit meshes from plain lists of vertices, UVs, colours and triangle
 * indices. Property setters and the Set methods lead to the same Mesh calls, but the methods hand
 * back the call's result while an assignment cannot.
 */
#include "engine/render/Mesh.h"

#include <memory>
#include <vector>

#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"

namespace Engine::Lua {

// Lists are copies: change one and assign it back. Data that does not hold
// together is refused with an error line and leaves the mesh as it was.
void BindMeshLua(LuaEnv& env) {
  ClassBinder<Mesh>(env, "Engine.Mesh")
      .Constructor([] { return std::make_shared<Mesh>(); })
      .Without("subMeshes")
      .Property("vertices", &Mesh::vertices, [](Mesh& m, std::vector<Vector3> v) { m.SetVertices(std::move(v)); })
      .Property("uv", &Mesh::uv, [](Mesh& m, std::vector<Vector2> uv) { m.SetUVs(std::move(uv)); })
      .Property("colors", &Mesh::colors, [](Mesh& m, std::vector<Color> c) { m.SetColors(std::move(c)); })
      .Property("triangles", &Mesh::triangles, [](Mesh& m, std::vector<int> t) {
        // Assigning triangles makes the mesh a single sub-mesh: with three present, the count
        // drops to one and the list goes into sub-mesh 0. If the new count is refused, the list is
        // not applied. To keep several sub-meshes, use SetTriangles with an index.
        if (m.SetSubMeshCount(1)) m.SetTriangles(std::move(t), 0);
      })
      .Property("subMeshCount", &Mesh::subMeshCount, [](Mesh& m, int n) { m.SetSubMeshCount(n); })
      .Property("vertexCount", &Mesh::vertexCount)
      .Property("bounds", &Mesh::bounds)
      .Method("SetVertices", [](Mesh& m, std::vector<Vector3> v) { return m.SetVertices(std::move(v)); })
      .Method("SetUVs", [](Mesh& m, std::vector<Vector2> uv) { return m.SetUVs(std::move(uv)); })
      .Method("SetColors", [](Mesh& m, std::vector<Color> c) { return m.SetColors(std::move(c)); })
      .Method("SetTriangles", [](Mesh& m, std::vector<int> t, int subMesh) { return m.SetTriangles(std::move(t), subMesh); })
      .Method("GetTriangles", [](const Mesh& m, int subMesh) { return m.GetTriangles(subMesh); })
      .Method("Clear", &Mesh::Clear)
      .Method("RecalculateBounds", &Mesh::RecalculateBounds);
}

}  // namespace Engine::Lua
