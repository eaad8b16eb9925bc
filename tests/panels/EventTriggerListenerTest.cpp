// The pointer relay: its events for taps and drags, Get, Remove and SetCommonClick.
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/GameObjectTemplate.h"
#include "engine/assets/Instantiate.h"
#include "engine/core/Format.h"
#include "panels/PanelsTypes.h"
#include "panels/widgets/EventTriggerListener.h"
#include "tests/support/UiFixture.h"

using namespace Engine;
using TAVRO::MODULE::EventTriggerListener;
using Events = std::vector<std::string>;

namespace {

// Takes the relay's persistent click by method name.
class ClickSink : public Component {
  ARBO_TYPE(ClickSink, Component)
 public:
  // Static because the component is created by the template, so the test has no chance to hand it
  // a log. The fixture sets the pointer for the length of a test.
  static inline std::vector<std::string>* log = nullptr;
  void Clicked() {
    if (log) log->push_back("template call");
  }
};

// The button spans x 100 to 300 and y 100 to 200 on the canvas; the positions in the tests are
// chosen against that area.
class EventTriggerListenerTest : public ArboTest::UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    RegisterPanelsTypes();
    // The first call builds the type's description. It has to happen before a template names
    // "ClickSink" as a component.
    ClickSink::StaticType();
    ClickSink::log = &log;
    canvas = MakeCanvas("Canvas");
    button = MakeTarget("Button", canvas, 100, 100, 200, 100);
  }
  void TearDown() override {
    UiFixture::TearDown();
    // The log belongs to the fixture, so the static pointer must not outlive it.
    ClickSink::log = nullptr;
  }
  // A handler that notes the event's name, the object it was given and the data's pointer.
  EventTriggerListener::VoidDelegate Note(const std::string& what) {
    // Gives entries such as "OnDown(Button, 0)". A null object reads "null" and missing data
    // "none", so a wrong argument shows up in the comparison instead of crashing the handler.
    return [this, what](GameObject* go, std::shared_ptr<PointerEventData> data) {
      log.push_back(what + "(" + (go ? go->GetName() : "null") + ", " + (data ? Format::Int(data->pointerId) : "none") + ")");
    };
  }
  void ListenToAll(EventTriggerListener* l) {
    // Pairs a name with a pointer to the member list, so one loop can subscribe to them and the
    // log shows which list was raised.
    const std::pair<const char*, EventTriggerListener::PointerEvent EventTriggerListener::*> events[] = {
        {"OnClick", &EventTriggerListener::OnClick},
        {"OnDown", &EventTriggerListener::OnDown},
        {"OnEnter", &EventTriggerListener::OnEnter},
        {"OnExit", &EventTriggerListener::OnExit},
        {"OnUp", &EventTriggerListener::OnUp},
        {"OnDragging", &EventTriggerListener::OnDragging},
        {"OnBeginDragging", &EventTriggerListener::OnBeginDragging},
        {"OnEndDragging", &EventTriggerListener::OnEndDragging},
        {"OnInitializePotentialDragging", &EventTriggerListener::OnInitializePotentialDragging},
    };
    for (auto& [name, member] : events) (l->*member).Add(Note(name));
    // Added apart from the table because its listeners take no arguments and so don't fit the
    // delegate type.
    l->OnArboClick->AddListener([this] { log.push_back("OnArboClick"); });
  }
  Canvas* canvas = nullptr;
  GameObject* button = nullptr;
};

TEST_F(EventTriggerListenerTest, ATapRaisesDownThenUpClickAndArboClickInTheFrameOfTheRelease) {
  ListenToAll(EventTriggerListener::Get(button));
  // Under the pointer is a child without handlers: the relay above takes the events with its own object.
  MakeTarget("Label", button->transform(), 10, 10, 50, 50);
  struct Frame {
    const char* what;
    Events expected;
  };
  const Frame frames[] = {
      {"the press", {"OnEnter(Button, 0)", "OnDown(Button, 0)", "OnInitializePotentialDragging(Button, 0)"}},
      {"the release",
       {"OnUp(Button, 0)", "OnClick(Button, 0)", "OnArboClick", "OnExit(Button, 0)"}},
  };
  // One injected tap takes two frames, the press in the first step and the release in the second.
  Input::InjectTap({120, 120});
  for (const Frame& f : frames) {
    // Cleared before the step, so a frame is compared with its own events alone.
    log.clear();
    Step();
    EXPECT_EQ(log, f.expected) << f.what;
  }
}

