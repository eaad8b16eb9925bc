// An unchanged canvas keeps last frame's runs; each change below, made after such
// a frame, must still show in the pixels read back.
#include <functional>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/GraphicRegistry.h"
#include "tests/engine/ui/draw/UiDrawFixture.h"

namespace {

using namespace ArboTest;
using Engine::Image;

// A pixel of the frame read back, with y counted upwards from the bottom.
struct Probe {
  int x, y;
  Engine::Color32 expected;
};

// Red spans x 10..50 and green 40..80 (drawn over red where they meet), both y 10..50.
struct Scene {
  Engine::Canvas* canvas;
  Image* red;
  Image* green;
  // The fixture's Add, for the changes that bring new images.
  std::function<Image*(const std::string&, Engine::Component*, float, float, float, float, Engine::Color)> add;
};

struct CacheCase {
  // Also the test's name suffix, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  // Runs between two frames, once the canvas has already been drawn unchanged.
  std::function<void(Scene&)> change;
  std::vector<Probe> probes;
};

// The probes sit at x 20 for red alone, 45 for the overlap and 70 for green alone. A change to one
// image is thus seen both where it stands alone and where it covers or uncovers the other.
std::vector<CacheCase> Cases() {
  return {
      {"NothingChangedKeepsThePicture", [](Scene&) {}, {{20, 30, kRed}, {45, 30, kGreen}, {70, 30, kGreen}}},
      {"AColourChangeShows", [](Scene& s) { s.red->SetColor({0, 0, 1, 1}); }, {{20, 30, kBlue}, {45, 30, kGreen}}},
      {"AColourFieldMarkedDirtyShows",
       [](Scene& s) {
         // Written to the field directly, unlike the SetColor case above, so the test marks the
         // vertices dirty itself.
         s.green->color = {1, 1, 0, 1};
         s.green->SetVerticesDirty();
       },
       {{45, 30, kYellow}, {70, 30, kYellow}}},
      {"AMovedRectangleDrawsWhereItWentTo",
       [](Scene& s) { s.green->GetComponent<Engine::RectTransform>()->anchoredPosition = {100, 10}; },
       {{45, 30, kRed}, {70, 30, kBlack}, {110, 30, kGreen}}},
      {"AScaledTransformShrinksWhatItDraws", [](Scene& s) { s.green->transform()->localScale = {0.5f, 1, 1}; },
       {{45, 30, kGreen}, {55, 30, kGreen}, {70, 30, kBlack}}},
      {"ADisabledGraphicIsGone", [](Scene& s) { s.green->SetEnabled(false); },
       {{45, 30, kRed}, {70, 30, kBlack}}},
      {"AnInactiveObjectIsGone", [](Scene& s) { s.red->gameObject()->SetActive(false); },
       {{20, 30, kBlack}, {45, 30, kGreen}}},
      {"AGraphicEnabledAgainShows",
       [](Scene& s) {
         // Both calls fall between the same two frames, so the graphic ends as it began and must
         // not be lost on the way.
         s.green->SetEnabled(false);
         s.green->SetEnabled(true);
       },
       {{45, 30, kGreen}, {70, 30, kGreen}}},
      {"ANewChildDrawsOverItsParent",
       [](Scene& s) { s.add("Child", s.red, 0, 0, 20, 40, {0, 0, 1, 1}); },
       {{15, 30, kBlue}, {35, 30, kRed}, {45, 30, kGreen}}},
      {"ASpriteChangeShows",
       [](Scene& s) {
         // The image's middle is (60, 30), so the four probes fall one in each quadrant: (45, 15)
         // is lower left and (75, 45) upper right.
         s.green->sprite = SpriteOf(Quadrants());
         s.green->color = {1, 1, 1, 1};  // untinted, so each quadrant shows its own colour
         s.green->SetVerticesDirty();
       },
       {{45, 15, kRed}, {75, 15, kGreen}, {45, 45, kBlue}, {75, 45, kYellow}}},
      {"ASiblingMovedFirstDrawsUnder", [](Scene& s) { s.green->gameObject()->SetSiblingIndex(0); },
       {{20, 30, kRed}, {45, 30, kRed}, {70, 30, kGreen}}},
      {"AGroupFadedOutHidesWhatItHolds",
       [](Scene& s) { s.green->gameObject()->AddComponent<Engine::CanvasGroup>()->alpha = 0; },
       {{45, 30, kRed}, {70, 30, kBlack}}},
      {"AHigherCanvasOrderDrawsOnTop",
       [](Scene& s) {
         // A whole canvas that did not exist when the earlier frames were drawn. Its blue square
         // spans x 60..100, so it covers green at 70 but leaves 45 alone.
         Engine::GameObject* go = Engine::GameObject::Create("Over");
         go->AddComponent<Engine::RectTransform>();
         go->AddComponent<Engine::Canvas>()->sortingOrder = 1;
         s.add("Blue", go->GetComponent<Engine::Canvas>(), 60, 10, 40, 40, {0, 0, 1, 1});
       },
       {{45, 30, kGreen}, {70, 30, kBlue}, {90, 30, kBlue}}},
  };
}

// UiDrawTest has no parameter of its own, so the second base supplies GetParam for TEST_P.
class CanvasCacheTest : public UiDrawTest, public ::testing::WithParamInterface<CacheCase> {};

TEST_P(CanvasCacheTest, AChangeAfterAnUnchangedFrameShows) {
  ASSERT_TRUE(OpenGl());
  Scene scene;
  scene.canvas = OverlayCanvas();
  scene.red = Add<Image>("Red", scene.canvas, 10, 10, 40, 40, {1, 0, 0, 1});
  scene.green = Add<Image>("Green", scene.canvas, 40, 10, 40, 40, {0, 1, 0, 1});
  // The case lambdas live outside the fixture and cannot name its Add, so they reach it through
  // this wrapper, fixed to Image.
  scene.add = [](const std::string& name, Engine::Component* parent, float x, float y, float w, float h,
                 Engine::Color color) { return Add<Image>(name, parent, x, y, w, h, color); };
  Frame();
  // A running total, read after the first frame has built the meshes. If the second frame raised
  // it, nothing would have been kept, and the probes below would pass without testing the cache at
  // all.
  const uint64_t built = Engine::CanvasRenderer::meshesRebuilt();
  const Engine::PixelImage unchanged = Frame();
  EXPECT_EQ(Engine::CanvasRenderer::meshesRebuilt(), built);
  EXPECT_TRUE(PixelNear(unchanged, 45, 30, kGreen));
  GetParam().change(scene);
  const Engine::PixelImage frame = Frame();
  for (const Probe& p : GetParam().probes)
    EXPECT_TRUE(PixelNear(frame, p.x, p.y, p.expected)) << "at " << p.x << ", " << p.y;
  // And the frame after the change is as the change left it.
  const Engine::PixelImage after = Frame();
  for (const Probe& p : GetParam().probes)
    EXPECT_TRUE(PixelNear(after, p.x, p.y, p.expected)) << "next frame, at " << p.x << ", " << p.y;
}

INSTANTIATE_TEST_SUITE_P(Changes, CanvasCacheTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
