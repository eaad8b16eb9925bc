// Buttons, selectable states, toggles, sliders and scroll views under the pointer.
#include <cmath>
#include <string>
#include <vector>

#include "engine/assets/GameObjectTemplate.h"
#include "engine/assets/Instantiate.h"
#include "engine/core/Format.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/controls/Button.h"
#include "engine/ui/controls/ScrollRect.h"
#include "engine/ui/controls/Slider.h"
#include "engine/ui/controls/Toggle.h"
#include "engine/ui/controls/ToggleGroup.h"
#include "tests/support/UiFixture.h"

using namespace Engine;
using Events = std::vector<std::string>;

namespace {

// Takes a message by method name, as a persistent call reaches a component.
class ClickCounter : public Component {
  // The StaticType() this declares is defined at the end of the file.
  ARBO_TYPE(ClickCounter, Component)
 public:
  // Set by the test after the object is made; while it is null, Count does nothing.
  std::vector<std::string>* log = nullptr;
  void Count(int by) {
    if (log) log->push_back("counted " + Format::Int(by));
  }
};

// Gives each control test a fresh canvas and a way to put a control on it. Expected events are
// compared with the fixture's log, which the tests' listeners write to.
class ControlsTest : public ArboTest::UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    // The template text knows the component only as "ClickCounter", so its type is built here,
    // before a test parses that name.
    ClickCounter::StaticType();
    canvas = MakeCanvas("Canvas");
  }
  // MakeTarget's object already has a Graphic when the control is added, which is why a button
  // finds its target graphic without being told.
  template <class C>
  C* MakeControl(const std::string& name, float x, float y, float w, float h) {
    return MakeTarget(name, canvas, x, y, w, h)->AddComponent<C>();
  }
  Canvas* canvas = nullptr;
};

TEST_F(ControlsTest, AButtonFromATemplateRunsItsPersistentCallThenItsListeners) {
  // The button's call refers to the id "b", its own object, and picks the ClickCounter there. With
  // anchors and pivot at the lower left, the button covers (100, 100) to (300, 200), so a tap at
  // (150, 150) lands on it.
  auto tmpl = GameObjectTemplate::Parse("Button", R"({
    "name": "Button", "id": "b",
    "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                                           "anchoredPosition": [100, 100], "sizeDelta": [200, 100]}},
      {"type": "Graphic"},
      {"type": "ClickCounter"},
      {"type": "Button", "fields": {"onClick": [{"target": {"ref": "b", "component": "ClickCounter"},
                                                  "method": "Count", "argument": 3}]}}
    ]})", "Button.prefab");
  ASSERT_TRUE(tmpl);
  GameObject* go = Instantiate(tmpl, canvas->gameObject());
  // The template cannot carry a pointer, so the log is connected once the object exists.
  go->GetComponent<ClickCounter>()->log = &log;
  auto* button = go->GetComponent<Button>();
  ASSERT_EQ(button->onClick->GetPersistentEventCount(), 1);
  button->onClick->AddListener([this] { log.push_back("listener"); });
  Tap({150, 150});
  EXPECT_EQ(log, (Events{"counted 3", "listener"}));

  log.clear();
  Input::InjectClick({150, 150}, 1);  // the right button presses, but clicks nothing
  // Two frames, one for the press and one for the release.
  Step(2);
  button->SetInteractable(false);
  Tap({150, 150});
  EXPECT_EQ(log, Events{});
}

TEST_F(ControlsTest, ASelectableShowsThePointersStateOnItsTargetGraphic) {
  auto* button = MakeControl<Button>("Button", 100, 100, 200, 100);
  std::vector<Selectable::SelectionState> states;
  // The callback holds a reference to the local list, so the handle is kept to remove it before
  // the list goes away.
  const int watch = button->onStateTransition.Add([&](Selectable::SelectionState s, bool) { states.push_back(s); });
  Graphic* graphic = button->targetGraphic.Get();
  ASSERT_EQ(graphic, button->GetComponent<Graphic>());
  using S = Selectable::SelectionState;
  // The trailing underscore keeps the type from hiding the fixture's Step(), which the loop calls.
  struct Step_ {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*act)();
    S state;
  };
  // The rows build on each other: each starts from the state the one before left, so their order
  // matters. After the release the mouse is still over the button, yet Selected shows, not
  // Highlighted.
  const Step_ steps[] = {
      {"the mouse comes over", [] { Input::InjectMouseMove({150, 150}); }, S::Highlighted},
      {"pressed", [] { Input::InjectMouseDown(0, {150, 150}); }, S::Pressed},
      {"released: it stays selected", [] { Input::InjectMouseUp(0, {150, 150}); }, S::Selected},
      {"the mouse leaves", [] { Input::InjectMouseMove({500, 500}); }, S::Selected},
      {"a press elsewhere deselects", [] { Input::InjectClick({500, 500}); }, S::Normal},
  };
  for (const auto& s : steps) {
    s.act();
    // The injected click in the last row needs a frame for its press and another for its release.
    Step(2);
    EXPECT_EQ(button->currentSelectionState(), s.state) << s.what;
    EXPECT_EQ(graphic->crossFadeColor(), button->TransitionColor(s.state)) << s.what;
  }
  // A press selects before it presses, so Selected shows on the way to Pressed.
  EXPECT_EQ(states, (std::vector<S>{S::Highlighted, S::Selected, S::Pressed, S::Selected, S::Normal}));
  button->SetInteractable(false);
  // No frame passes in between: the state and the color change within SetInteractable.
  EXPECT_EQ(button->currentSelectionState(), S::Disabled);
  EXPECT_EQ(graphic->crossFadeColor(), button->TransitionColor(S::Disabled));
  button->onStateTransition.Remove(watch);  // the teardown's transitions would outlive the list
}