TEST_F(EventTriggerListenerTest, ADragRaisesTheDragEventsAndNoClick) {
  ListenToAll(EventTriggerListener::Get(button));
  Input::InjectTouchDown(3, {120, 150});
  Step();
  // Drops the events of the press, which the tap test already covers.
  log.clear();
  Input::InjectTouchMove(3, {160, 150});
  Step();
  Input::InjectTouchUp(3, {160, 150});
  Step();
  // The finger's number 3 arrives as the pointer id. The up event comes before the end of the
  // drag, and neither OnClick nor OnArboClick appears although the finger lifts over the button.
  EXPECT_EQ(log, (Events{"OnBeginDragging(Button, 3)", "OnDragging(Button, 3)", "OnUp(Button, 3)",
                         "OnEndDragging(Button, 3)", "OnExit(Button, 3)"}));
}

TEST_F(EventTriggerListenerTest, GetTwiceGivesTheSameRelayWithAFreshEmptyArboClick) {
  EventTriggerListener* first = EventTriggerListener::Get(button);
  ASSERT_TRUE(first);
  EXPECT_EQ(EventTriggerListener::Get(button), first);
  EXPECT_EQ(button->GetComponents<EventTriggerListener>().size(), 1u);
  ASSERT_TRUE(first->OnArboClick);
  // Two separate counts: calls stored with the event, as a template does, and listeners added from
  // code. A relay made by Get starts with neither.
  EXPECT_EQ(first->OnArboClick->GetPersistentEventCount(), 0);
  EXPECT_EQ(first->OnArboClick->ListenerCount(), 0u);
  EXPECT_EQ(EventTriggerListener::Get(nullptr), nullptr);
}

TEST_F(EventTriggerListenerTest, ARelayFromATemplateKeepsItsArboClick) {
  // The reference "close" is the id of this same object, so the stored click calls Clicked on the
  // sink beside the relay.
  auto tmpl = GameObjectTemplate::Parse("Panel", R"({
    "name": "Close", "id": "close",
    "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                                           "anchoredPosition": [400, 400], "sizeDelta": [100, 100]}},
      {"type": "Graphic"},
      {"type": "ClickSink"},
      {"type": "TAVRO.MODULE.EventTriggerListener",
       "fields": {"OnArboClick": [{"target": {"ref": "close", "component": "ClickSink"}, "method": "Clicked"}]}}
    ]})", "Close.prefab");
  ASSERT_TRUE(tmpl);
  GameObject* close = Instantiate(tmpl, canvas->gameObject());
  auto* fromTemplate = close->GetComponent<EventTriggerListener>();
  // Held from before Get, so the comparison below shows whether Get replaced the event of a relay
  // that already existed.
  const auto event = fromTemplate->OnArboClick;
  EventTriggerListener* got = EventTriggerListener::Get(close);
  EXPECT_EQ(got, fromTemplate);
  EXPECT_EQ(got->OnArboClick, event);
  got->OnArboClick->AddListener([this] { log.push_back("panel's listener"); });
  Tap({450, 450});
  // The stored call runs before the listener added from code.
  EXPECT_EQ(log, (Events{"template call", "panel's listener"}));
}

TEST_F(EventTriggerListenerTest, SetCommonClickReplacesThePressAndReleaseHandlers) {
  EventTriggerListener* l = EventTriggerListener::Get(button);
  l->OnDown.Add(Note("earlier down"));
  l->OnUp.Add(Note("earlier up"));
  l->OnClick.Add(Note("click"));
  // Clears the earlier down and up handlers but leaves OnClick alone. Handlers added afterwards
  // are appended behind the common one.
  l->SetCommonClick(Note("common down"), Note("common up"));
  l->OnDown.Add(Note("later down"));
  Tap({150, 150});
  EXPECT_EQ(log, (Events{"common down(Button, 0)", "later down(Button, 0)", "common up(Button, 0)", "click(Button, 0)"}));
  // A missing handler empties its list.
  log.clear();
  l->SetCommonClick(nullptr, Note("only up"));
  Tap({150, 150});
  EXPECT_EQ(log, (Events{"only up(Button, 0)", "click(Button, 0)"}));
}

