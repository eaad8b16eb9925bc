/*
 * Runs immediate-mode GUI code through GuiSystem and checks clicks, rectangles, edited text and
 * drawn pixels. A test registers a lambda as a client, injects input or asks for a frame, and
 * GuiSystem calls the lambda during the pass; results come back through captured locals, which
 * must therefore outlive the passes. GUI rectangles count y from the top, while mouse points and
 * image rows count it from the bottom, so tests convert with At() or kHeight - y.
 */
#include <functional>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/ui/imgui/Gui.h"
#include "engine/ui/imgui/GuiLayout.h"
#include "engine/ui/imgui/GuiSystem.h"
#include "tests/engine/render/RenderFixture.h"

namespace {

using Engine::GUI;
using Engine::GUILayout;
using Engine::GuiSystem;
using Engine::Input;
using Engine::Rect;
using ArboTest::PixelNear;

class GuiTest : public ArboTest::RenderTest {
 protected:
  // Input is installed and the owner made after the base set-up; Client() needs the owner to
  // exist, since it passes on its transform.
  void SetUp() override {
    RenderTest::SetUp();
    Input::Install();
    owner = Engine::GameObject::Create("GuiOwner");
  }
  // A client whose OnGUI is the function.
  int Client(std::function<void()> onGui) { return GuiSystem::Get().AddClient(owner->transform(), std::move(onGui)); }
  // Mouse points are from the bottom-left; GUI points from the top-left.
  static Engine::Vector2 At(float x, float y) { return {x, static_cast<float>(kHeight) - y}; }

  Engine::GameObject* owner = nullptr;
};

TEST_F(GuiTest, AButtonAnswersTrueOnlyForAReleaseOverItAfterAPressOnIt) {
  struct Case {
    const char* name;
    Engine::Vector2 down, up;
    bool clicked;
  };
  // The button covers x 10 to 50 and y 10 to 30, so (25, 22) is on it and (100, 70) is clear of it
  // both ways.
  const Case cases[] = {
      {"press and release inside", {20, 20}, {25, 22}, true},
      {"press inside, release outside", {20, 20}, {100, 70}, false},
      {"press outside, release inside", {100, 70}, {20, 20}, false},
  };
  for (const Case& c : cases) {
    int clicks = 0;
    const int id = Client([&] {
      if (GUI::Button({10, 10, 40, 20}, "OK")) ++clicks;
    });
    Input::InjectMouseDown(0, At(c.down.x, c.down.y));
    Step();
    // Press and release go into separate steps, so the button has to remember the press between
    // passes. The step after them would show a click reported twice.
    Input::InjectMouseUp(0, At(c.up.x, c.up.y));
    Step();
    Step();
    EXPECT_EQ(clicks, c.clicked ? 1 : 0) << c.name;
    // The lambda holds a reference to this round's clicks, so it must be gone before the round
    // ends.
    GuiSystem::Get().RemoveClient(id);
  }
}

TEST_F(GuiTest, AClientOfADisabledOrDestroyedOwnerIsNotCalled) {
  int calls = 0;
  auto* other = Engine::GameObject::Create("Other");
  // This client gets an owner of its own, and Client() is not used in this test, so the count at
  // the end can reach zero.
  GuiSystem::Get().AddClient(other->transform(), [&] { ++calls; });
  Input::InjectMouseDown(0, At(5, 5));
  Step();
  EXPECT_EQ(calls, 1);  // the press; nothing draws, so no repaint
  other->SetActive(false);
  // The release gives the system an event to hand out; without one, an unchanged count would prove
  // nothing about the inactive owner.
  Input::InjectMouseUp(0, At(5, 5));
  Step();
  EXPECT_EQ(calls, 1);
  Engine::Destroy(other);
  Step(2);  // gone at the end of the frame, dropped at the next pass
  EXPECT_EQ(GuiSystem::Get().clientCount(), 0u);
}

TEST_F(GuiTest, BoxesDrawTheirBackgroundOverTheCamerasAtTheirGuiPlace) {
  ASSERT_TRUE(OpenGl());
  OrthoCamera();
  Engine::GUIStyle red;
  red.normal.background = Engine::GuiColorTexture({1, 0, 0, 1});
  Client([&] { GUI::Box({10, 10, 40, 20}, "", red); });
  // The box covers x 10 to 50 and GUI y 10 to 30. Image row kHeight - 20 is GUI y 20, inside it,
  // and kHeight - 40 is GUI y 40, ten below its edge.
  const Engine::PixelImage frame = Frame();
  EXPECT_TRUE(PixelNear(frame, 30, kHeight - 20, {255, 0, 0, 255}));  // inside, y from the top
  EXPECT_TRUE(PixelNear(frame, 30, kHeight - 40, {0, 0, 0, 255}));    // below it
  EXPECT_TRUE(PixelNear(frame, 60, kHeight - 20, {0, 0, 0, 255}));    // right of it
}

TEST_F(GuiTest, TheMatrixScalesAndTheColourTints) {
  ASSERT_TRUE(OpenGl());
  OrthoCamera();
  Engine::GUIStyle white;
  white.normal.background = Engine::GuiColorTexture({1, 1, 1, 1});
  Client([&] {
    GUI::SetMatrix(glm::scale(glm::mat4(1), glm::vec3(2, 2, 1)));
    GUI::SetColor({0, 1, 0, 1});
    GUI::Box({10, 10, 10, 10}, "", white);
  });
  const Engine::PixelImage frame = Frame();
  // The box's 10 to 20 doubles to 20 to 40. The point at 35 is lit only if the matrix applies, and
  // the one at 15 would be lit only if it did not. White tinted by green gives pure green.
  EXPECT_TRUE(PixelNear(frame, 35, kHeight - 35, {0, 255, 0, 255}));  // (20..40) on screen
  EXPECT_TRUE(PixelNear(frame, 15, kHeight - 15, {0, 0, 0, 255}));
}

TEST_F(GuiTest, AScrollViewCutsItsContentToTheViewAndMovesItByTheScroll) {
  ASSERT_TRUE(OpenGl());
  OrthoCamera();
  Engine::GUIStyle blue;
  blue.normal.background = Engine::GuiColorTexture({0, 0, 1, 1});
  Engine::Vector2 scroll{0, 20};
  Client([&] {
    scroll = GUI::BeginScrollView({10, 10, 50, 30}, scroll, {0, 0, 50, 200});
    // Uncut, the box would cover x 10 to 110 and, moved up by the scroll of 20, y -10 to 90. Both
    // black points below lie in that area, so only the cut to the view can keep them dark.
    GUI::Box({0, 0, 100, 100}, "", blue);  // wider and taller than the view
    GUI::EndScrollView();
  });
  const Engine::PixelImage frame = Frame();
  // The client stores the returned scroll on every pass, so any drift without input would show
  // here.
  EXPECT_EQ(scroll.y, 20);
  EXPECT_TRUE(PixelNear(frame, 30, kHeight - 20, {0, 0, 255, 255}));
  EXPECT_TRUE(PixelNear(frame, 70, kHeight - 20, {0, 0, 0, 255}));  // right of the view
  EXPECT_TRUE(PixelNear(frame, 30, kHeight - 50, {0, 0, 0, 255}));  // below it
}

TEST_F(GuiTest, ALabelDrawsItsTextInsideItsRectangle) {
  ASSERT_TRUE(OpenGl());
  OrthoCamera();
  // This is a copy, so the size and colour set here do not reach the shared skin.
  Engine::GUIStyle big = GUI::skin().label;
  big.fontSize = 40;
  big.normal.textColor = {1, 1, 1, 1};
  Client([&] { GUI::Label({0, 0, 150, 60}, "WWW", big); });
  const Engine::PixelImage frame = Frame();
  int lit = 0, litOutside = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const bool on = frame.At(x, y).r > 128;
      // The label is 60 high from the top, which is the top 60 rows of an image counted from the
      // bottom.
      const bool inside = x < 150 && y >= kHeight - 60;
      (inside ? lit : litOutside) += on;
    }
  EXPECT_GT(lit, 50);
  EXPECT_EQ(litOutside, 0);
  EXPECT_GT(GuiSystem::Get().quadCount(), 2u);
}

