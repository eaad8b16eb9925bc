/*
 * Feeds made-up mouse, key and touch input to Input and reads back what a game sees. A valid
 * Inject call queues its event and a later Step applies it, ahead of that frame's fixed step and
 * Update; down and up marks last for one frame. The first finger also drives mouse button 0 and
 * the mouse position unless that simulation is off. The fixture installs Input after the engine is
 * set up and before a test injects anything.
 */
#include "engine/core/Format.h"
#include "engine/input/Input.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "tests/support/TestEngine.h"

using namespace Engine;

namespace {

// Records what the mouse and the touch list look like in its Update and FixedUpdate.
class PointerProbe : public Component {
  ARBO_TYPE(PointerProbe, Component)
 public:
  std::vector<std::string> seen;
  bool injectInUpdate = false;
  // Both methods write to one list, so its order shows which of them saw the button first.
  void FixedUpdate() override {
    if (Input::GetMouseButtonDown(0)) seen.push_back("fixed:down");
  }
  void Update() override {
    if (Input::GetMouseButtonDown(0)) seen.push_back("update:down");
    if (injectInUpdate) {
      // Cleared first so that one click is injected, not one a frame.
      injectInUpdate = false;
      Input::InjectClick({5, 5});
    }
  }
};

const TypeInfo& PointerProbe::StaticType() {
  static const auto& t = TypeBuilder<PointerProbe>("PointerProbe").Done();
  return t;
}

class InputTest : public ArboTest::TestEngine {
 protected:
  void SetUp() override {
    TestEngine::SetUp();
    Input::Install();
  }
  // Mouse button 0 as "held/down/up" flags, e.g. "H D -".
  static std::string Button0() {
    // The three marks stand without spaces: "HD-" in the frame of a press, "--U" in the frame of
    // the release.
    return std::string(Input::GetMouseButton(0) ? "H" : "-") + (Input::GetMouseButtonDown(0) ? "D" : "-") +
           (Input::GetMouseButtonUp(0) ? "U" : "-");
  }
  static std::string Phases() {
    // One finger:phase pair for each touch, in list order, with the phase as a number. The tests
    // below show 0 for begun, 2 for stationary, 3 for ended and 4 for cancelled.
    std::string out;
    for (const Touch& t : Input::touches())
      out += Engine::Format::Int(t.fingerId) + ":" + Engine::Format::Int(static_cast<int>(t.phase)) + " ";
    return out;
  }
};

TEST_F(InputTest, KeyPressIsDownOneFrameAndUpTheNext) {
  Input::InjectKeyPress(KeyCode::Escape);
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));  // nothing before the frame
  Step();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
  EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
  Step();
  EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
  Step();
  EXPECT_FALSE(Input::GetKeyUp(KeyCode::Escape));
}

