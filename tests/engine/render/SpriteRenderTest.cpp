/*
 * Checks sprites from two sides. Most tests build objects with MakeSprite, render a frame and
 * compare single pixels, turning world units into pixels with kUnit; they cover placement, tint,
 * flipping, sorting, slicing and material copies. The last two draw nothing: they write asset
 * files, parse a template that names them, instantiate it and read the fields of the resulting
 * SpriteRenderer. Those need RegisterEngineTypes() before the template is parsed.
 */
#include <memory>

#include "engine/assets/GameObjectTemplate.h"
#include "engine/assets/Instantiate.h"
#include "engine/render/SortingLayer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/types/EngineTypes.h"
#include "tests/engine/render/RenderFixture.h"
#include "tests/support/TestPictures.h"

namespace {

using ArboTest::PixelNear;
using Engine::Color32;
using Engine::Sprite;
using Engine::SpriteRenderer;
using Engine::Texture2D;
using Engine::Vector3;

// At 160 x 90 with an orthographic size of 5, a world unit is 9 pixels and the
// origin is pixel (80, 45).
constexpr int kUnit = 9;

// Apply comes after the last SetPixel, since pixels set that way reach the device only once
// applied. With the default size of 4 and MakeSprite's 2 pixels per unit the picture covers 2 x 2
// units, or 18 x 18 screen pixels.
std::shared_ptr<Texture2D> Solid(const Engine::Color& color, int size = 4) {
  auto t = std::make_shared<Texture2D>(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) t->SetPixel(x, y, color);
  t->Apply();
  return t;
}

class SpriteRenderTest : public ArboTest::RenderTest {
 protected:
  SpriteRenderer* MakeSprite(const std::string& name, std::shared_ptr<Texture2D> texture, const Vector3& at,
                             float pixelsPerUnit = 2) {
    Engine::GameObject* go = Engine::GameObject::Create(name);
    go->transform()->localPosition = at;
    SpriteRenderer* r = go->AddComponent<SpriteRenderer>();
    // The empty rect takes the whole texture. The pivot at one half puts the middle of the picture
    // on the object's position, and the size in units is the texture's size divided by
    // pixelsPerUnit.
    r->sprite = Sprite::Create(std::move(texture), {}, {0.5f, 0.5f}, pixelsPerUnit);
    return r;
  }
};

TEST_F(SpriteRenderTest, ASpriteDrawsWhereItsObjectIs) {
  ASSERT_TRUE(OpenGl());
  OrthoCamera();
  MakeSprite("Red", Solid({1, 0, 0, 1}), {3, 0, 0});  // 2 x 2 units around x = 3
  const Engine::PixelImage frame = Frame();
  // The centre is at x = 80 + 27 = 107 and the sprite reaches 9 pixels to each side, 98 to 116. So
  // 114 is still red, 118 is background, and so is the origin at 80. The 2-pixel margins keep the
  // checks off the edge itself.
  EXPECT_TRUE(PixelNear(frame, 80 + 3 * kUnit, 45, {255, 0, 0, 255}));
  EXPECT_TRUE(PixelNear(frame, 80 + 3 * kUnit + kUnit - 2, 45 + kUnit - 2, {255, 0, 0, 255}));
  EXPECT_TRUE(PixelNear(frame, 80 + 3 * kUnit + kUnit + 2, 45, {0, 0, 0, 255}));
  EXPECT_TRUE(PixelNear(frame, 80, 45, {0, 0, 0, 255}));
}

TEST_F(SpriteRenderTest, TheColourTintsAndAlphaBlendsOverWhatIsBehind) {
  ASSERT_TRUE(OpenGl());
  OrthoCamera("Camera", {1, 0, 0, 1});
  SpriteRenderer* r = MakeSprite("Half", Solid({1, 1, 1, 1}), {0, 0, 0});
  // Half of blue over half of the camera's red gives (0.5, 0, 0.5), which is 128, 0, 128. The
  // white texture leaves the renderer's colour as it is.
  r->color = {0, 0, 1, 0.5f};
  EXPECT_TRUE(PixelNear(Frame(), 80, 45, {128, 0, 128, 255}));
}

TEST_F(SpriteRenderTest, FlipMirrorsThePictureAroundThePivot) {
  ASSERT_TRUE(OpenGl());
  OrthoCamera();
  auto texture = std::make_shared<Texture2D>(2, 1);
  texture->SetPixel(0, 0, {1, 0, 0, 1});
  texture->SetPixel(1, 0, {0, 1, 0, 1});
  texture->Apply();
  texture->filterMode = Engine::FilterMode::Point;
  // At a quarter pixel per unit each texel is 4 units wide, so x = -2 and x = 2 fall in the middle
  // of the left and the right texel.
  SpriteRenderer* r = MakeSprite("Pair", texture, {0, 0, 0}, 0.25f);  // 8 x 4 units
  Engine::PixelImage frame = Frame();
  EXPECT_TRUE(PixelNear(frame, 80 - 2 * kUnit, 45, {255, 0, 0, 255}));
  EXPECT_TRUE(PixelNear(frame, 80 + 2 * kUnit, 45, {0, 255, 0, 255}));
  // With the pivot in the centre the flipped picture covers the same area, and the two sample
  // points just exchange colours.
  r->flipX = true;
  frame = Frame();
  EXPECT_TRUE(PixelNear(frame, 80 - 2 * kUnit, 45, {0, 255, 0, 255}));
  EXPECT_TRUE(PixelNear(frame, 80 + 2 * kUnit, 45, {255, 0, 0, 255}));
}

TEST_F(SpriteRenderTest, OrderAndSortingLayerDecideWhatIsOnTop) {
  ASSERT_TRUE(OpenGl());
  OrthoCamera();
  SpriteRenderer* red = MakeSprite("Red", Solid({1, 0, 0, 1}), {0, 0, 0});
  SpriteRenderer* green = MakeSprite("Green", Solid({0, 1, 0, 1}), {0, 0, 0});
  EXPECT_TRUE(PixelNear(Frame(), 80, 45, {0, 255, 0, 255}));  // same key: the later one
  red->sortingOrder = 1;
  EXPECT_TRUE(PixelNear(Frame(), 80, 45, {255, 0, 0, 255}));
  Engine::SortingLayer::SetLayers({"Back", "Default", "Front"});
  // Layers are listed from back to front, and the layer outranks the order: green with order 0 in
  // "Front" covers red with order 1 in "Default".
  green->sortingLayerName = "Front";
  EXPECT_TRUE(PixelNear(Frame(), 80, 45, {0, 255, 0, 255}));
  red->sortingLayerName = "Nowhere";  // an unknown layer draws as Default
  EXPECT_TRUE(PixelNear(Frame(), 80, 45, {0, 255, 0, 255}));
  EXPECT_EQ(Engine::SortingLayer::ValueOf("Nowhere"), Engine::SortingLayer::ValueOf("Default"));
}

TEST_F(SpriteRenderTest, FartherSpritesDrawFirstInTheTransparentQueue) {
  ASSERT_TRUE(OpenGl());
  OrthoCamera();
  // The nearer sprite is made first on purpose. Were creation order to decide, the blue one would
  // end on top; red wins only if distance is compared and the one at z = 2 is drawn before the one
  // at z = -1.
  MakeSprite("Near", Solid({1, 0, 0, 1}), {0, 0, -1});
  MakeSprite("Far", Solid({0, 0, 1, 1}), {0, 0, 2});
  EXPECT_TRUE(PixelNear(Frame(), 80, 45, {255, 0, 0, 255}));
}

TEST_F(SpriteRenderTest, SlicedStretchesTheMiddleAndKeepsTheBorder) {
  ASSERT_TRUE(OpenGl());
  OrthoCamera();
  // 8 x 8 pixels: a 2-pixel green border around a red middle.
  auto texture = std::make_shared<Texture2D>(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // Columns and rows 0, 1, 6 and 7 are the border, which leaves a red middle of 4 x 4 pixels.
      const bool edge = x < 2 || y < 2 || x >= 6 || y >= 6;
      texture->SetPixel(x, y, edge ? Engine::Color{0, 1, 0, 1} : Engine::Color{1, 0, 0, 1});
    }
  texture->Apply();
  texture->filterMode = Engine::FilterMode::Point;
  Engine::GameObject* go = Engine::GameObject::Create("Panel");
  SpriteRenderer* r = go->AddComponent<SpriteRenderer>();
  r->sprite = Sprite::Create(texture, {}, {0.5f, 0.5f}, 2, {2, 2, 2, 2});  // border 1 unit
  r->drawMode = Engine::SpriteDrawMode::Sliced;
  // In units, whatever the picture's own 4 x 4: on screen x 44 to 116 and y 27 to 63.
  r->size = {8, 4};
  const Engine::PixelImage frame = Frame();
  EXPECT_TRUE(PixelNear(frame, 80, 45, {255, 0, 0, 255}));
  EXPECT_TRUE(PixelNear(frame, 80 - 4 * kUnit + 4, 45, {0, 255, 0, 255}));  // the left border, 1 unit wide
  // This pixel, x = 57, tells slicing from plain stretching. The sliced border ends at 44 + 9 =
  // 53, so red is here; a picture stretched as a whole would have a border 2 units wide, up to 62,
  // and show green.
  EXPECT_TRUE(PixelNear(frame, 80 - 3 * kUnit + 4, 45, {255, 0, 0, 255}));
  // y = 59 lies in the top border, 54 to 63, so the height keeps its border as well as the width.
  EXPECT_TRUE(PixelNear(frame, 80, 45 + 2 * kUnit - 4, {0, 255, 0, 255}));  // the top border
  EXPECT_TRUE(PixelNear(frame, 80 - 4 * kUnit - 3, 45, {0, 0, 0, 255}));
}

TEST_F(SpriteRenderTest, MaterialMakesTheRenderersOwnCopyAndSharedMaterialDoesNot) {
  ASSERT_TRUE(OpenGl());
  OrthoCamera();
  auto shared = std::make_shared<Engine::Material>("Sprites/Default");
  shared->SetName("Tint");
  SpriteRenderer* left = MakeSprite("Left", Solid({1, 1, 1, 1}), {-3, 0, 0});
  SpriteRenderer* right = MakeSprite("Right", Solid({1, 1, 1, 1}), {3, 0, 0});
  left->SetSharedMaterial(shared);
  right->SetSharedMaterial(shared);
  // The first call copies the shared material and puts the copy in this renderer's place for it;
  // later calls return that copy. Reading through sharedMaterial() makes none, which is why the
  // right renderer still holds the original at the end.
  auto own = left->material();
  ASSERT_NE(own, shared);
  EXPECT_EQ(own->GetName(), "Tint (Instance)");
  EXPECT_EQ(left->material(), own);  // made once
  own->color = {0, 0, 1, 1};
  Engine::PixelImage frame = Frame();
  // The copy's blue shows on the left alone. The right one is still white, so writing to the copy
  // did not touch the shared material.
  EXPECT_TRUE(PixelNear(frame, 80 - 3 * kUnit, 45, {0, 0, 255, 255}));
  EXPECT_TRUE(PixelNear(frame, 80 + 3 * kUnit, 45, {255, 255, 255, 255}));
  shared->color = {0, 1, 0, 1};  // reaches only the renderer that still shares it
  frame = Frame();
  EXPECT_TRUE(PixelNear(frame, 80 - 3 * kUnit, 45, {0, 0, 255, 255}));
  EXPECT_TRUE(PixelNear(frame, 80 + 3 * kUnit, 45, {0, 255, 0, 255}));
  EXPECT_EQ(right->sharedMaterial(), shared);
}

TEST_F(SpriteRenderTest, TemplatesNameSpritesMaterialsAndLayers) {
  // Types are registered first, so that "Sprite", "Material" and "SpriteRenderer" in the texts
  // below can be matched to classes. Nothing is drawn in this test, hence no OpenGl() check.
  Engine::RegisterEngineTypes();
  WriteAppFile("Resources/Sprites/dot.asset",
               R"({"type": "Sprite", "fields": {"rect": [0, 0, 4, 4], "pivot": [0, 0], "pixelsPerUnit": 4,
                   "border": [1, 1, 1, 1]}})");
  // References leave out the "Resources/" folder and the extension: "Materials/tint" in the
  // template finds this file.
  WriteAppFile("Resources/Materials/tint.asset",
               R"({"type": "Material", "fields": {"shader": "Sprites/Default", "color": [0, 1, 1, 1],
                   "floats": {"_Cutoff": 0.5}, "vectors": {"_Offset": [1, 2, 3, 4]}, "renderQueue": 3100,
                   "shaderKeywords": ["A"]}})");
  auto tmpl = Engine::GameObjectTemplate::Parse("Dot", R"({"name": "Dot", "layer": 5, "components": [
      {"type": "SpriteRenderer", "fields": {"sprite": {"asset": "Sprites/dot"}, "color": [1, 0, 0, 1],
        "flipX": true, "sortingLayerName": "Front", "sortingOrder": 7, "drawMode": 1, "size": [3, 2],
        "sharedMaterials": [{"asset": "Materials/tint"}]}}]})",
                                                "dot.prefab");
  ASSERT_NE(tmpl, nullptr);
  Engine::GameObject* go = Engine::Instantiate(tmpl);
  auto* r = go->GetComponent<SpriteRenderer>();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(go->layer, 5);
  ASSERT_NE(r->sprite, nullptr);
  EXPECT_FLOAT_EQ(r->sprite->pixelsPerUnit, 4);
  EXPECT_EQ(r->sprite->border, Engine::Vector4(1, 1, 1, 1));
  EXPECT_EQ(r->color, (Engine::Color{1, 0, 0, 1}));
  EXPECT_TRUE(r->flipX);
  EXPECT_EQ(r->sortingLayerName, "Front");
  EXPECT_EQ(r->sortingOrder, 7);
  // The template gives drawMode as the number 1, which has to arrive as Sliced.
  EXPECT_EQ(r->drawMode, Engine::SpriteDrawMode::Sliced);
  ASSERT_NE(r->sharedMaterial(), nullptr);
  // Read through sharedMaterial(), which answers the entry of the "sharedMaterials" list. Calling
  // material() would make a copy and test that instead.
  const Engine::Material& m = *r->sharedMaterial();
  EXPECT_EQ(m.shaderName(), "Sprites/Default");
  EXPECT_EQ(m.color, (Engine::Color{0, 1, 1, 1}));
  EXPECT_FLOAT_EQ(m.GetFloat("_Cutoff"), 0.5f);
  EXPECT_EQ(m.GetVector("_Offset"), Engine::Vector4(1, 2, 3, 4));
  // The material's own renderQueue wins over the 3000 that "Sprites/Default" brings.
  EXPECT_EQ(m.queue(), 3100);
  EXPECT_TRUE(m.IsKeywordEnabled("A"));
  EXPECT_TRUE(LogOf(Engine::LogLevel::Error).empty());
}

