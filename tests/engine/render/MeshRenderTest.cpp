/*
 * Follows mesh data from the setters and asset files to the pixels it draws. The data tests look
 * at return values, the log and what the mesh kept. The drawing tests open the device first, add
 * an orthographic camera, build objects with MakeMesh and sample one frame. A world point lands at
 * pixel 80 + 9x, 45 + 9y, with rows counted from the bottom.
 */
#include <memory>

#include "engine/assets/Resources.h"
#include "engine/render/Graphics.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/types/EngineTypes.h"
#include "tests/engine/render/RenderFixture.h"

namespace {

using ArboTest::PixelNear;
using Engine::Material;
using Engine::Mesh;
using Engine::Vector2;
using Engine::Vector3;

// 90 rows cover 10 world units. The fixture's screen size and its camera's size must change
// together with this number.
constexpr int kUnit = 9;  // pixels a world unit at 160 x 90, orthographic size 5

// Two quads side by side: the left one sub-mesh 0, the right one sub-mesh 1.
std::shared_ptr<Mesh> TwoQuads() {
  auto mesh = std::make_shared<Mesh>();
  mesh->SetName("Pair");
  // Vertices go in first because triangle indices are checked against them, and the sub-mesh count
  // comes before the list for sub-mesh 1. EXPECT is used because ASSERT cannot return from a
  // function that has a result. The gap from x = -1 to 1 leaves background to sample.
  EXPECT_TRUE(mesh->SetVertices({{-4, -1, 0}, {-4, 1, 0}, {-1, 1, 0}, {-1, -1, 0},
                                 {1, -1, 0}, {1, 1, 0}, {4, 1, 0}, {4, -1, 0}}));
  EXPECT_TRUE(mesh->SetSubMeshCount(2));
  EXPECT_TRUE(mesh->SetTriangles({0, 1, 2, 0, 2, 3}, 0));
  EXPECT_TRUE(mesh->SetTriangles({4, 5, 6, 4, 6, 7}, 1));
  return mesh;
}

// No texture is set, and the tests expect the plain colour back.
std::shared_ptr<Material> Unlit(const Engine::Color& color) {
  auto m = std::make_shared<Material>("Unlit/Texture");
  m->color = color;
  return m;
}

class MeshRenderTest : public ArboTest::RenderTest {
 protected:
  // The filter holds the mesh and the renderer the materials, on the same object. A material's
  // place in the list is the sub-mesh it draws.
  Engine::MeshRenderer* MakeMesh(const std::string& name, std::shared_ptr<Mesh> mesh,
                                 std::vector<std::shared_ptr<Material>> materials, const Vector3& at = {0, 0, 0}) {
    Engine::GameObject* go = Engine::GameObject::Create(name);
    go->transform()->localPosition = at;
    go->AddComponent<Engine::MeshFilter>()->sharedMesh = std::move(mesh);
    auto* r = go->AddComponent<Engine::MeshRenderer>();
    r->sharedMaterials = std::move(materials);
    return r;
  }
};

TEST_F(MeshRenderTest, BadDataIsRefusedAndTheMeshKeepsWhatItHad) {
  auto mesh = TwoQuads();
  // Held as a separate value, so the comparison at the end shows whether a refused call changed
  // the mesh.
  const auto before = mesh->triangles();
  EXPECT_FALSE(mesh->SetTriangles({0, 1, 9}, 0));
  EXPECT_TRUE(LogContains("Mesh \"Pair\" triangles of sub-mesh 0: index 9 is outside the 8 vertices; refused"));
  EXPECT_FALSE(mesh->SetTriangles({0, 1}, 1));
  EXPECT_TRUE(LogContains("2 indices do not make whole triangles"));
  // The mesh has two sub-meshes; a list for a sub-mesh past them is refused rather than making new
  // ones.
  EXPECT_FALSE(mesh->SetTriangles({0, 1, 2}, 5));
  EXPECT_FALSE(mesh->SetUVs({{0, 0}, {1, 1}}));
  EXPECT_TRUE(LogContains("Mesh \"Pair\" uv: 2 UVs for 8 vertices; refused"));
  EXPECT_FALSE(mesh->SetColors({Engine::Color{}}));
  // Fewer vertices are refused while a triangle still uses a higher one, so a mesh has to drop
  // those triangles before it can shrink.
  EXPECT_FALSE(mesh->SetVertices({{0, 0, 0}, {1, 0, 0}}));
  EXPECT_TRUE(LogContains("Mesh \"Pair\" vertices: 2 vertices, but the triangles use vertex 7; refused"));
  EXPECT_FALSE(mesh->SetTriangles({0, -1, 2}, 0));
  EXPECT_FALSE(mesh->SetSubMeshCount(-1));
  EXPECT_EQ(mesh->vertexCount(), 8);
  EXPECT_EQ(mesh->triangles(), before);
  EXPECT_EQ(mesh->Problem(), "");
}

TEST_F(MeshRenderTest, MoreVerticesResizeTheUvsAndColoursThatAreSet) {
  auto mesh = std::make_shared<Mesh>();
  ASSERT_TRUE(mesh->SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
  ASSERT_TRUE(mesh->SetUVs({{0, 0}, {1, 0}, {0, 1}}));
  // Going from 3 to 4 vertices fills the UVs up to 4, while colours that were never set stay
  // empty. The bounds follow without a separate call.
  ASSERT_TRUE(mesh->SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}));
  EXPECT_EQ(mesh->uv().size(), 4u);
  EXPECT_TRUE(mesh->colors().empty());
  EXPECT_EQ(mesh->bounds().center, Vector3(0.5f, 0.5f, 0));
  // Extents are half sizes: the box runs from 0 to 1 in x and y and is flat in z.
  EXPECT_EQ(mesh->bounds().extents, Vector3(0.5f, 0.5f, 0));
}