TEST_F(EventTriggerListenerTest, OnClickHandlersRunBeforeArboClickListeners) {
  EventTriggerListener* l = EventTriggerListener::Get(button);
  l->OnArboClick->AddListener([this] { log.push_back("arbo 1"); });
  l->OnClick.Add(Note("click 1"));
  l->OnArboClick->AddListener([this] { log.push_back("arbo 2"); });
  l->OnClick.Add(Note("click 2"));
  // The handlers were added in turns, yet they run grouped by event and in order of adding within
  // a group.
  Tap({150, 150});
  EXPECT_EQ(log, (Events{"click 1(Button, 0)", "click 2(Button, 0)", "arbo 1", "arbo 2"}));
}

TEST_F(EventTriggerListenerTest, RemoveDestroysTheRelayAndDoesNothingWithoutOne) {
  GameObject* bare = MakeTarget("Bare", canvas, 500, 0, 10, 10);
  EventTriggerListener::Remove(bare);
  // The casts choose the overload, since a bare nullptr would fit both.
  EventTriggerListener::Remove(static_cast<GameObject*>(nullptr));
  EventTriggerListener::Remove(static_cast<Graphic*>(nullptr));
  Step();
  EXPECT_TRUE(bare->GetComponents<EventTriggerListener>().empty());

  // The reference turns false once the component is destroyed, so it can be tested where a raw
  // pointer would dangle.
  Ref<EventTriggerListener> relay(EventTriggerListener::Get(button));
  EventTriggerListener::Remove(button->GetComponent<Graphic>());
  Step();
  EXPECT_FALSE(relay);
  Ref<EventTriggerListener> again(EventTriggerListener::Get(button));
  EventTriggerListener::Remove(button);
  Step();
  EXPECT_FALSE(again);
  Tap({150, 150});
  EXPECT_TRUE(log.empty());
}

TEST_F(EventTriggerListenerTest, AHandlerThatEditsTheHandlersDuringARaiseCountsFromTheNextRaise) {
  EventTriggerListener* l = EventTriggerListener::Get(button);
  // Declared before the handler because the handler captures it by reference, while the id is
  // known only when Add returns.
  int self = 0;
  self = l->OnClick.Add([&](GameObject*, std::shared_ptr<PointerEventData>) {
    log.push_back("first");
    l->OnClick.Remove(self);
    l->OnClick.Add(Note("added"));
  });
  l->OnClick.Add(Note("second"));
  int arboSelf = 0;
  arboSelf = l->OnArboClick->AddListener([&] {
    log.push_back("arbo first");
    l->OnArboClick->RemoveListener(arboSelf);
    l->OnArboClick->AddListener([this] { log.push_back("arbo added"); });
  });
  Tap({150, 150});
  // Removing the running handler doesn't skip "second", and the one added during the raise has to
  // wait. The click event and OnArboClick keep the same rule.
  EXPECT_EQ(log, (Events{"first", "second(Button, 0)", "arbo first"}));
  log.clear();
  Tap({150, 150});
  // The self-removing handlers are gone, so "added" was registered once and runs once, behind the
  // older "second".
  EXPECT_EQ(log, (Events{"second(Button, 0)", "added(Button, 0)", "arbo added"}));
}

TEST_F(EventTriggerListenerTest, HandlersMayKeepTheEventDataPastTheEvent) {
  EventTriggerListener* l = EventTriggerListener::Get(button);
  std::shared_ptr<PointerEventData> kept;
  l->OnUp.Add([&](GameObject*, std::shared_ptr<PointerEventData> data) { kept = data; });
  Tap({150, 160});
  ASSERT_TRUE(kept);
  // Later frames must not reuse or overwrite the data that the handler kept.
  Step(5);
  EXPECT_EQ(kept->position, (Vector2{150, 160}));
  EXPECT_EQ(kept->pointerId, 0);
  // Data made outside the event system reaches handlers as a copy.
  PointerEventData loose;
  loose.position = {1, 2};
  // The argument lives on the stack of this test while the handler keeps a shared pointer, which
  // is why it needs a copy with a lifetime of its own.
  l->OnPointerUp(loose);
  EXPECT_EQ(kept->position, (Vector2{1, 2}));
}

}  // namespace

// The static runs the builder once. The message name must match the "method" text in the template,
// as that is how the stored click finds Clicked.
const TypeInfo& ClickSink::StaticType() {
  static const TypeInfo& t = TypeBuilder<ClickSink>("ClickSink").Message("Clicked", &ClickSink::Clicked).Done();
  return t;
}