// A picture file named where a sprite is asked stands for a sprite of all of it;
// anything else there is still no sprite.
TEST_F(SpriteRenderTest, APictureFileServesAsAWholeTextureSprite) {
  Engine::RegisterEngineTypes();
  // Six wide and four high, unequal so that a swap of width and height would show in the checks
  // below.
  WriteAppFile("Resources/Pictures/sun.png", ArboTest::Png(6, 4));
  WriteAppFile("Resources/Texts/note.txt", "not a picture");
  auto tmpl = Engine::GameObjectTemplate::Parse("Sun", R"({"name": "Sun", "components": [
      {"type": "SpriteRenderer", "fields": {"sprite": {"asset": "Pictures/sun"}}},
      {"type": "SpriteRenderer", "fields": {"sprite": {"asset": "Texts/note"}}}]})",
                                                "sun.prefab");
  ASSERT_NE(tmpl, nullptr);
  auto renderers = Engine::Instantiate(tmpl)->GetComponents<SpriteRenderer>();
  // A reference that cannot be met costs its field, not its component: both renderers are made, in
  // template order, and the second has a null sprite and a line in the log.
  ASSERT_EQ(renderers.size(), 2u);
  ASSERT_NE(renderers[0]->sprite, nullptr);
  ASSERT_NE(renderers[0]->sprite->texture, nullptr);
  EXPECT_EQ(renderers[0]->sprite->texture->width(), 6);
  // With no sprite asset to say otherwise, the rect is the whole picture and the pivot its centre.
  EXPECT_EQ(renderers[0]->sprite->textureRect(), (Engine::Rect{0, 0, 6, 4}));
  EXPECT_EQ(renderers[0]->sprite->pivot, (Engine::Vector2{0.5f, 0.5f}));
  EXPECT_EQ(renderers[1]->sprite, nullptr);
  EXPECT_TRUE(LogContains("no Sprite at \"Texts/note\""));
}

}  // namespace
