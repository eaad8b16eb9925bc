// The mouse wheel and whether a mouse is there at all.
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "tests/support/TestEngine.h"

using namespace Engine;

namespace {

class MouseWheelTest : public ArboTest::TestEngine {
 protected:
  void SetUp() override {
    TestEngine::SetUp();
    Input::Install();
  }
};

TEST_F(MouseWheelTest, ATurnLastsTheFrameAfterItsInjectionAndTurnsAddUp) {
  Input::InjectMouseScroll({0, 1});
  Input::InjectMouseScroll({0.5f, 2});
  EXPECT_EQ(Input::mouseScrollDelta(), (Vector2{0, 0}));
  Step();
  EXPECT_EQ(Input::mouseScrollDelta(), (Vector2{0.5f, 3}));
  Step();
  EXPECT_EQ(Input::mouseScrollDelta(), (Vector2{0, 0}));
}

TEST_F(MouseWheelTest, TheMouseIsThereOnceAMouseEventApplied) {
  EXPECT_FALSE(Input::mousePresent());
  Input::InjectTap({10, 10});
  Step(2);
  EXPECT_FALSE(Input::mousePresent());  // a finger drives button 0, but is no mouse
  Input::InjectMouseMove({5, 5});
  EXPECT_FALSE(Input::mousePresent());
  Step();
  EXPECT_TRUE(Input::mousePresent());
}

}  // namespace
