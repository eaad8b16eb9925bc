/*
 * Runs shaders along two paths. Some tests ask a ProgramCache of their own for variants and read
 * its compile count; the others put a shader name on a Material, draw one quad with it through
 * DrawnFrame and compare the pixel at the middle of the screen. Shaders written here are
 * registered under names starting with "Tests/", before the frame that draws them. A shader that
 * cannot be used shows as magenta, so colour and log count together tell what happened. The
 * drawing tests need OpenGl() to hold and a camera from OrthoCamera() before the first frame.
 */
#include <memory>

#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/ProgramCache.h"
#include "engine/render/Shader.h"
#include "engine/render/ShaderRegistry.h"
#include "tests/engine/render/RenderFixture.h"

namespace {

using ArboTest::PixelNear;
using Engine::Material;
using Engine::Shader;
using Engine::ShaderRegistry;
using Engine::ShaderSource;

// Passes on neither a colour nor texture coordinates, so the fragment stages paired with it depend
// on constants and uniforms alone. The text has no #version line, though global `in` variables
// need a later GLSL than the one assumed without it; the engine has to put that line in front.
constexpr const char* kPlainVertex = R"(
in vec3 a_position;
uniform mat4 _Matrix;
void main() { gl_Position = _Matrix * vec4(a_position, 1.0); }
)";

class ShaderTest : public ArboTest::RenderTest {
 protected:
  // A quad over the middle of the screen, drawn with the material.
  void DrawQuad(const std::shared_ptr<Material>& material) {
    // Four units a side come to 36 pixels, x 62 to 98 and y 27 to 63 on a 160 x 90 screen: the
    // centre is well inside and pixel (2, 2) well outside. White and no texture leave the colour
    // to the material's shader.
    Engine::Graphics::DrawQuad({Engine::Vector3{-2, -2, 0}, {-2, 2, 0}, {2, 2, 0}, {2, -2, 0}}, {1, 1, 1, 1}, nullptr,
                               material);
  }
  // The quad is queued anew on every call, after Step and before RenderFrame, so that it belongs
  // to the very frame ReadScreen returns.
  Engine::PixelImage DrawnFrame(const std::shared_ptr<Material>& material) {
    Step();
    DrawQuad(material);
    Engine::RenderSystem::Get().RenderFrame();
    return Engine::RenderSystem::Get().ReadScreen();
  }
};

TEST_F(ShaderTest, EveryVariantOfTheBuiltInShadersCompiles) {
  ASSERT_TRUE(OpenGl());
  Engine::RenderDevice& device = Engine::RenderSystem::Get().Device();
  Engine::ProgramCache cache;
  for (const char* name : {"Sprites/Default", "TGShader/Color", "Unlit/Texture", ShaderRegistry::kErrorShader}) {
    const ShaderSource* shader = ShaderRegistry::Find(name);
    ASSERT_NE(shader, nullptr) << name;
    // Each bit of the mask stands for one declared keyword, so n keywords give 2^n variants. With
    // no keywords the loop still runs once, for mask 0.
    for (uint32_t mask = 0; mask < (1u << shader->keywords.size()); ++mask)
      EXPECT_NE(cache.Program(device, *shader, mask), 0u) << name << " variant " << mask;
  }
  // One term for each name in the list above: two keywords make four variants, none makes one,
  // seven programs in all.
  EXPECT_EQ(cache.compiled(), 1 + 4 + 1 + 1);
  EXPECT_TRUE(LogOf(Engine::LogLevel::Error).empty());
  // This cache belongs to the test, which hands its programs back through the same device before
  // the cache goes out of scope.
  cache.ReleaseAll(device);
}

TEST_F(ShaderTest, AVariantCompilesOnceOnFirstUse) {
  ASSERT_TRUE(OpenGl());
  Engine::RenderDevice& device = Engine::RenderSystem::Get().Device();
  Engine::ProgramCache cache;
  const ShaderSource& ui = *ShaderRegistry::Find("TGShader/Color");
  const Engine::GpuId first = cache.Program(device, ui, 1);
  // Mask 1 again must give the id already held and leave the count at 1; mask 2 is another
  // variant, so it gets its own id and raises the count to 2.
  EXPECT_EQ(cache.Program(device, ui, 1), first);
  EXPECT_EQ(cache.compiled(), 1);
  EXPECT_NE(cache.Program(device, ui, 2), first);
  EXPECT_EQ(cache.compiled(), 2);
  cache.ReleaseAll(device);
}

TEST_F(ShaderTest, AnUnknownNameDrawsTheMagentaErrorShaderWithOneWarning) {
  ASSERT_TRUE(OpenGl());
  OrthoCamera();
  auto material = std::make_shared<Material>("No/Such Shader");
  // Three frames, because a warning given per draw would pass unnoticed with one. The log is
  // counted after the Find below, so that a failed lookup by name is covered by the same single
  // warning.
  for (int i = 0; i < 3; ++i) {
    const Engine::PixelImage frame = DrawnFrame(material);
    EXPECT_TRUE(PixelNear(frame, kWidth / 2, kHeight / 2, {255, 0, 255, 255}));
    EXPECT_TRUE(PixelNear(frame, 2, 2, {0, 0, 0, 255}));
  }
  EXPECT_EQ(Shader::Find("No/Such Shader"), nullptr);
  EXPECT_EQ(LogCount("Shader \"No/Such Shader\" is not registered; the error shader draws in its place"), 1);
  // The error shader stands in at draw time and is not stored in the material, which goes on
  // answering null.
  EXPECT_EQ(material->shader(), nullptr);
}