TEST_F(MeshRenderTest, AMeshFileWhoseFieldsDisagreeLoadsEmpty) {
  Engine::RegisterEngineTypes();
  WriteAppFile("Resources/Meshes/bad.asset", R"({"type": "Mesh", "fields": {
      "vertices": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], "subMeshes": [[0, 1, 7]]}})");
  WriteAppFile("Resources/Meshes/short.asset", R"({"type": "Mesh", "fields": {
      "vertices": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], "uv": [[0, 0]], "subMeshes": [[0, 1, 2]]}})");
  WriteAppFile("Resources/Meshes/good.asset", R"({"type": "Mesh", "fields": {
      "vertices": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], "colors": [[1, 0, 0, 1], [0, 1, 0, 1], [0, 0, 1, 1]],
      "subMeshes": [[0, 1, 2]]}})");
  auto bad = Engine::Resources::Load<Mesh>("Meshes/bad");
  // A file whose data disagrees still gives a mesh object, an empty one, so a null check alone
  // does not tell that loading went wrong.
  ASSERT_NE(bad, nullptr);
  EXPECT_EQ(bad->vertexCount(), 0);
  EXPECT_EQ(bad->subMeshCount(), 0);
  // The file holds no name; the "bad" in the message comes from the file's own name.
  EXPECT_TRUE(LogContains("Resources/Meshes/bad.asset: Mesh \"bad\": sub-mesh 0: index 7 is outside the 3 vertices; loaded empty"));
  auto shortUv = Engine::Resources::Load<Mesh>("Meshes/short");
  ASSERT_NE(shortUv, nullptr);
  EXPECT_EQ(shortUv->vertexCount(), 0);
  EXPECT_TRUE(LogContains("1 UVs for 3 vertices; loaded empty"));
  auto good = Engine::Resources::Load<Mesh>("Meshes/good");
  ASSERT_NE(good, nullptr);
  EXPECT_EQ(good->vertexCount(), 3);
  EXPECT_EQ(good->GetTriangles(0), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(good->bounds().max(), Vector3(1, 1, 0));
}

TEST_F(MeshRenderTest, EachSubMeshDrawsWithItsOwnMaterial) {
  ASSERT_TRUE(OpenGl());
  OrthoCamera();
  MakeMesh("Pair", TwoQuads(), {Unlit({1, 0, 0, 1}), Unlit({0, 1, 0, 1})});
  const Engine::PixelImage frame = Frame();
  // Pixel 62 is x = -2, inside the left quad, and pixel 98 is x = 2, inside the right. Pixel 80
  // falls in the gap and shows the background.
  EXPECT_TRUE(PixelNear(frame, 80 - 2 * kUnit, 45, {255, 0, 0, 255}));
  EXPECT_TRUE(PixelNear(frame, 80 + 2 * kUnit, 45, {0, 255, 0, 255}));
  EXPECT_TRUE(PixelNear(frame, 80, 45, {0, 0, 0, 255}));
  EXPECT_EQ(Engine::Graphics::stats().drawCalls, 2);
}

TEST_F(MeshRenderTest, SubMeshesPastTheMaterialsAreNotDrawnAndAnEmptySlotIsTheErrorShader) {
  ASSERT_TRUE(OpenGl());
  OrthoCamera();
  // One material for two sub-meshes: the right quad is left out and the background stays.
  Engine::MeshRenderer* r = MakeMesh("Pair", TwoQuads(), {Unlit({0, 0, 1, 1})});
  Engine::PixelImage frame = Frame();
  EXPECT_TRUE(PixelNear(frame, 80 - 2 * kUnit, 45, {0, 0, 255, 255}));
  EXPECT_TRUE(PixelNear(frame, 80 + 2 * kUnit, 45, {0, 0, 0, 255}));
  // An empty slot is not the same as a missing one: its sub-mesh is drawn, in magenta.
  r->sharedMaterials = {nullptr, Unlit({0, 0, 1, 1})};
  frame = Frame();
  EXPECT_TRUE(PixelNear(frame, 80 - 2 * kUnit, 45, {255, 0, 255, 255}));
  EXPECT_TRUE(PixelNear(frame, 80 + 2 * kUnit, 45, {0, 0, 255, 255}));
}