TEST_F(ControlsTest, AToggleGroupKeepsOneToggleOn) {
  auto* group = canvas->gameObject()->AddComponent<ToggleGroup>();
  std::vector<Toggle*> toggles;
  for (int i = 0; i < 3; ++i) {
    // The toggles cover x 100..200, 250..350 and 400..500, so the taps at x 300 below hit T1.
    auto* t = MakeControl<Toggle>("T" + Format::Int(i), 100 + 150.0f * i, 100, 100, 100);
    t->graphic = Ref<Graphic>(MakeTarget("Check", t, 0, 0, 10, 10)->GetComponent<Graphic>());
    t->SetGroup(group);
    const std::string name = t->GetName();
    // The listener is added after the toggle joins, so it misses its own joining but hears when a
    // later toggle turns it off. The name is copied, as the local string ends with the loop's
    // pass.
    t->onValueChanged->AddListener([this, name](bool on) { log.push_back(name + (on ? " on" : " off")); });
    toggles.push_back(t);
  }
  Step();
  auto on = [&] {
    std::string out;
    for (Toggle* t : toggles) out += t->isOn() ? "1" : "0";
    return out;
  };
  EXPECT_EQ(on(), "001");  // all start on: each that joins turns the others off
  EXPECT_EQ(log, (Events{"T0 off", "T1 off"}));
  log.clear();
  Tap({300, 150});
  EXPECT_EQ(on(), "010");
  // The old toggle reports off before the new one reports on.
  EXPECT_EQ(log, (Events{"T2 off", "T1 on"}));
  // The check mark shows the value through its alpha: 1 when on, 0 when off.
  EXPECT_EQ(toggles[1]->graphic->crossFadeAlpha(), 1);
  EXPECT_EQ(toggles[2]->graphic->crossFadeAlpha(), 0);
  log.clear();
  Tap({300, 150});  // the one that is on cannot be switched off
  EXPECT_EQ(on(), "010");
  group->allowSwitchOff = true;
  Tap({300, 150});
  EXPECT_EQ(on(), "000");
  // The refused tap still reports the value the toggle kept, hence "T1 on"; the second tap, now
  // allowed, brings "T1 off".
  EXPECT_EQ(log, (Events{"T1 on", "T1 off"}));
}

class SliderTest : public ControlsTest {
 protected:
  // A slider 200 wide at x 100..300, its handle in a slide area that spans it.
  Slider* MakeSlider() {
    auto* slider = MakeControl<Slider>("Slider", 100, 100, 200, 20);
    RectTransform* area = MakeRect("Handle Slide Area", slider->gameObject(), 0, 0, 0, 0);
    // Stretched anchors with a zero size make the area exactly as large as the slider.
    area->anchorMin = {0, 0};
    area->anchorMax = {1, 1};
    RectTransform* handle = MakeRect("Handle", area->gameObject(), 0, 0, 0, 0);
    // With a centered pivot the middle of the handle, not its edge, sits at the value's place.
    handle->pivot = {0.5f, 0.5f};
    handle->sizeDelta = {10, 0};
    handle->gameObject()->AddComponent<Graphic>();
    slider->handleRect = Ref<RectTransform>(handle);
    slider->onValueChanged->AddListener([this](float v) { values.push_back(v); });
    return slider;
  }
  std::vector<float> values;
};

