/*
 * Checks how many draw calls, rebuilt meshes and texture uploads a frame costs. Each test builds a
 * scene of sprites or small meshes, draws a frame and reads the counters from Graphics, then often
 * changes one thing and draws again. Items are merged only while neighbours in drawing order share
 * both material and texture, so the expected counts follow from that order.
 */
#include <memory>

#include "engine/assets/Texture2D.h"
#include "engine/render/Graphics.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SortingLayer.h"
#include "engine/render/SpriteRenderer.h"
#include "tests/engine/render/RenderFixture.h"

namespace {

using Engine::Graphics;
using Engine::RenderStats;

// Each call makes a separate texture, so two pictures don't batch together even in the same
// colour. The index walks the 2 x 2 pixels row by row: 2 becomes (0, 1).
std::shared_ptr<Engine::Texture2D> Picture(const Engine::Color& c) {
  auto t = std::make_shared<Engine::Texture2D>(2, 2);
  for (int i = 0; i < 4; ++i) t->SetPixel(i % 2, i / 2, c);
  t->Apply();
  return t;
}

class BatchingTest : public ArboTest::RenderTest {
 protected:
  Engine::SpriteRenderer* MakeSprite(const std::shared_ptr<Engine::Texture2D>& texture, float x) {
    Engine::GameObject* go = Engine::GameObject::Create("Sprite");
    go->transform()->localPosition = {x, 0, 0};
    auto* r = go->AddComponent<Engine::SpriteRenderer>();
    // 2 pixels at 4 per unit make a sprite half a unit wide, so sprites one unit apart don't
    // overlap.
    r->sprite = Engine::Sprite::Create(texture, {}, {0.5f, 0.5f}, 4);
    return r;
  }
  // The counters belong to the last frame drawn, so they are read right after it.
  RenderStats DrawnStats() {
    Frame();
    return Graphics::stats();
  }
};

TEST_F(BatchingTest, NeighboursWithOneMaterialAndTextureShareADrawCall) {
  ASSERT_TRUE(OpenGl());
  OrthoCamera();
  auto texture = Picture({1, 0, 0, 1});
  for (int i = 0; i < 10; ++i) MakeSprite(texture, static_cast<float>(i) - 5);
  const RenderStats s = DrawnStats();
  EXPECT_EQ(s.cameras, 1);
  EXPECT_EQ(s.items, 10);
  EXPECT_EQ(s.drawCalls, 1);
  // Each sprite is a quad of 4 vertices and 2 triangles: ten give 40 and 20.
  EXPECT_EQ(s.vertices, 40);
  EXPECT_EQ(s.triangles, 20);
  EXPECT_EQ(s.textureUploads, 1);
}

TEST_F(BatchingTest, AnotherTextureBetweenThemBreaksTheBatch) {
  ASSERT_TRUE(OpenGl());
  OrthoCamera();
  auto red = Picture({1, 0, 0, 1}), blue = Picture({0, 0, 1, 1});
  std::vector<Engine::SpriteRenderer*> sprites;
  for (int i = 0; i < 10; ++i) sprites.push_back(MakeSprite(i % 2 ? blue : red, static_cast<float>(i) - 5));
  // Red and blue alternate, so no two neighbours share a texture.
  EXPECT_EQ(DrawnStats().drawCalls, 10);
  // Ordered so each texture's sprites are neighbours: two calls.
  for (int i = 0; i < 10; ++i) sprites[static_cast<size_t>(i)]->sortingOrder = i % 2;
  EXPECT_EQ(DrawnStats().drawCalls, 2);
  // Another material breaks them as another texture does.
  sprites[4]->SetSharedMaterial(std::make_shared<Engine::Material>("Sprites/Default"));
  // Sprite 4 sits in the middle of the red run 0, 2, 4, 6, 8 and splits it into three calls; the
  // blue run is the fourth. A separate Material object is enough to do this.
  EXPECT_EQ(DrawnStats().drawCalls, 4);
}

TEST_F(BatchingTest, SmallMeshesShareOneVertexBufferAndChangedOnesCountAsRebuilt) {
  ASSERT_TRUE(OpenGl());
  OrthoCamera();
  auto material = std::make_shared<Engine::Material>("Unlit/Texture");
  std::vector<std::shared_ptr<Engine::Mesh>> meshes;
  for (int i = 0; i < 6; ++i) {
    auto mesh = std::make_shared<Engine::Mesh>();
    ASSERT_TRUE(mesh->SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}}));
    ASSERT_TRUE(mesh->SetTriangles({0, 1, 2}));
    Engine::GameObject* go = Engine::GameObject::Create("Mesh");
    go->transform()->localPosition = {static_cast<float>(i) - 3, 0, 0};
    go->AddComponent<Engine::MeshFilter>()->sharedMesh = mesh;
    // All six share one Material object; one apiece would break the batch.
    go->AddComponent<Engine::MeshRenderer>()->sharedMaterials = {material};
    meshes.push_back(mesh);
  }
  RenderStats s = DrawnStats();
  EXPECT_EQ(s.drawCalls, 1);
  EXPECT_EQ(s.vertices, 18);
  EXPECT_EQ(s.meshesRebuilt, 6);
  s = DrawnStats();
  // Nothing changed since the last frame, so no mesh is rebuilt, though all are drawn again.
  EXPECT_EQ(s.meshesRebuilt, 0);
  ASSERT_TRUE(meshes[2]->SetVertices({{0, 0, 0}, {0, 2, 0}, {2, 2, 0}}));
  s = DrawnStats();
  // Just the changed mesh is rebuilt, and it stays in the shared batch.
  EXPECT_EQ(s.meshesRebuilt, 1);
  EXPECT_EQ(s.drawCalls, 1);
}

TEST_F(BatchingTest, SubmittersReportTheMeshesTheyRebuilt) {
  ASSERT_TRUE(OpenGl());
  OrthoCamera();
  Step();
  // Counts reported before the frame is rendered add up, 3 and the default 1, and are included in
  // that frame's stats. The next frame starts again from zero.
  Graphics::CountMeshRebuilt(3);
  Graphics::CountMeshRebuilt();
  Engine::RenderSystem::Get().RenderFrame();
  EXPECT_EQ(Graphics::stats().meshesRebuilt, 4);
  EXPECT_EQ(DrawnStats().meshesRebuilt, 0);
}

TEST_F(BatchingTest, SortingDecidesWhoAreNeighbours) {
  ASSERT_TRUE(OpenGl());
  OrthoCamera();
  // Layers are drawn in the order listed, so Top comes after Default.
  Engine::SortingLayer::SetLayers({"Default", "Top"});
  auto green = Picture({0, 1, 0, 1}), red = Picture({1, 0, 0, 1});
  MakeSprite(green, -2);
  Engine::SpriteRenderer* between = MakeSprite(red, 0);
  MakeSprite(green, 2);
  // With equal sorting the red sprite falls between the green ones: green, red, green.
  EXPECT_EQ(DrawnStats().drawCalls, 3);
  between->sortingLayerName = "Top";  // drawn last: the two green ones meet
  EXPECT_EQ(DrawnStats().drawCalls, 2);
}

}  // namespace