TEST_F(ShaderTest, FindAnswersOneShaderPerName) {
  auto a = Shader::Find("Sprites/Default");
  ASSERT_NE(a, nullptr);
  // Compares pointers: the second lookup must hand out the same object, not an equal one.
  EXPECT_EQ(Shader::Find("Sprites/Default"), a);
  EXPECT_EQ(a->GetName(), "Sprites/Default");
  EXPECT_TRUE(a->isSupported());
  // Queue 3000 is drawn from far to near, as transparent things need, and 2000 from near to far; a
  // wrong default here would change the sorting.
  EXPECT_EQ(a->renderQueue(), 3000);
  EXPECT_EQ(Shader::Find("Unlit/Texture")->renderQueue(), 2000);
  EXPECT_EQ(LogCount("is not registered"), 0);
}

TEST_F(ShaderTest, ARegisteredShaderDrawsByNameWithTheMaterialsValues) {
  ASSERT_TRUE(OpenGl());
  ShaderSource tinted;
  tinted.name = "Tests/Tinted";
  tinted.vertex = kPlainVertex;
  tinted.fragment = R"(
precision highp float;
uniform vec4 _Tint;
uniform float _Half;
out vec4 o_color;
void main() { o_color = vec4(_Tint.rgb * _Half, 1.0); }
)";
  tinted.keywords = {};
  // Registered before the material draws; an unknown name would give the magenta of the error
  // shader instead.
  ShaderRegistry::Register(tinted);
  OrthoCamera();
  auto material = std::make_shared<Material>("Tests/Tinted");
  material->SetVector("_Tint", {1, 0.8f, 0.4f, 1});
  material->SetFloat("_Half", 0.5f);
  // Tint times half, in bytes: 1 x 0.5 gives 128, 0.8 x 0.5 gives 102, 0.4 x 0.5 gives 51. Both
  // the vector and the float must arrive for all three to match.
  EXPECT_TRUE(PixelNear(DrawnFrame(material), kWidth / 2, kHeight / 2, {128, 102, 51, 255}));
}

TEST_F(ShaderTest, KeywordsSelectTheVariant) {
  ASSERT_TRUE(OpenGl());
  ShaderSource switched;
  switched.name = "Tests/Switched";
  switched.vertex = kPlainVertex;
  switched.fragment = R"(
precision highp float;
out vec4 o_color;
void main() {
#ifdef RED
  o_color = vec4(1.0, 0.0, 0.0, 1.0);
#else
  o_color = vec4(0.0, 1.0, 0.0, 1.0);
#endif
}
)";
  switched.keywords = {"RED"};
  ShaderRegistry::Register(switched);
  OrthoCamera();
  auto material = std::make_shared<Material>("Tests/Switched");
  EXPECT_TRUE(PixelNear(DrawnFrame(material), kWidth / 2, kHeight / 2, {0, 255, 0, 255}));
  material->EnableKeyword("RED");
  // The shader does not declare this keyword, so it selects nothing: the frame below is red from
  // RED alone. It stays enabled after RED is switched off, and the base variant still draws green.
  material->EnableKeyword("NOT_DECLARED");
  EXPECT_TRUE(PixelNear(DrawnFrame(material), kWidth / 2, kHeight / 2, {255, 0, 0, 255}));
  material->DisableKeyword("RED");
  EXPECT_FALSE(material->IsKeywordEnabled("RED"));
  EXPECT_TRUE(PixelNear(DrawnFrame(material), kWidth / 2, kHeight / 2, {0, 255, 0, 255}));
}

TEST_F(ShaderTest, AShaderThatDoesNotCompileIsLoggedOnceAndDrawsAsTheErrorShader) {
  ASSERT_TRUE(OpenGl());
  ShaderSource broken;
  broken.name = "Tests/Broken";
  broken.vertex = kPlainVertex;
  // The undeclared name breaks the fragment stage only; the vertex stage is the one the other
  // tests draw with. That is why the expected message names the fragment shader.
  broken.fragment = "precision highp float;\nout vec4 o_color;\nvoid main() { o_color = no_such_thing; }\n";
  ShaderRegistry::Register(broken);
  OrthoCamera();
  auto material = std::make_shared<Material>("Tests/Broken");
  // The second frame shows that the failure is remembered: another attempt to compile would log a
  // second time.
  for (int i = 0; i < 2; ++i)
    EXPECT_TRUE(PixelNear(DrawnFrame(material), kWidth / 2, kHeight / 2, {255, 0, 255, 255}));
  EXPECT_EQ(LogCount("Shader \"Tests/Broken\" does not compile: fragment shader:"), 1);
}

TEST_F(ShaderTest, AReRegisteredShaderCompilesAgain) {
  ASSERT_TRUE(OpenGl());
  ShaderSource solid;
  solid.name = "Tests/Solid";
  solid.vertex = kPlainVertex;
  solid.fragment = "precision highp float;\nout vec4 o_color;\nvoid main() { o_color = vec4(0.0, 0.0, 1.0, 1.0); }\n";
  ShaderRegistry::Register(solid);
  OrthoCamera();
  auto material = std::make_shared<Material>("Tests/Solid");
  EXPECT_TRUE(PixelNear(DrawnFrame(material), kWidth / 2, kHeight / 2, {0, 0, 255, 255}));
  solid.fragment = "precision highp float;\nout vec4 o_color;\nvoid main() { o_color = vec4(1.0, 1.0, 0.0, 1.0); }\n";
  // Same name, same material, new text. The program compiled for the blue frame has to be dropped
  // on registration, or the next frame would be blue again.
  ShaderRegistry::Register(solid);
  EXPECT_TRUE(PixelNear(DrawnFrame(material), kWidth / 2, kHeight / 2, {255, 255, 0, 255}));
}

}  // namespace