TEST_F(SliderTest, ATapSetsTheValueWhereItLands) {
  struct Case {
    const char* name;
    float at;  // fraction of the width
    Slider::Direction direction;
    bool wholeNumbers;
    float min, max, value;
  };
  // The tap lands at x 100 + 200 * at. 0.3 from the left is 0.7 counted from the right; 0.37 of
  // 0..10 is 3.7, rounded to 4; and half of -20..20 is -20 + 0.5 * 40 = 0.
  const Case cases[] = {
      {"left to right", 0.3f, Slider::Direction::LeftToRight, false, 0, 1, 0.3f},
      {"right to left", 0.3f, Slider::Direction::RightToLeft, false, 0, 1, 0.7f},
      {"whole numbers", 0.37f, Slider::Direction::LeftToRight, true, 0, 10, 4},
      {"a range", 0.5f, Slider::Direction::LeftToRight, false, -20, 20, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    values.clear();
    Slider* slider = MakeSlider();
    slider->direction = c.direction;
    slider->wholeNumbers = c.wholeNumbers;
    slider->minValue = c.min;
    slider->maxValue = c.max;
    // Either choice puts the handle at the right end, x 300, away from the taps, and makes the tap
    // a real change. Setting it without notifying leaves the tap's as the one value in the list.
    slider->SetValueWithoutNotify(c.direction == Slider::Direction::RightToLeft ? c.min : c.max);
    Tap({100 + 200 * c.at, 110});
    EXPECT_NEAR(slider->value(), c.value, 1e-4f);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_NEAR(values[0], c.value, 1e-4f);
    // The handle follows: its anchors sit at the value's place.
    const float shown = c.direction == Slider::Direction::RightToLeft ? 1 - slider->normalizedValue() : slider->normalizedValue();
    // The handle shows the rounded value: in the whole numbers case it sits at 0.4, not at the
    // 0.37 that was tapped.
    EXPECT_NEAR(slider->handleRect->anchorMin.x, shown, 1e-4f);
    // The next case puts its slider in the same place, so this one has to be gone first.
    Destroy(slider->gameObject());
    Step();
  }
}

TEST_F(SliderTest, DraggingMovesTheValueWithoutAThreshold) {
  Slider* slider = MakeSlider();
  // Steps of 25 pixels on a width of 200: 0.25, 0.375, 0.5, 0.625, 0.75.
  Swipe({150, 110}, {250, 110}, 4);
  EXPECT_NEAR(slider->value(), 0.75f, 1e-4f);
  // Every move counted: the press at 0.25, then the four steps.
  EXPECT_EQ(values.size(), 5u);
}

class ScrollRectTest : public ControlsTest {
 protected:
  // A 200 x 200 view at (100, 100) of the screen holding content 600 high, its top at the view's top.
  ScrollRect* MakeScroll(ScrollRect::MovementType type) {
    auto* scroll = MakeControl<ScrollRect>("Scroll", 100, 100, 200, 200);
    scroll->gameObject()->AddComponent<RectMask2D>();
    RectTransform* content = MakeRect("Content", scroll->gameObject(), 0, 0, 200, 600);
    // With anchors and pivot at the top left, the content's y is 0 at the top and grows as the
    // content moves up, to 600 - 200 = 400 at the bottom.
    content->anchorMin = content->anchorMax = {0, 1};
    content->pivot = {0, 1};
    content->anchoredPosition = {0, 0};
    scroll->content = Ref<RectTransform>(content);
    scroll->horizontal = false;
    scroll->movementType = type;
    return scroll;
  }
  // A drag of 100 pixels in ten frames: the first 10 reach the threshold, the content follows 90.
  void DragBy(float dy) { Swipe({200, 200}, {200, 200 + dy}, 10); }
  static float Y(ScrollRect* s) { return s->content->anchoredPosition.y; }
};

TEST_F(ScrollRectTest, AClampedViewFollowsTheDragAndStopsAtItsEdges) {
  ScrollRect* scroll = MakeScroll(ScrollRect::MovementType::Clamped);
  // Without inertia the content stays where the drag leaves it, so exact positions can be
  // expected.
  scroll->inertia = false;
  DragBy(100);
  EXPECT_NEAR(Y(scroll), 90, 1e-3f);
  DragBy(-100);
  EXPECT_NEAR(Y(scroll), 0, 1e-3f);
  DragBy(-100);  // past the top edge: it stays
  EXPECT_NEAR(Y(scroll), 0, 1e-3f);
  // Six drags would move it 6 * 90 = 540, more than the 400 there is.
  for (int i = 0; i < 6; ++i) DragBy(100);
  EXPECT_NEAR(Y(scroll), 400, 1e-3f);  // the bottom edge: 600 - 200
}

TEST_F(ScrollRectTest, AnElasticViewGivesLessPastItsEdgeAndSpringsBack) {
  ScrollRect* scroll = MakeScroll(ScrollRect::MovementType::Elastic);
  scroll->inertia = false;
  // The touch is driven by hand, not with DragBy, so the stretched position can be read while the
  // finger is still down.
  Input::InjectTouchDown(0, {200, 200});
  Step();
  for (int i = 1; i <= 10; ++i) {
    Input::InjectTouchMove(0, {200, 200 - 10.0f * i});
    Step();
  }
  // 90 pixels past the top: (1 - 1 / (90 * 0.55 / 200 + 1)) * 200 of them show.
  const float rubber = (1 - 1 / (90 * 0.55f / 200 + 1)) * 200;
  // The formula gives about 39.7 of the 90 pixels.
  EXPECT_NEAR(Y(scroll), -rubber, 1e-2f);
  Input::InjectTouchUp(0, {200, 100});
  // Three frames catch the content on its way back, between the stretched position and the edge.
  Step(3);
  EXPECT_GT(Y(scroll), -rubber);
  EXPECT_LT(Y(scroll), 0);
  Step(60);
  EXPECT_NEAR(Y(scroll), 0, 0.01f);
  EXPECT_EQ(scroll->velocity(), (Vector2{0, 0}));
}

TEST_F(ScrollRectTest, WithInertiaAReleasedViewGlidesOnAndSettles) {
  ScrollRect* scroll = MakeScroll(ScrollRect::MovementType::Clamped);
  DragBy(100);
  const float released = Y(scroll);
  // The drag moved 10 pixels a frame, so some of that speed must be left at the release.
  EXPECT_GT(scroll->velocity().y, 100);
  Step(10);
  EXPECT_GT(Y(scroll), released);
  Step(300);
  EXPECT_EQ(scroll->velocity(), (Vector2{0, 0}));
  const float settled = Y(scroll);
  Step(10);
  // Exact equality: once the velocity is zero, the content may not creep.
  EXPECT_EQ(Y(scroll), settled);
  EXPECT_LE(settled, 400);
}

TEST_F(ScrollRectTest, TheWheelAndTheNormalizedPositionMoveTheContent) {
  ScrollRect* scroll = MakeScroll(ScrollRect::MovementType::Clamped);
  scroll->scrollSensitivity = 10;
  std::vector<Vector2> changes;
  scroll->onValueChanged->AddListener([&](Vector2 p) { changes.push_back(p); });
  Step();
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1, 1e-4f);  // at the top
  // The wheel goes to what is under the mouse, so the mouse is first moved over the view.
  Input::InjectMouseMove({200, 200});
  Input::InjectMouseScroll({0, -3});  // turned down: the content comes up
  Step();
  // 3 notches at a sensitivity of 10.
  EXPECT_NEAR(Y(scroll), 30, 1e-3f);
  ASSERT_EQ(changes.size(), 1u);
  // Of the 400 that can scroll, 30 are gone from the top: 1 - 0.075 = 0.925.
  EXPECT_NEAR(changes[0].y, 1 - 30.0f / 400, 1e-4f);
  scroll->SetVerticalNormalizedPosition(0);
  EXPECT_NEAR(Y(scroll), 400, 1e-3f);
  Input::InjectMouseScroll({0, -3});
  Step();
  EXPECT_NEAR(Y(scroll), 400, 1e-3f);  // clamped at the bottom
}

