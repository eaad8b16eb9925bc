/*
 * Checks commands that are switched by tapping screen regions in a set order: each completed
 * sequence flips an on/off state and runs the handlers, and a wrong tap sends the command back to
 * its first step. The tests inject pointer input, step frames, and then read the command's step
 * index, its recorded handler calls and the log. The screen size has to be set before a command is
 * made, because the command takes its region radius from the width when it starts. Completion is
 * noticed one frame after the last tap, so the number of frames stepped matters.
 */
#include "framework/core/RuntimeDebug.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "tests/support/TestEngine.h"

namespace {

using Engine::Input;
using Engine::Vector2;
using P = CommandPosEnum;

// Anchors on the 1000 x 600 screen of these tests.
Vector2 AnchorOf(P p) {
  // Indexed by the enum's value, so the order must follow the enum: clockwise from the top left
  // corner. The y axis points up, which puts the top edge at 600.
  static const Vector2 anchors[] = {{0, 600}, {500, 600}, {1000, 600}, {1000, 300},
                                    {1000, 0}, {500, 0},   {0, 0},      {0, 300}};
  return anchors[static_cast<int>(p)];
}

class RuntimeDebugTest : public ArboTest::TestEngine {
 protected:
  void SetUp() override {
    TestEngine::SetUp();
    Input::Install();
    Engine::Screen::SetResolution(1000, 600);
  }

  // Makes a command recording its handler calls, and lets it start.
  RuntimeDebug* Command(const std::string& name, RuntimeDebug::CommandList steps, std::vector<bool>* calls) {
    // The handler keeps the bare pointer to calls, so each test declares its vector before making
    // the command and keeps it for as long as frames are stepped.
    RuntimeDebug::CreateRuntimeCommand(name, std::move(steps), [calls](bool on) { calls->push_back(on); });
    Step();
    // Looks the command up by name, so names must differ within a test; the test with two commands
    // of one name does not use this helper.
    return Engine::GameObject::Find(name)->GetComponent<RuntimeDebug>();
  }
  void TapAt(Vector2 position) {
    Input::InjectClick(position);
    // A click takes two frames, one for the press and one for the release. The second is also the
    // frame in which a completed sequence runs its handlers.
    Step(2);
  }
  void Tap(P p) { TapAt(AnchorOf(p)); }
  void TapAll(const RuntimeDebug::CommandList& steps) {
    for (P p : steps) Tap(p);
  }

