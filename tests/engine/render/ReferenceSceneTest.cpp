/*
 * Renders two fixed scenes at 256 x 144 and compares them with stored pictures, then checks what a
 * failed comparison leaves behind. The textures are built in code with hard texel edges, so the
 * scenes need no image assets. Any change to a scene's objects, colours or order changes its
 * picture, which then has to be recorded again with ARBO_RECORD_REFERENCES=1. The last test
 * borrows the first scene's reference and needs it to exist.
 */
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/assets/Texture2D.h"
#include "engine/render/Graphics.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "tests/engine/render/RenderFixture.h"

namespace {

using ArboTest::MatchesReference;
using Engine::Color;
using Engine::Texture2D;
using Engine::Vector3;

// Edge pixels may round another way on another CPU; a handful may differ.
constexpr int kEdgePixels = 24;

// Blue where x + y is even, yellow where it is odd, so texel (0, 0) is blue.
std::shared_ptr<Texture2D> Checker() {
  auto t = std::make_shared<Texture2D>(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) t->SetPixel(x, y, (x + y) % 2 ? Color{1, 0.9f, 0.2f, 1} : Color{0.2f, 0.3f, 0.9f, 1});
  t->Apply();
  // Point filtering keeps the borders between texels sharp when the sprite is enlarged or turned.
  t->filterMode = Engine::FilterMode::Point;
  return t;
}

std::shared_ptr<Texture2D> Disc() {
  auto t = std::make_shared<Texture2D>(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // 7.5 is the middle of texels 0 to 15. Texel (1, 7) is about 6.5 away and opaque; (0, 7) is
      // about 7.5 away and clear. The colour is white throughout, so the sprite's own colour
      // decides the tint.
      const float d = std::hypot(x - 7.5f, y - 7.5f);
      t->SetPixel(x, y, {1, 1, 1, d < 7 ? 1.0f : 0.0f});
    }
  t->Apply();
  t->filterMode = Engine::FilterMode::Point;
  return t;
}

class ReferenceSceneTest : public ArboTest::RenderTest {
 protected:
  void SetUp() override {
    // The base sets its smaller screen here, so the larger size has to come after it. Both are
    // 16:9, so the camera sees the same area.
    RenderTest::SetUp();
    Engine::Screen::SetResolution(256, 144);
  }
  Engine::SpriteRenderer* Sprite(const std::string& name, std::shared_ptr<Texture2D> texture, const Vector3& at,
                                 float pixelsPerUnit, const Color& color = {1, 1, 1, 1}) {
    Engine::GameObject* go = Engine::GameObject::Create(name);
    go->transform()->localPosition = at;
    auto* r = go->AddComponent<Engine::SpriteRenderer>();
    // The sprite's world size is the texture size over pixelsPerUnit, and the pivot of one half
    // centres it on the given position.
    r->sprite = Engine::Sprite::Create(std::move(texture), {}, {0.5f, 0.5f}, pixelsPerUnit);
    r->color = color;
    return r;
  }
};

TEST_F(ReferenceSceneTest, SpritesMeshesAndLines) {
  ASSERT_TRUE(OpenGl());
  OrthoCamera("Camera", {0.1f, 0.12f, 0.2f, 1});
  Sprite("Board", Checker(), {-4, 0, 0}, 1.6f);  // 5 x 5 units
  Engine::SpriteRenderer* turned = Sprite("Turned", Checker(), {1.5f, 1.5f, 0}, 4);
  turned->transform()->SetLocalEulerAngles({0, 0, 30});
  Sprite("Red disc", Disc(), {3, -1.5f, 0}, 4, {1, 0.2f, 0.2f, 0.7f});
  // The discs are 4 units wide and 1 apart in x, so they overlap. Both are partly transparent,
  // which makes the blended colour depend on green being drawn second.
  Sprite("Green disc", Disc(), {4, -1, 0}, 4, {0.2f, 1, 0.3f, 0.7f})->sortingOrder = 1;
  auto mesh = std::make_shared<Engine::Mesh>();
  ASSERT_TRUE(mesh->SetVertices({{0, 0, 0}, {1.5f, 3, 0}, {3, 0, 0}}));
  ASSERT_TRUE(mesh->SetColors({{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}}));
  ASSERT_TRUE(mesh->SetTriangles({0, 1, 2}));
  Engine::GameObject* tri = Engine::GameObject::Create("Triangle");
  tri->transform()->localPosition = {4.5f, 1, 0};
  tri->AddComponent<Engine::MeshFilter>()->sharedMesh = mesh;
  tri->AddComponent<Engine::MeshRenderer>()->sharedMaterials = {std::make_shared<Engine::Material>("Sprites/Default")};
  // The lines are queued after the step and drawn by the direct RenderFrame call below, which is
  // why this test does not go through Frame().
  Step();
  for (int i = 0; i < 5; ++i)
    Engine::Graphics::DrawLine({-8.5f, -4.2f + i * 0.5f, 0}, {-1.0f, -3.2f + i * 0.5f, 0}, {1, 1, 1, 1});
  Engine::RenderSystem::Get().RenderFrame();
  EXPECT_TRUE(MatchesReference(Engine::RenderSystem::Get().ReadScreen(), "sprites_meshes_lines", 3, kEdgePixels));
}

TEST_F(ReferenceSceneTest, DepthMasksClipsAndAnOverlay) {
  ASSERT_TRUE(OpenGl());
  Engine::Camera* cam = OrthoCamera("Camera", {0.9f, 0.9f, 0.85f, 1});
  // The helper's camera keeps its place at z = -10 and its background; just the projection is
  // changed.
  cam->orthographic = false;
  cam->fieldOfView = 60;
  // Two opaque quads crossing in depth: the depth buffer decides per pixel.
  auto quad = std::make_shared<Engine::Mesh>();
  // The quad slopes in depth, from z = -1 at its left edge to z = 1 at its right.
  ASSERT_TRUE(quad->SetVertices({{-2, -1.5f, -1}, {-2, 1.5f, -1}, {2, 1.5f, 1}, {2, -1.5f, 1}}));
  ASSERT_TRUE(quad->SetTriangles({0, 1, 2, 0, 2, 3}));
  for (auto [name, x, flip, color] : {std::tuple{"A", -1.0f, false, Color{0.8f, 0.2f, 0.1f, 1}},
                                      std::tuple{"B", 1.0f, true, Color{0.1f, 0.4f, 0.8f, 1}}}) {
    Engine::GameObject* go = Engine::GameObject::Create(name);
    go->transform()->localPosition = {x, 0, 0};
    // Mirroring reverses the slope, and also the winding of the triangles. A has z = (x + 1) / 2
    // and B has z = (1 - x) / 2, so they cross at x = 0: at x = -0.5 A is nearer, 0.25 against
    // 0.75, and at x = 0.5 B is.
    if (flip) go->transform()->localScale = {-1, 1, 1};
    go->AddComponent<Engine::MeshFilter>()->sharedMesh = quad;
    auto material = std::make_shared<Engine::Material>("Unlit/Texture");
    material->color = color;
    go->AddComponent<Engine::MeshRenderer>()->sharedMaterials = {material};
  }
  // The overlay: a panel whose stencil masks its content, text-like glyphs from an
  // alpha atlas, and a clipped bar.
  auto atlas = std::make_shared<Texture2D>(8, 8, Engine::TextureFormat::Alpha8);
  // Column 1, row 6 and the diagonal make a shape that looks different when flipped or turned.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) atlas->SetPixel(x, y, {0, 0, 0, (x == 1 || y == 6 || x == y) ? 1.0f : 0.0f});
  atlas->Apply();
  atlas->filterMode = Engine::FilterMode::Point;
  auto ui = std::make_shared<Engine::Material>("TGShader/Color");
  // The lambda refers to ui and atlas in this test and puts plain pointers to them into the draw
  // items, so both must stay alive until Frame() has run.
  Engine::RenderSystem::Get().AddOverlaySubmitter([&](const Engine::CameraView&, Engine::DrawList& list) {
    auto rect = [&](float x0, float y0, float x1, float y1, const Color& color, Engine::DrawItem item) {
      const Engine::Color32 c = Engine::Color32::Of(color);
      const Engine::Vertex v[] = {{{x0, y0, 0}, {0, 0}, c}, {{x0, y1, 0}, {0, 1}, c},
                                  {{x1, y1, 0}, {1, 1}, c}, {{x1, y0, 0}, {1, 0}, c}};
      const uint32_t i[] = {0, 1, 2, 0, 2, 3};
      list.Add(item, v, i);
    };
    Engine::DrawItem panel;
    panel.material = ui.get();
    panel.stencil = Engine::StencilState{Engine::CompareFunction::Always, 1, 255, 255, Engine::StencilOp::Replace};
    rect(16, 16, 112, 64, {0, 0, 0, 0.6f}, panel);
    // Copying the panel keeps its material. The higher order puts these items after the panel,
    // which must have written its 1 into the stencil before they test for it.
    Engine::DrawItem masked = panel;
    masked.key.order = 1;
    masked.stencil = Engine::StencilState{Engine::CompareFunction::Equal, 1, 255, 0};
    // The panel ends at x = 112 and y = 64, so of this bar just 96 to 112 by 40 to 64 should
    // remain.
    rect(96, 40, 140, 80, {1, 0.8f, 0, 1}, masked);
    Engine::DrawItem glyph = masked;
    glyph.texture = atlas.get();
    // Glyphs start at 24, 44, 64 and 84 and are 16 wide; the last ends at 100, still inside the
    // panel. An atlas texel covers 2 x 2 pixels.
    for (int n = 0; n < 4; ++n) rect(24.0f + n * 20, 24, 40.0f + n * 20, 40, {1, 1, 1, 1}, glyph);
    // A fresh item, so the panel's stencil settings do not carry over.
    Engine::DrawItem clipped;
    clipped.material = ui.get();
    clipped.key.order = 2;
    // The bar runs from 120 to 250 in x and is cut at both ends, to 150 and 230.
    clipped.clipRect = Engine::Vector4(150, 0, 230, 144);
    rect(120, 100, 250, 120, {0.2f, 0.7f, 0.3f, 1}, clipped);
  });
  EXPECT_TRUE(MatchesReference(Frame(), "depth_masks_overlay", 3, kEdgePixels));
}

TEST_F(ReferenceSceneTest, AMismatchWritesTheActualFrameAndADiffBesideTheLog) {
  ASSERT_TRUE(OpenGl());
  OrthoCamera("Camera", {1, 0, 1, 1});
  const Engine::PixelImage frame = Frame();
  const std::filesystem::path actual = ArboTest::TestOutputDir() / "sprites_meshes_lines.actual.png";
  const std::filesystem::path diff = ArboTest::TestOutputDir() / "sprites_meshes_lines.diff.png";
  // Files from an earlier run would satisfy the checks below, so they go first.
  std::filesystem::remove(actual);
  std::filesystem::remove(diff);
  // This has to come before MatchesReference: while recording, the plain magenta frame could
  // replace the first scene's picture.
  if (const char* record = std::getenv("ARBO_RECORD_REFERENCES"); record && std::string(record) == "1")
    GTEST_SKIP() << "recording references";
  const ::testing::AssertionResult result = MatchesReference(frame, "sprites_meshes_lines");
  EXPECT_FALSE(result);
  // The text tells a real pixel difference from other failures, such as a missing reference.
  EXPECT_NE(std::string(result.message()).find("pixels differ from"), std::string::npos) << result.message();
  EXPECT_TRUE(std::filesystem::exists(actual));
  EXPECT_TRUE(std::filesystem::exists(diff));
  // The mismatch was intended, so its pictures are not left behind to look like a real failure.
  std::filesystem::remove(actual);
  std::filesystem::remove(diff);
  // A reference that does not exist fails the comparison, and the message says how to record it.
  const ::testing::AssertionResult missing = MatchesReference(frame, "no_such_reference");
  EXPECT_FALSE(missing);
  EXPECT_NE(std::string(missing.message()).find("ARBO_RECORD_REFERENCES=1 records it"), std::string::npos);
}

}  // namespace