TEST_F(MeshRenderTest, VertexColoursAndTheObjectsTransformApply) {
  ASSERT_TRUE(OpenGl());
  OrthoCamera();
  auto mesh = std::make_shared<Mesh>();
  ASSERT_TRUE(mesh->SetVertices({{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}}));
  ASSERT_TRUE(mesh->SetColors({{1, 1, 0, 1}, {1, 1, 0, 1}, {1, 1, 0, 1}, {1, 1, 0, 1}}));
  // Without a sub-mesh number the list goes into a new mesh that was never given a sub-mesh count.
  ASSERT_TRUE(mesh->SetTriangles({0, 1, 2, 0, 2, 3}));
  Engine::MeshRenderer* r = MakeMesh("Quad", mesh, {std::make_shared<Material>("Sprites/Default")}, {-5, 2, 0});
  r->transform()->localScale = {2, 1, 1};
  const Engine::PixelImage frame = Frame();
  // Scaled to 4 units wide around x = -5, the quad's left edge is at -7, pixel 17. The samples at
  // 20 and 14 lie on either side; unscaled, the edge would be at pixel 26 and the first sample
  // would miss.
  EXPECT_TRUE(PixelNear(frame, 80 - 5 * kUnit - 2 * kUnit + 3, 45 + 2 * kUnit, {255, 255, 0, 255}));
  EXPECT_TRUE(PixelNear(frame, 80 - 5 * kUnit - 2 * kUnit - 3, 45 + 2 * kUnit, {0, 0, 0, 255}));
  // The renderer's bounds are in world space, with position and scale applied.
  EXPECT_EQ(r->bounds().center, Vector3(-5, 2, 0));
  EXPECT_EQ(r->bounds().extents, Vector3(2, 1, 0));
}

TEST_F(MeshRenderTest, ALargeMeshDrawsWithItsMatrixAlone) {
  ASSERT_TRUE(OpenGl());
  OrthoCamera();
  // A strip of 200 quads (800 vertices) from x = -2 to 2.
  std::vector<Vector3> v;
  std::vector<int> t;
  for (int i = 0; i < 200; ++i) {
    const float x0 = -2 + i * 0.02f, x1 = x0 + 0.02f;
    // Quads share no vertices, so b is the first of this quad's four: the second quad has b = 4
    // and the indices 4, 5, 6, 4, 6, 7.
    const int b = static_cast<int>(v.size());
    v.insert(v.end(), {{x0, -1, 0}, {x0, 1, 0}, {x1, 1, 0}, {x1, -1, 0}});
    t.insert(t.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
  }
  auto mesh = std::make_shared<Mesh>();
  ASSERT_TRUE(mesh->SetVertices(v));
  ASSERT_TRUE(mesh->SetTriangles(t));
  // Both strips use this one material, so a difference in material cannot be what keeps their
  // draws apart.
  auto red = Unlit({1, 0, 0, 1});
  MakeMesh("Strip", mesh, {red}, {3, 0, 0});
  MakeMesh("Other strip", mesh, {red}, {-3, 0, 0});
  const Engine::PixelImage frame = Frame();
  EXPECT_TRUE(PixelNear(frame, 80 + 3 * kUnit, 45, {255, 0, 0, 255}));
  EXPECT_TRUE(PixelNear(frame, 80 - 3 * kUnit, 45, {255, 0, 0, 255}));
  // Same mesh and same material, yet two calls: the strips are not merged into one batch.
  EXPECT_EQ(Engine::Graphics::stats().drawCalls, 2);
}

TEST_F(MeshRenderTest, MeshOfTheFilterIsItsOwnCopy) {
  auto shared = TwoQuads();
  Engine::GameObject* go = Engine::GameObject::Create("M");
  auto* filter = go->AddComponent<Engine::MeshFilter>();
  filter->sharedMesh = shared;
  // The first call makes the copy and later calls return that same one, so edits through it gather
  // in one place.
  auto own = filter->mesh();
  ASSERT_NE(own, shared);
  EXPECT_EQ(own->GetName(), "Pair Instance");
  EXPECT_EQ(filter->mesh(), own);
  EXPECT_EQ(own->triangles(), shared->triangles());
  // Editing the copy leaves the shared mesh, and whoever else uses it, unchanged.
  ASSERT_TRUE(own->SetTriangles({0, 1, 2}, 0));
  EXPECT_NE(own->triangles(), shared->triangles());
}

}  // namespace