  const RuntimeDebug::CommandList kSequence{P::Right, P::LeftBottom, P::Right, P::LeftBottom, P::Top};
};

TEST_F(RuntimeDebugTest, RegionRadiusIsAShareOfTheWidthWithTheBoundaryInside) {
  std::vector<bool> calls;
  RuntimeDebug* cmd = Command("Cmd", {P::LeftTop}, &calls);
  // A fifth of the 1000 pixels of width; the height plays no part.
  EXPECT_EQ(cmd->areaInPixel, 200);
  struct Case {
    Vector2 pointer;
    P region;
    bool inside;
  };
  // The points on the boundary use 120 and 160 as offsets, which make exactly 200: sqrt(14400 +
  // 25600). One pixel more, 121 and 160, is about 200.6 and falls outside. Values outside the enum
  // answer false.
  const Case cases[] = {
      {{120, 440}, P::LeftTop, true},        // exactly 200 from (0, 600)
      {{121, 440}, P::LeftTop, false},
      {{500, 400}, P::Top, true},
      {{500, 399}, P::Top, false},
      {{1000, 600}, P::RightTop, true},
      {{880, 140}, P::Right, true},
      {{1000, 0}, P::RightBottom, true},
      {{640, 140}, P::Bottom, true},         // about 198 away
      {{500, 201}, P::Bottom, false},
      {{660, 0}, P::Bottom, true},
      {{0, 0}, P::LeftBottom, true},
      {{0, 0}, P::Left, false},
      {{200, 300}, P::Left, true},
      {{0, 600}, static_cast<P>(8), false},  // no such region
      {{0, 0}, static_cast<P>(-1), false},
  };
  for (const Case& c : cases) {
    // The pointer is only moved and never pressed: the region check looks at the position alone.
    // The frame stepped next makes the new position current.
    Input::InjectMouseMove(c.pointer);
    Step();
    EXPECT_EQ(cmd->ValidateClickPos(c.region), c.inside)
        << c.pointer.x << "," << c.pointer.y << " region " << static_cast<int>(c.region);
  }
}

TEST_F(RuntimeDebugTest, FirstStepTakesATapOnTheBoundaryAndRefusesOnePixelBeyond) {
  std::vector<bool> calls;
  RuntimeDebug* cmd = Command("Cmd", kSequence, &calls);
  RuntimeDebug* edge = Command("Edge", {P::LeftTop, P::Top}, &calls);
  TapAt({120, 440});
  EXPECT_EQ(edge->currentInx, 1);
  EXPECT_TRUE(LogContains("Passed: Edge    <----0"));
  EXPECT_EQ(cmd->currentInx, 0);
  // Made only now, so it starts at step 0 and has not seen the first tap. The next tap is then a
  // first step for this command and a second step for Edge.
  RuntimeDebug* other = Command("Other", {P::LeftTop, P::Top}, &calls);
  TapAt({121, 440});
  EXPECT_EQ(other->currentInx, 0);
  EXPECT_EQ(edge->currentInx, 0);  // broke its sequence
}

TEST_F(RuntimeDebugTest, EachCompletedSequenceFlipsTheStateOneFrameAfterTheLastTap) {
  std::vector<bool> calls;
  RuntimeDebug* cmd = Command("LogSwitcher", kSequence, &calls);
  std::vector<bool> extra;
  cmd->SetOnEnableStateChangedCallback([&](bool on) { extra.push_back(on); });

  // Steps one frame per tap instead of using Tap, whose second frame would already complete the
  // sequence and hide the moment checked below.
  for (P p : kSequence) {
    Input::InjectClick(AnchorOf(p));
    Step();  // the down frame
  }
  // All five steps are matched and the index equals the list's length, but the handlers run only
  // in the next frame.
  EXPECT_EQ(cmd->currentInx, 5);
  EXPECT_TRUE(calls.empty());
  Step();
  EXPECT_EQ(calls, std::vector<bool>{true});
  // The callback added later runs beside the one given at creation and does not replace it.
  EXPECT_EQ(extra, std::vector<bool>{true});
  EXPECT_TRUE(cmd->IsSomethingEnabled);
  EXPECT_EQ(cmd->currentInx, 0);
  EXPECT_EQ(LogOf(Engine::LogLevel::Warning), std::vector<std::string>{"Succeed: LogSwitcherenabled True"});
  for (int i = 0; i < 5; ++i)
    EXPECT_TRUE(LogContains("Passed: LogSwitcher    <----" + std::to_string(i))) << i;

  TapAll(kSequence);
  EXPECT_EQ(calls, (std::vector<bool>{true, false}));
  EXPECT_FALSE(cmd->IsSomethingEnabled);
  EXPECT_EQ(LogOf(Engine::LogLevel::Warning).back(), "Succeed: LogSwitcherenabled False");
}

TEST_F(RuntimeDebugTest, AWrongTapRestartsTheSequenceAndIsNotItsFirstStep) {
  std::vector<bool> calls;
  // The wrong tap of the third step lies in the first step's region.
  RuntimeDebug* cmd = Command("Cmd", {P::Left, P::Top, P::Right}, &calls);
  Tap(P::Left);
  Tap(P::Top);
  EXPECT_EQ(cmd->currentInx, 2);
  Tap(P::Left);
  // The index is 0 and not 1, although Left is also the first step. Had the tap counted as a new
  // start, the Top tap that follows would bring the index to 2.
  EXPECT_EQ(cmd->currentInx, 0);
  Tap(P::Top);  // not a second step: the sequence starts again at Left
  EXPECT_EQ(cmd->currentInx, 0);
  TapAll({P::Left, P::Top, P::Right});
  Step();
  EXPECT_EQ(calls, std::vector<bool>{true});
}

TEST_F(RuntimeDebugTest, TouchTapsCountAsPrimaryPointerPresses) {
  std::vector<bool> calls;
  RuntimeDebug* cmd = Command("Cmd", {P::Bottom, P::LeftTop, P::Right}, &calls);
  Input::InjectTap(AnchorOf(P::Bottom));
  Step(2);
  EXPECT_EQ(cmd->currentInx, 1);
  // The finger stays down, and the step counts already: the press matters, not the release.
  Input::InjectTouchDown(0, AnchorOf(P::LeftTop));
  Step();
  EXPECT_EQ(cmd->currentInx, 2);
  // A second finger beside the first is not the primary pointer.
  Input::InjectTouchDown(1, AnchorOf(P::Right));
  // Right is the step the command waits for, so a second finger taken into account would show here
  // as progress.
  Step();
  EXPECT_EQ(cmd->currentInx, 2);
  // Both fingers are lifted so that the next tap is a primary press again.
  Input::InjectTouchUp(0, AnchorOf(P::LeftTop));
  Input::InjectTouchUp(1, AnchorOf(P::Right));
  Step();
  Input::InjectTap(AnchorOf(P::Right));
  Step(2);
  EXPECT_EQ(calls, std::vector<bool>{true});
}

TEST_F(RuntimeDebugTest, CommandsWithoutASequenceNeverReact) {
  std::vector<bool> calls;
  // With an empty list the index stands at the end from the very start. Without a separate check
  // for this, the command would complete in each frame.
  RuntimeDebug* empty = Command("Empty", {}, &calls);
  RuntimeDebug::CreateRuntimeCommand("Missing", std::shared_ptr<RuntimeDebug::CommandList>(), [&](bool on) {
    calls.push_back(on);
  });
  Step();
  for (P p : kSequence) Tap(p);
  Step(3);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(empty->currentInx, 0);
  EXPECT_FALSE(LogContains("Passed: "));
}

TEST_F(RuntimeDebugTest, CommandsSharingAPrefixAdvanceOnTheSameTaps) {
  std::vector<bool> a, b;
  RuntimeDebug* first = Command("A", {P::Top, P::Bottom, P::Left}, &a);
  RuntimeDebug* second = Command("B", {P::Top, P::Bottom, P::Right}, &b);
  Tap(P::Top);
  Tap(P::Bottom);
  EXPECT_EQ(first->currentInx, 2);
  EXPECT_EQ(second->currentInx, 2);
  // The tap is the third step of B but a wrong one for A, so one completes while the other falls
  // back to 0.
  Tap(P::Right);
  Step();
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(b, std::vector<bool>{true});
  EXPECT_EQ(first->currentInx, 0);
}

TEST_F(RuntimeDebugTest, SameNameMakesIndependentKeptCommands) {
  std::vector<bool> a, b;
  // Both are made without stepping a frame in between, so the count below sees them before either
  // has started.
  RuntimeDebug::CreateRuntimeCommand("Twin", RuntimeDebug::CommandList{P::Top}, [&](bool on) { a.push_back(on); });
  RuntimeDebug::CreateRuntimeCommand("Twin", RuntimeDebug::CommandList{P::Bottom}, [&](bool on) { b.push_back(on); });
  int kept = 0;
  Engine::Runtime::Get().ForEachActiveObject([&](Engine::GameObject& go) {
    // Kept at once, before their first frame.
    if (go.GetName() == "Twin" && Engine::Runtime::Get().IsKept(&go)) ++kept;
    return true;
  });
  EXPECT_EQ(kept, 2);
  Step();
  Tap(P::Bottom);
  Step();
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(b, std::vector<bool>{true});
}

TEST_F(RuntimeDebugTest, RadiusKeepsTheStartWidthWhileAnchorsFollowTheScreen) {
  std::vector<bool> calls;
  RuntimeDebug* cmd = Command("Cmd", {P::RightTop, P::RightTop}, &calls);
  // The command has already started, so its radius stays at 200 instead of becoming 400, while the
  // top right corner moves to (2000, 1000).
  Engine::Screen::SetResolution(2000, 1000);
  Tap(P::RightTop);  // (1000, 600) is no longer the corner
  EXPECT_EQ(cmd->currentInx, 0);
  TapAt({1800, 1000});  // 200 from the new corner: still the old radius
  EXPECT_EQ(cmd->currentInx, 1);
  // This point is 201 from the corner and breaks the sequence; with a radius taken from the new
  // width it would have been the second step.
  TapAt({1799, 1000});
  EXPECT_EQ(cmd->currentInx, 0);
  EXPECT_EQ(cmd->areaInPixel, 200);
}

TEST_F(RuntimeDebugTest, SharedListIsTheCallersAndMayShrinkSafely) {
  auto steps = std::make_shared<RuntimeDebug::CommandList>(RuntimeDebug::CommandList{P::Top, P::Bottom, P::Left});
  std::vector<bool> calls;
  RuntimeDebug::CreateRuntimeCommand("Shared", steps, [&](bool on) {
    calls.push_back(on);
    steps->clear();  // a handler emptying the list in the frame it runs
  });
  Step();
  RuntimeDebug* cmd = Engine::GameObject::Find("Shared")->GetComponent<RuntimeDebug>();
  // The command holds the caller's own list and not a copy, so later changes to it reach a
  // sequence that is under way.
  EXPECT_EQ(cmd->CommandPositions, steps);
  Tap(P::Top);
  Tap(P::Bottom);
  // Two steps are matched and only one is left in the list. Completion therefore has to mean at or
  // past the end; a test for equality would miss 2 against 1.
  steps->resize(1);  // now shorter than the steps matched
  Step();
  EXPECT_EQ(calls, std::vector<bool>{true});
  EXPECT_EQ(cmd->currentInx, 0);
  // The handler has emptied the list, so from here on the command ignores taps like one made
  // without a sequence.
  Tap(P::Top);
  Step(2);
  EXPECT_EQ(calls, std::vector<bool>{true});
}

}  // namespace