TEST_F(GuiTest, LayoutStacksControlsDownAnAreaAndAcrossAHorizontalGroup) {
  Rect a, b, c, d;
  Client([&] {
    GUILayout::BeginArea({10, 20, 100, 60});
    // A width of -1 takes the area's full 100, as the checks below show.
    a = GUILayout::GetRect(-1, 10);
    b = GUILayout::GetRect(-1, 15);
    GUILayout::BeginHorizontal();
    c = GUILayout::GetRect(30, 12);
    d = GUILayout::GetRect(20, 8);
    GUILayout::EndHorizontal();
    GUILayout::EndArea();
  });
  // Nothing is drawn in this test, so the click is what gets the client called and the rectangles
  // filled in.
  Input::InjectClick(At(1, 1));
  Step();
  const float s = GUILayout::kSpacing;
  EXPECT_EQ(a, (Rect{0, 0, 100, 10}));
  EXPECT_EQ(b, (Rect{0, 10 + s, 100, 15}));
  // Rectangles are relative to the area, not the screen. The row starts below 10 and 15 and one
  // gap after each, so at 25 + 2 * s; d then follows c's width of 30 and a gap.
  EXPECT_EQ(c, (Rect{0, 25 + 2 * s, 30, 12}));
  EXPECT_EQ(d, (Rect{30 + s, 25 + 2 * s, 20, 8}));
}

TEST_F(GuiTest, ATextFieldTakesKeysOncePressedAndBackspaceDeletesAWholeCharacter) {
  std::string text = "ab\xE4\xB8\xAD";  // the last character is three bytes
  // The field keeps no text of its own for the caller: the edited string is returned and has to be
  // passed in again on the next pass.
  Client([&] { text = GUI::TextField({10, 10, 60, 20}, text); });
  Input::InjectKeyPress(Engine::KeyCode::Backspace);
  Step(2);
  EXPECT_EQ(text, "ab\xE4\xB8\xAD");  // no focus yet
  Input::InjectClick(At(20, 20));
  // The steps let the field take the focus before the key arrives.
  Step(2);
  Input::InjectKeyPress(Engine::KeyCode::Backspace);
  Step(2);
  EXPECT_EQ(text, "ab");
  Input::InjectClick(At(150, 80));  // a press elsewhere takes the focus away
  Step(2);
  Input::InjectKeyPress(Engine::KeyCode::Backspace);
  Step(2);
  EXPECT_EQ(text, "ab");
}

TEST_F(GuiTest, AWindowsContentIsRelativeToTheWindow) {
  Engine::Vector2 inside{-1, -1};
  int windowId = -1;
  Client([&] {
    GUI::Window(7, {30, 20, 80, 60}, [&](int id) {
      windowId = id;
      if (GUI::Button({5, 25, 30, 20}, "in")) inside = {1, 1};
    }, "Title");
  });
  // This adds the window's corner, the button's corner inside it and 10 more each way, giving (45,
  // 55) on the screen. Were the button placed relative to the screen, at x 5 to 35, this click
  // would miss it.
  Input::InjectClick(At(30 + 5 + 10, 20 + 25 + 10));
  Step(3);
  EXPECT_EQ(windowId, 7);
  EXPECT_EQ(inside, (Engine::Vector2{1, 1}));
}

}  // namespace