TEST_F(ScrollRectTest, DraggingAButtonInTheViewScrollsInsteadOfClicking) {
  ScrollRect* scroll = MakeScroll(ScrollRect::MovementType::Clamped);
  scroll->inertia = false;
  // At height 400 of 600 the row fills the top 200 of the content, exactly what the view shows at
  // first, so the drag starts on the button.
  auto* button = MakeTarget("Row", scroll->content.Get(), 0, 400, 200, 200)->AddComponent<Button>();
  int clicks = 0;
  button->onClick->AddListener([&] { ++clicks; });
  DragBy(100);
  EXPECT_EQ(clicks, 0);
  EXPECT_NEAR(Y(scroll), 90, 1e-3f);
  // Scrolled up by 90, the row covers y 190..390, so this tap still hits it. It shows that the
  // drag, not a dead button, kept the count at 0.
  Tap({200, 200});
  EXPECT_EQ(clicks, 1);
}

}  // namespace

// "Count" is the method name the template's onClick uses; the entry ties that text to the member
// function. The local static is built on the first call and shared by later ones.
const TypeInfo& ClickCounter::StaticType() {
  static const TypeInfo& t = TypeBuilder<ClickCounter>("ClickCounter").Message("Count", &ClickCounter::Count).Done();
  return t;
}
