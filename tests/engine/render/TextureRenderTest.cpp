/*
 * Follows textures from their pixels in memory to the screen and back. Small pictures made here
 * are drawn on one large quad by QuadFrame, and single pixels of the frame tell orientation,
 * filtering, wrapping and format, while the statistics tell how many uploads that frame needed.
 * Other tests go the opposite way, copying the screen or an active RenderTexture into a Texture2D
 * with ReadPixels. SetPixel works on the copy in memory, so Apply comes before a draw that should
 * show it. An active target is shared state, and the tests that set one put it back to null.
 */
#include <memory>

#include "engine/assets/Texture2D.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"
#include "tests/engine/render/RenderFixture.h"

namespace {

using ArboTest::PixelNear;
using Engine::Graphics;
using Engine::Texture2D;
using Engine::Vector3;

// Pixels per world unit on the 160 x 90 screen, with the origin at pixel (80, 45). The quad of 8
// units drawn below covers x 44 to 116 and y 9 to 81.
constexpr int kUnit = 9;

class TextureRenderTest : public ArboTest::RenderTest {
 protected:
  // A quad over x, y in -4..4 drawn this frame with the texture and material.
  Engine::PixelImage QuadFrame(const std::shared_ptr<Engine::Texture>& texture,
                               const std::shared_ptr<Engine::Material>& material = nullptr,
                               const Engine::Color& color = {1, 1, 1, 1}) {
    // Queues the quad between Step and RenderFrame, so the pixels returned, and the statistics
    // read afterwards, are those of this frame. Without a texture the quad shows its plain colour.
    Step();
    Graphics::DrawQuad({Vector3{-4, -4, 0}, {-4, 4, 0}, {4, 4, 0}, {4, -4, 0}}, color, texture, material);
    Engine::RenderSystem::Get().RenderFrame();
    return Engine::RenderSystem::Get().ReadScreen();
  }
};

std::shared_ptr<Texture2D> Quadrants() {
  // Bottom-left red, bottom-right green, top-left blue, top-right white.
  auto t = std::make_shared<Texture2D>(2, 2);
  t->SetPixel(0, 0, {1, 0, 0, 1});
  t->SetPixel(1, 0, {0, 1, 0, 1});
  t->SetPixel(0, 1, {0, 0, 1, 1});
  t->SetPixel(1, 1, {1, 1, 1, 1});
  t->Apply();
  // Point filtering keeps each texel one flat colour when two of them are stretched over 72
  // pixels.
  t->filterMode = Engine::FilterMode::Point;
  return t;
}

TEST_F(TextureRenderTest, PixelsCountFromTheBottomLeftAndRowsAreKeptFromTheTop) {
  auto t = Quadrants();
  EXPECT_EQ(t->GetPixel(0, 0), (Engine::Color{1, 0, 0, 1}));
  // x = -5 is taken as 0 and y = 9 as 1, which is the top left texel.
  EXPECT_EQ(t->GetPixel(-5, 9), (Engine::Color{0, 0, 1, 1}));  // outside: the nearest edge
  // The first bytes are the top row: blue, white.
  EXPECT_EQ(t->pixels()[2], 255);
  // Four bytes to a pixel, red first: in a blue one byte 0 is 0 and byte 2 is 255. The red texel
  // at (0, 0) is therefore in the second row of the data.
  EXPECT_EQ(t->pixels()[0], 0);
  Texture2D empty;
  EXPECT_EQ(empty.GetPixel(0, 0), (Engine::Color{0, 0, 0, 0}));
  // A block one wide and two high, its bytes given from the top row down: the nines land at y = 1
  // and the sevens at y = 0.
  EXPECT_TRUE(t->SetPixels(1, 0, 1, 2, {9, 9, 9, 9, 7, 7, 7, 7}));
  EXPECT_EQ(t->GetPixel(1, 1).r, 9 / 255.0f);
  EXPECT_EQ(t->GetPixel(1, 0).r, 7 / 255.0f);
  // Sixteen bytes are right for 2 x 2 pixels, but from (1, 1) the block would run past the edge,
  // and it is refused as a whole.
  EXPECT_FALSE(t->SetPixels(1, 1, 2, 2, std::vector<uint8_t>(16)));
}

TEST_F(TextureRenderTest, ATexturedQuadShowsThePictureTheRightWayUp) {
  ASSERT_TRUE(OpenGl());
  OrthoCamera();
  const Engine::PixelImage frame = QuadFrame(Quadrants());
  // Two units from the centre is the middle of a quadrant. Left with right and top with bottom all
  // differ, so a picture mirrored either way would fail.
  EXPECT_TRUE(PixelNear(frame, 80 - 2 * kUnit, 45 - 2 * kUnit, {255, 0, 0, 255}));
  EXPECT_TRUE(PixelNear(frame, 80 + 2 * kUnit, 45 - 2 * kUnit, {0, 255, 0, 255}));
  EXPECT_TRUE(PixelNear(frame, 80 - 2 * kUnit, 45 + 2 * kUnit, {0, 0, 255, 255}));
  EXPECT_TRUE(PixelNear(frame, 80 + 2 * kUnit, 45 + 2 * kUnit, {255, 255, 255, 255}));
}

TEST_F(TextureRenderTest, ChangedPixelsReachTheDeviceAfterApplyOnly) {
  ASSERT_TRUE(OpenGl());
  OrthoCamera();
  auto t = Quadrants();
  QuadFrame(t);
  EXPECT_EQ(Graphics::stats().textureUploads, 1);
  // Without Apply the device keeps the old picture: the next frame shows red still and counts no
  // upload.
  t->SetPixel(0, 0, {1, 1, 0, 1});
  Engine::PixelImage frame = QuadFrame(t);
  EXPECT_TRUE(PixelNear(frame, 80 - 2 * kUnit, 45 - 2 * kUnit, {255, 0, 0, 255}));
  EXPECT_EQ(Graphics::stats().textureUploads, 0);
  t->Apply();
  frame = QuadFrame(t);
  EXPECT_TRUE(PixelNear(frame, 80 - 2 * kUnit, 45 - 2 * kUnit, {255, 255, 0, 255}));
  EXPECT_TRUE(PixelNear(frame, 80 + 2 * kUnit, 45 + 2 * kUnit, {255, 255, 255, 255}));
  EXPECT_EQ(Graphics::stats().textureUploads, 1);
  // Writing through pixels() needs no Apply.
  t->pixels()[0] = 0;
  // The byte written was 0 already, so the colour cannot show the change; the count of one upload
  // does.
  frame = QuadFrame(t);
  EXPECT_TRUE(PixelNear(frame, 80 - 2 * kUnit, 45 + 2 * kUnit, {0, 0, 255, 255}));
  EXPECT_EQ(Graphics::stats().textureUploads, 1);
}

TEST_F(TextureRenderTest, BilinearFilteringBlendsNeighboursAndPointDoesNot) {
  ASSERT_TRUE(OpenGl());
  OrthoCamera();
  auto t = std::make_shared<Texture2D>(2, 1);
  t->SetPixel(0, 0, {0, 0, 0, 1});
  t->SetPixel(1, 0, {1, 1, 1, 1});
  t->Apply();
  t->filterMode = Engine::FilterMode::Bilinear;
  // The black and the white texel meet at x = 80, where bilinear filtering gives about half. The
  // pixel's centre lies half a pixel further on a ramp 36 pixels long, some 4 steps of 255, which
  // the tolerance of 12 takes in.
  const Engine::Color32 middle = QuadFrame(t).At(80, 45);
  EXPECT_NEAR(middle.r, 128, 12);
  t->filterMode = Engine::FilterMode::Point;
  const Engine::Color32 pointed = QuadFrame(t).At(81, 45);
  // This close to the seam either texel will do; what Point must not give is a value in between.
  // The mode is changed without another Apply.
  EXPECT_TRUE(pointed.r == 255 || pointed.r == 0);
}

TEST_F(TextureRenderTest, ATextureOverTheDeviceLimitIsRefusedOnceAndDrawsAsNone) {
  ASSERT_TRUE(OpenGl());
  OrthoCamera();
  const int limit = Graphics::maxTextureSize();
  // One pixel too wide and only one high, so that going over on a single side is enough. The limit
  // is asked of the device, as it differs between machines.
  auto wide = std::make_shared<Texture2D>(limit + 1, 1);
  wide->SetName("Banner");
  // The quad's own green shows, as with no texture at all. Drawing twice makes sure that the
  // refusal is logged the first time only.
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(PixelNear(QuadFrame(wide, nullptr, {0, 1, 0, 1}), 80, 45, {0, 255, 0, 255}));
  EXPECT_EQ(LogCount("Texture2D \"Banner\": " + std::to_string(limit + 1) + " x 1 is over the device's limit of " +
                     std::to_string(limit) + " a side; it draws as none"),
            1);
}

TEST_F(TextureRenderTest, ATextureThatDoesNotDecodeStaysNoneAndDrawsAsNone) {
  ASSERT_TRUE(OpenGl());
  OrthoCamera();
  auto broken = std::make_shared<Texture2D>();
  // Bytes that are no picture make LoadImage answer false and leave the texture at size 0. It then
  // draws as none, with nothing uploaded and no error in the log.
  EXPECT_FALSE(broken->LoadImage({'n', 'o', 't', ' ', 'a', ' ', 'P', 'N', 'G'}));
  EXPECT_EQ(broken->width(), 0);
  EXPECT_TRUE(PixelNear(QuadFrame(broken, nullptr, {0, 0, 1, 1}), 80, 45, {0, 0, 255, 255}));
  EXPECT_EQ(Graphics::stats().textureUploads, 0);
  EXPECT_TRUE(LogOf(Engine::LogLevel::Error).empty());
}

TEST_F(TextureRenderTest, ANewSizeOrFormatSendsTheWholeTextureAgain) {
  ASSERT_TRUE(OpenGl());
  OrthoCamera();
  auto t = Quadrants();
  QuadFrame(t);
  // Both size and format change, from 2 x 2 in colour to one Alpha8 pixel, so the storage made for
  // the first frame no longer fits. Alpha8 reads as white with the given alpha, and the quad shows
  // its own red.
  t->Reinitialize(1, 1, Engine::TextureFormat::Alpha8);
  t->SetPixel(0, 0, {0, 0, 0, 1});
  t->Apply();
  EXPECT_TRUE(PixelNear(QuadFrame(t, nullptr, {1, 0, 0, 1}), 80, 45, {255, 0, 0, 255}));
  EXPECT_EQ(Graphics::stats().textureUploads, 1);
}

TEST_F(TextureRenderTest, ReadPixelsCopiesTheScreenIntoATexture) {
  ASSERT_TRUE(OpenGl());
  OrthoCamera("Camera", {0, 0.5f, 1, 1});
  Step();
  Texture2D copy(8, 4);
  // Four by two pixels of the screen go to x 2 to 5 and y 1 to 2 of the copy: (3, 2) is inside,
  // (0, 0) and (6, 3) keep the clear colour of a new texture.
  ASSERT_TRUE(copy.ReadPixels({10, 10, 4, 2}, 2, 1));
  const Engine::Color c = copy.GetPixel(3, 2);
  EXPECT_NEAR(c.g, 0.5f, 0.02f);
  EXPECT_NEAR(c.b, 1.0f, 0.01f);
  EXPECT_EQ(copy.GetPixel(0, 0), (Engine::Color{0, 0, 0, 0}));  // outside the block
  EXPECT_EQ(copy.GetPixel(6, 3), (Engine::Color{0, 0, 0, 0}));
  // A source partly off the screen copies what lies on it.
  Texture2D edge(4, 4);
  // Of the source, x and y from -2 to 2, the upper right half each way lies on the screen. It
  // keeps its place in the block and lands at 2 and 3, so nothing is shifted to the corner.
  EXPECT_TRUE(edge.ReadPixels({-2, -2, 4, 4}, 0, 0));
  EXPECT_EQ(edge.GetPixel(0, 0), (Engine::Color{0, 0, 0, 0}));
  EXPECT_NEAR(edge.GetPixel(2, 2).b, 1.0f, 0.01f);
}

TEST_F(TextureRenderTest, ReadPixelsOnTheNullDeviceReadsNothing) {
  // An opener that answers null leaves the render system on its null device, where there is no
  // screen to read. ReadPixels then answers false and the copy stays clear.
  Engine::RenderSystem::Get().SetDeviceOpener([](std::string& error) -> std::unique_ptr<Engine::RenderDevice> {
    error = "none here";
    return nullptr;
  });
  Texture2D copy(4, 4);
  EXPECT_FALSE(copy.ReadPixels({0, 0, 4, 4}, 0, 0));
  EXPECT_EQ(copy.GetPixel(1, 1), (Engine::Color{0, 0, 0, 0}));
}

TEST_F(TextureRenderTest, AnAlpha8AtlasDrawsInTheVertexColourThroughTheUiShader) {
  ASSERT_TRUE(OpenGl());
  OrthoCamera("Camera", {0, 0, 1, 1});
  // A glyph-like atlas: the left column opaque, the right one clear.
  auto atlas = std::make_shared<Texture2D>(2, 1, Engine::TextureFormat::Alpha8);
  atlas->SetPixel(0, 0, {0, 0, 0, 1});
  atlas->SetPixel(1, 0, {0, 0, 0, 0});
  atlas->Apply();
  atlas->filterMode = Engine::FilterMode::Point;
  // Alpha8 keeps one byte a pixel, the alpha. The black given to SetPixel is dropped and the pixel
  // reads back white, which is what lets the vertex colour come through in the draw.
  EXPECT_EQ(atlas->GetPixel(0, 0), (Engine::Color{1, 1, 1, 1}));
  EXPECT_EQ(atlas->pixels().size(), 2u);
  auto ui = std::make_shared<Engine::Material>("TGShader/Color");
  const Engine::PixelImage frame = QuadFrame(atlas, ui, {1, 1, 0, 1});
  EXPECT_TRUE(PixelNear(frame, 80 - 2 * kUnit, 45, {255, 255, 0, 255}));
  // Alpha 0 in the right column leaves the camera's blue untouched.
  EXPECT_TRUE(PixelNear(frame, 80 + 2 * kUnit, 45, {0, 0, 255, 255}));
  // The same shader draws an ordinary picture.
  const Engine::PixelImage image = QuadFrame(Quadrants(), ui);
  EXPECT_TRUE(PixelNear(image, 80 + 2 * kUnit, 45 - 2 * kUnit, {0, 255, 0, 255}));
}

TEST_F(TextureRenderTest, RepeatWrapTilesThePicture) {
  ASSERT_TRUE(OpenGl());
  OrthoCamera();
  auto t = Quadrants();
  t->wrapMode = Engine::TextureWrapMode::Repeat;
  auto material = std::make_shared<Engine::Material>("Sprites/Default");
  // uv 0..1 over the quad; the texture is sampled twice as far through a draw of our own.
  Step();
  Engine::DrawList list;
  // The item holds plain pointers to the texture and material, and the callback below refers to
  // these locals, so it is removed before the test ends.
  Engine::DrawItem item;
  item.material = material.get();
  item.texture = t.get();
  const Engine::Color32 white;
  // Coordinates up to 2 fit the picture in twice each way, so one copy is 4 units wide and one
  // texel 2.
  const Engine::Vertex quad[] = {{{-4, -4, 0}, {0, 0}, white}, {{-4, 4, 0}, {0, 2}, white},
                                 {{4, 4, 0}, {2, 2}, white}, {{4, -4, 0}, {2, 0}, white}};
  const uint32_t indices[] = {0, 1, 2, 0, 2, 3};
  // This list is not drawn; it checks that the item is accepted, which the callback below does not
  // look at.
  ASSERT_TRUE(list.Add(item, quad, indices));
  const int id = Engine::RenderSystem::Get().AddCameraSubmitter([&](const Engine::CameraView&, Engine::DrawList& pass) {
    pass.Add(item, quad, indices);
  });
  Engine::RenderSystem::Get().RenderFrame();
  const Engine::PixelImage frame = Engine::RenderSystem::Get().ReadScreen();
  Engine::RenderSystem::Get().RemoveSubmitter(id);
  // The bottom-left quarter of the quad holds the whole picture again.
  EXPECT_TRUE(PixelNear(frame, 80 - 3 * kUnit, 45 - 3 * kUnit, {255, 0, 0, 255}));
  EXPECT_TRUE(PixelNear(frame, 80 - 1 * kUnit, 45 - 3 * kUnit, {0, 255, 0, 255}));
  // At x = 1 the coordinate is 1.25, which wraps to 0.25 and gives red. Clamping would hold it at
  // the right edge and give green.
  EXPECT_TRUE(PixelNear(frame, 80 + 1 * kUnit, 45 - 3 * kUnit, {255, 0, 0, 255}));
}

TEST_F(TextureRenderTest, ARenderTextureIsDrawnIntoThenSampled) {
  ASSERT_TRUE(OpenGl());
  auto target = std::make_shared<Engine::RenderTexture>(32, 32, 24);
  Engine::Camera* offscreen = OrthoCamera("Offscreen", {1, 0.5f, 0, 1});
  offscreen->targetTexture = target;
  offscreen->depth = 5;  // still drawn before the screen's cameras
  OrthoCamera("Screen", {0, 0, 0, 1});
  // The offscreen camera fills the target in the same frame whose quad then samples it, so its
  // orange must be there before the screen's camera draws.
  const Engine::PixelImage frame = QuadFrame(target);
  EXPECT_TRUE(PixelNear(frame, 80, 45, {255, 128, 0, 255}));
  EXPECT_TRUE(target->IsCreated());
  // Read back from it as the active target.
  Engine::RenderTexture::SetActive(target.get());
  Texture2D copy(2, 2);
  ASSERT_TRUE(copy.ReadPixels({0, 0, 2, 2}, 0, 0));
  Engine::RenderTexture::SetActive(nullptr);
  EXPECT_NEAR(copy.GetPixel(1, 1).r, 1.0f, 0.01f);
  EXPECT_NEAR(copy.GetPixel(1, 1).g, 0.5f, 0.02f);
}

TEST_F(TextureRenderTest, GraphicsDrawsOntoTheActiveTargetAtOnce) {
  ASSERT_TRUE(OpenGl());
  auto target = std::make_shared<Engine::RenderTexture>(16, 16, 0);
  auto source = Quadrants();
  // Stretches the 2 x 2 picture over the whole target, 8 pixels to a texel. There is no Step or
  // RenderFrame in this test: the results are read straight after the calls.
  Graphics::Blit(source, target.get());
  Engine::RenderTexture::SetActive(target.get());
  // y = 15.5 runs through the centres of the top row, 15, so the line covers that row and leaves
  // the blue at (2, 13) as it was.
  Graphics::DrawPixelLine({0, 15.5f}, {16, 15.5f}, {1, 0, 1, 1});
  Texture2D copy(16, 16);
  ASSERT_TRUE(copy.ReadPixels({0, 0, 16, 16}, 0, 0));
  Engine::RenderTexture::SetActive(nullptr);
  EXPECT_EQ(copy.GetPixel(2, 2), (Engine::Color{1, 0, 0, 1}));
  EXPECT_EQ(copy.GetPixel(13, 2), (Engine::Color{0, 1, 0, 1}));
  EXPECT_EQ(copy.GetPixel(2, 13), (Engine::Color{0, 0, 1, 1}));
  EXPECT_EQ(copy.GetPixel(8, 15), (Engine::Color{1, 0, 1, 1}));
}

}  // namespace
