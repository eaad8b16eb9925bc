// Whole frames of two UI scenes against tests/data/reference (ARBO_RECORD_REFERENCES=1
// records them again).
#include <string>

#include "engine/core/Format.h"
#include "engine/ui/Mask.h"
#include "engine/ui/controls/Button.h"
#include "engine/ui/controls/ScrollRect.h"
#include "engine/ui/layout/HorizontalOrVerticalLayoutGroup.h"
#include "tests/engine/ui/draw/UiDrawFixture.h"

namespace {

using namespace ArboTest;
using Engine::Image;
using Engine::Text;

// Text edges may round a little differently on another CPU.
constexpr int kEdgePixels = 40;

// Scenes here are 320 x 180, twice the fixture's usual size each way, to give small text enough
// pixels. Positions of nested elements count from the parent's bottom-left corner.
class UiReferenceSceneTest : public UiDrawTest {
 protected:
  // The size is set after the base set-up, so that it is the one in force when the test draws.
  void SetUp() override {
    UiDrawTest::SetUp();
    Engine::Screen::SetResolution(320, 180);
  }
  // Adds a text centred in its rectangle, so a label given its parent's full size, as on the
  // button and the rows, sits in the parent's middle.
  Text* Label(Engine::Component* parent, const std::string& s, float x, float y, float w, float h, int size,
              Engine::Color color = {1, 1, 1, 1}) {
    Text* t = Add<Text>("Text", parent, x, y, w, h, color);
    t->text = s;
    t->fontSize = size;
    t->alignment = Engine::TextAnchor::MiddleCenter;
    return t;
  }
};

TEST_F(UiReferenceSceneTest, PanelWithPictureFrameTextsAndButton) {
  ASSERT_TRUE(OpenGl());
  Engine::Canvas* canvas = OverlayCanvas();
  Add<Image>("Background", canvas, 0, 0, 320, 180, {0.15f, 0.2f, 0.3f, 1});
  Image* frame = Add<Image>("Frame", canvas, 10, 10, 300, 160);
  frame->sprite = SpriteOf(Picture(16, 16,
                                   [](int x, int y) {
                                     // The frame colour is 4 pixels wide on each side of the 16: x
                                     // = 3 and x = 12 are edge, x = 4 and x = 11 are inside. This
                                     // equals the sprite's border of 4, so slicing stretches the
                                     // inside and leaves the corners as they are.
                                     const bool edge = x < 4 || y < 4 || x >= 12 || y >= 12;
                                     return edge ? Engine::Color32{230, 180, 60, 255} : Engine::Color32{40, 50, 70, 255};
                                   }),
                           {4, 4, 4, 4});
  frame->type = Image::Type::Sliced;
  // The parent is the frame at (10, 10), so the picture's corner lands at (30, 50) on the screen.
  Image* picture = Add<Image>("Picture", frame, 20, 40, 100, 100);
  picture->sprite = SpriteOf(Quadrants(8));
  Label(frame, "Hello, tree!", 130, 100, 160, 40, 20);
  Label(frame, "你好，小树", 130, 60, 160, 40, 20, {1, 0.9f, 0.5f, 1});
  Image* button = Add<Image>("Button", frame, 150, 12, 120, 36, {0.2f, 0.7f, 0.3f, 1});
  button->gameObject()->AddComponent<Engine::Button>();
  Label(button, "<b>Play</b> 开始", 0, 0, 120, 36, 16);
  EXPECT_TRUE(MatchesReference(Frame(), "ui_panel", 3, kEdgePixels));
}

TEST_F(UiReferenceSceneTest, MaskedScrollList) {
  ASSERT_TRUE(OpenGl());
  Engine::Canvas* canvas = OverlayCanvas();
  Add<Image>("Background", canvas, 0, 0, 320, 180, {0.1f, 0.1f, 0.1f, 1});
  Image* view = Add<Image>("Viewport", canvas, 60, 20, 200, 140, {0.25f, 0.25f, 0.3f, 1});
  view->gameObject()->AddComponent<Engine::Mask>();
  // The content is 260 high in a view of 140. Starting at -120 its top is at 140, level with the
  // view's top, and the lowest 120 pixels hang below, where the mask hides them.
  Engine::RectTransform* content = Place("Content", view, 10, -120, 180, 260);
  auto* list = content->gameObject()->AddComponent<Engine::VerticalLayoutGroup>();
  // Seven rows of 32 and six gaps of 6 make 224 + 36 = 260, exactly the content's height. A change
  // to the row count, row height or spacing needs a new height and start above.
  list->spacing = 6;
  list->childForceExpandHeight = false;
  // With control and expansion of the height both off, the rows keep their own 32.
  list->childControlHeight = false;
  list->SetDirty();
  for (int i = 0; i < 7; ++i) {
    const float shade = 0.3f + 0.1f * i;
    Image* row = Add<Image>("Row", content, 0, 0, 180, 32, {shade, 0.4f, 1 - shade, 1});
    Label(row, "Row " + Engine::Format::Int(i + 1) + " 第" + Engine::Format::Int(i + 1) + "行", 0, 0, 180, 32, 14);
  }
  auto* scroll = view->gameObject()->AddComponent<Engine::ScrollRect>();
  scroll->content = Engine::Ref<Engine::RectTransform>(content);
  scroll->viewport = Engine::Ref<Engine::RectTransform>(view->rectTransform());
  scroll->horizontal = false;
  EXPECT_TRUE(MatchesReference(Frame(), "ui_scroll_list", 3, kEdgePixels));
}

}  // namespace
