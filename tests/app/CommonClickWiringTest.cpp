// The framework's press-and-release click reaches the panels' pointer relay through the wiring.
#include <memory>
#include <string>
#include <vector>

#include "app/Wiring.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "framework/helpers/Extensions.h"
#include "panels/widgets/EventTriggerListener.h"
#include "tests/support/UiFixture.h"

using namespace Engine;
using HollinMain::Extensions;
using TAVRO::MODULE::EventTriggerListener;

namespace {

// Each test sends real input through the canvas, steps the runtime and compares the names in log,
// so a handler that runs twice, late or with no event data shows up as a different list.
class CommonClickWiringTest : public ArboTest::UiFixture {
 protected:
  // The handler captures this, so it must not run after the fixture is gone. Note("press") on an
  // object named Button adds "press Button". Null event data adds " without data", so an exact
  // match on the short text also proves that data was passed.
  Extensions::PointerHandler Note(const std::string& what) {
    return [this, what](GameObject* go, std::shared_ptr<PointerEventData> data) {
      log.push_back(what + " " + go->GetName() + (data ? "" : " without data"));
    };
  }
};

TEST_F(CommonClickWiringTest, TheSlotInstallsThePressAndReleaseHandlersOnTheObjectsRelay) {
  Arbo::WireApp();
  Canvas* canvas = MakeCanvas("Canvas");
  GameObject* button = MakeTarget("Button", canvas, 100, 100, 100, 100);
  ASSERT_TRUE(Extensions::InstallCommonClick(button, Note("first press"), Note("first release")));
  ASSERT_TRUE(Extensions::InstallCommonClick(button, Note("press"), Note("release")));  // the later pair replaces
  ASSERT_NE(button->GetComponent<EventTriggerListener>(), nullptr);
  // The second install has to reuse the listener of the first; replaced handlers alone would not
  // show that.
  EXPECT_EQ(button->GetComponents<EventTriggerListener>().size(), 1u);
  Input::InjectTap({150, 150});
  // One tap is spread over two steps, the press in the first and the release in the second, so the
  // log is compared after each.
  Step();
  EXPECT_EQ(log, (std::vector<std::string>{"press Button"}));
  Step();
  EXPECT_EQ(log, (std::vector<std::string>{"press Button", "release Button"}));
}

TEST_F(CommonClickWiringTest, WithoutTheWiringNothingIsInstalled) {
  // The slot is shared by the whole process, so it is kept here and put back at the end for later
  // tests.
  auto wired = std::move(Extensions::InstallCommonClickSlot);  // as in a run that never wired
  // A moved-from value need not be empty, so the slot is cleared in a step of its own.
  Extensions::InstallCommonClickSlot = nullptr;
  GameObject* go = GameObject::Create("Button");
  EXPECT_FALSE(Extensions::InstallCommonClick(go, Note("press"), Note("release")));
  EXPECT_TRUE(LogContains("Extensions.InstallCommonClick: no pointer relay is wired"));
  EXPECT_EQ(go->GetComponent<EventTriggerListener>(), nullptr);
  // The checks above are EXPECT, which carry on after a failure, so this line is reached and the
  // wiring comes back either way.
  Extensions::InstallCommonClickSlot = std::move(wired);
}

// The popups' press-scale click over real pointer events: the scale the press
// gives, and the handler 0.2 s after the release whatever doScale says.
TEST_F(CommonClickWiringTest, OnUpClickScalesOnPressAndCallsTheHandlerAFifthOfASecondAfterTheRelease) {
  Arbo::WireApp();
  struct Case {
    bool doScale;
    float pressedScale;
  };
  for (const Case c : {Case{true, 0.8f}, Case{false, 1.0f}}) {
    SCOPED_TRACE(c.doScale ? "doScale" : "no scale");
    // Both cases write to the same log, so the second starts from an empty one.
    log.clear();
    Canvas* canvas = MakeCanvas("Canvas");
    GameObject* button = MakeTarget("Button", canvas, 100, 100, 100, 100);
    float releasedAt = -1, handledAt = -1;
    Extensions::OnUpClick(button, Note("first"), c.doScale);
    Extensions::OnUpClick(
        button,
        [&](GameObject* go, std::shared_ptr<PointerEventData> data) {
          handledAt = Time::time();
          log.push_back("clicked " + go->GetName() + (data ? "" : " without data"));
        },
        c.doScale);  // the newer handler replaces the first
    Input::InjectTouchDown(0, {150, 150});
    // The touch stays down while the scale is read: 0.8 with doScale, an unchanged 1 without.
    Step(10);
    EXPECT_NEAR(button->transform()->localScale.x, c.pressedScale, 1e-5f);
    Input::InjectTouchUp(0, {150, 150});
    Step();
    // The release is handled in the single step before this, so the engine's time now is the
    // moment the 0.2 s count from.
    releasedAt = Time::time();
    // These steps have to cover more than 0.2 s of engine time, or the handler would still be
    // waiting when the log is compared.
    Step(30);
    EXPECT_EQ(log, (std::vector<std::string>{"clicked Button"}));
    EXPECT_NEAR(handledAt - releasedAt, 0.2f, 1e-4f);
    EXPECT_EQ(button->transform()->localScale, Vector3(1));
    // The next case builds its target at the same place, so this canvas has to go before that case
    // touches the point.
    mRuntime->Destroy(canvas->gameObject());
    Step();
  }
}

TEST_F(CommonClickWiringTest, OnUpClickCallsNoHandlerForAnObjectDestroyedBeforeItsTime) {
  Arbo::WireApp();
  Canvas* canvas = MakeCanvas("Canvas");
  GameObject* button = MakeTarget("Button", canvas, 100, 100, 100, 100);
  Extensions::OnUpClick(button, Note("clicked"), true);
  Tap({150, 150});
  // These steps have to end before the 0.2 s are over; otherwise the handler would run before the
  // object is destroyed.
  Step(6);
  mRuntime->Destroy(button);
  // Runs past the time the handler was due, since an empty log before then would prove nothing.
  Step(30);
  EXPECT_TRUE(log.empty());
}

}  // namespace