TEST_F(InputTest, ClickAndTapDriveButtonZeroFrameByFrame) {
  struct Case {
    const char* name;
    void (*inject)();
    std::vector<std::string> buttonPerFrame;
    std::vector<int> touchesPerFrame;
  };
  // A press and its release are injected together yet take two frames. A tap's touch is still
  // listed in the frame it ends, hence 1, 1, 0; a right click leaves button 0 alone.
  const Case cases[] = {
      {"click", [] { Input::InjectClick({30, 40}); }, {"HD-", "--U", "---"}, {0, 0, 0}},
      {"tap", [] { Input::InjectTap({30, 40}); }, {"HD-", "--U", "---"}, {1, 1, 0}},
      {"right click", [] { Input::InjectClick({30, 40}, 1); }, {"---", "---", "---"}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Step(2);  // settle the previous case
    c.inject();
    for (size_t f = 0; f < c.buttonPerFrame.size(); ++f) {
      Step();
      EXPECT_EQ(Button0(), c.buttonPerFrame[f]) << "frame " << f;
      EXPECT_EQ(Input::touchCount(), c.touchesPerFrame[f]) << "frame " << f;
    }
    EXPECT_EQ(Input::mousePosition(), Vector3(30, 40, 0));
  }
}

TEST_F(InputTest, TouchPhasesPositionsAndDeltas) {
  Input::InjectTouchDown(3, {10, 10});
  Input::InjectTouchMove(3, {14, 13});  // a move in the frame it began keeps it Began
  Step();
  ASSERT_EQ(Input::touchCount(), 1);
  Touch t = Input::GetTouch(0);
  EXPECT_EQ(t.fingerId, 3);
  EXPECT_EQ(t.phase, TouchPhase::Began);
  EXPECT_EQ(t.position, Vector2(14, 13));
  // Measured from the down point: (14 - 10, 13 - 10).
  EXPECT_EQ(t.deltaPosition, Vector2(4, 3));
  EXPECT_EQ(Input::mousePosition(), Vector3(14, 13, 0));

  Step();
  t = Input::GetTouch(0);
  EXPECT_EQ(t.phase, TouchPhase::Stationary);
  EXPECT_EQ(t.deltaPosition, Vector2(0, 0));

  Input::InjectTouchMove(3, {20, 13});
  Input::InjectTouchMove(3, {25, 13});
  Step();
  t = Input::GetTouch(0);
  EXPECT_EQ(t.phase, TouchPhase::Moved);
  // Two moves in one frame add up: from x = 14 to x = 25 is 11.
  EXPECT_EQ(t.deltaPosition, Vector2(11, 0));
  EXPECT_EQ(Input::mousePosition(), Vector3(25, 13, 0));

  // The up has a position of its own, which the ended touch takes.
  Input::InjectTouchUp(3, {26, 13});
  Step();
  t = Input::GetTouch(0);
  EXPECT_EQ(t.phase, TouchPhase::Ended);
  EXPECT_EQ(t.position, Vector2(26, 13));
  EXPECT_EQ(Button0(), "--U");
  Step();
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, DownAndUpInOneFrameStillShowTheBeginning) {
  Input::InjectTouchDown(0, {1, 1});
  Input::InjectTouchUp(0, {1, 1});
  Input::InjectTouchDown(0, {9, 9});  // waits behind the up of the same finger
  Step();
  EXPECT_EQ(Phases(), "0:0 ");
  EXPECT_EQ(Button0(), "HD-");
  Step();
  EXPECT_EQ(Phases(), "0:3 0:0 ");  // the old touch ends, the new one begins
  // Button 0 is released and pressed again within one frame, so all three marks are set.
  EXPECT_EQ(Button0(), "HDU");
  EXPECT_EQ(Input::GetTouch(1).position, Vector2(9, 9));
  EXPECT_TRUE(LogOf(LogLevel::Warning).empty());
}

TEST_F(InputTest, OnlyTheFirstFingerDrivesTheMouse) {
  Input::InjectTouchDown(1, {100, 100});
  Step();
  Input::InjectTouchDown(2, {200, 200});
  Input::InjectTouchMove(2, {210, 200});
  Step();
  // Finger 2 went down and moved in one frame, so it still counts as begun; finger 1 has not
  // moved.
  EXPECT_EQ(Phases(), "1:2 2:0 ");
  EXPECT_EQ(Button0(), "H--");
  EXPECT_EQ(Input::mousePosition(), Vector3(100, 100, 0));

  Input::InjectTouchCancel(1);  // a cancel releases the button too
  Step();
  EXPECT_EQ(Phases(), "1:4 2:2 ");
  EXPECT_EQ(Button0(), "--U");
  Step();
  // Finger 2 went down beside finger 1, so it never takes the mouse over.
  Input::InjectTouchMove(2, {300, 300});
  Input::InjectTouchUp(2, {300, 300});
  Step();
  EXPECT_EQ(Button0(), "---");
  EXPECT_EQ(Input::mousePosition(), Vector3(100, 100, 0));
}

TEST_F(InputTest, TouchesLeaveTheMouseAloneWhenSimulationIsOff) {
  Input::SetSimulateMouseWithTouches(false);
  Input::InjectTap({50, 60});
  Step();
  EXPECT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Button0(), "---");
  // No touch has reached the mouse, so it is still where it started.
  EXPECT_EQ(Input::mousePosition(), Vector3(0, 0, 0));
}

TEST_F(InputTest, BadInjectionsAreLoggedAndChangeNothing) {
  Input::InjectMouseDown(3, {1, 1});
  Input::InjectClick({1, 1}, -1);
  // The button number is checked in the call itself, so the errors are there before a Step.
  EXPECT_EQ(LogOf(LogLevel::Error),
            (std::vector<std::string>{"Input.InjectMouseDown: mouse button 3 is not one of 0 to 2",
                                      "Input.InjectClick: mouse button -1 is not one of 0 to 2"}));
  Input::InjectTouchMove(4, {1, 1});
  Input::InjectTouchUp(4, {1, 1});
  Input::InjectTouchDown(5, {1, 1});
  Input::InjectTouchDown(5, {2, 2});
  Step();
  EXPECT_EQ(LogOf(LogLevel::Warning),
            (std::vector<std::string>{"Input: touch 4 is not down; its move is ignored",
                                      "Input: touch 4 is not down; its up is ignored",
                                      "Input: touch 5 is already down; the second down is ignored"}));
  // Finger 5's first down stands, at (1, 1); the move and up of finger 4 left no touch behind.
  EXPECT_EQ(Phases(), "5:0 ");
  EXPECT_EQ(Input::GetTouch(0).position, Vector2(1, 1));
  EXPECT_FALSE(Input::GetMouseButton(3));
  EXPECT_FALSE(Input::GetMouseButtonDown(-1));
  // One touch is listed, so 0 is the one valid index. A bad index throws, while a bad button
  // number above just answers false.
  EXPECT_THROW(Input::GetTouch(1), std::out_of_range);
  EXPECT_THROW(Input::GetTouch(-1), std::out_of_range);
}

TEST_F(InputTest, InputAppliesBeforeTheFixedStepAndInjectionsDuringAFrameWaitForTheNext) {
  PointerProbe* probe = GameObject::Create("Probe")->AddComponent<PointerProbe>();
  Step();  // Start
  Runtime::Get().SetFrameDelta(0.02f);  // one fixed step a frame
  Input::InjectClick({1, 1});
  Step();
  EXPECT_EQ(probe->seen, (std::vector<std::string>{"fixed:down", "update:down"}));
  probe->seen.clear();
  probe->injectInUpdate = true;
  // The probe's Update injects during this frame; had the click been applied at once, button 0
  // would read as down after it.
  Step();
  EXPECT_TRUE(probe->seen.empty());
  EXPECT_EQ(Button0(), "--U");  // the first click's release; the new click waits
  Step();
  EXPECT_EQ(probe->seen, (std::vector<std::string>{"fixed:down", "update:down"}));
}

}  // namespace
