// Events files carry: persistent calls by method name, run-time listeners, clones.
#include <string>
#include <vector>

#include "engine/assets/GameObjectTemplate.h"
#include "engine/assets/Instantiate.h"
#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/core/SerialisedEvent.h"
#include "tests/support/TestEngine.h"

using namespace Engine;

namespace {

// Points at the running fixture's log between SetUp and TearDown. Hear writes through it without a
// check, so it must be set before an event is raised.
std::vector<std::string>* gLog = nullptr;

class EventHolder : public Component {
  ARBO_TYPE(EventHolder, Component)
 public:
  std::shared_ptr<SerialisedEvent<>> onFire = std::make_shared<SerialisedEvent<>>();
  std::shared_ptr<SerialisedEvent<float>> onValue = std::make_shared<SerialisedEvent<float>>();
  static constexpr auto SerialisedFields() {
    return std::tuple{FieldDef{"onFire", &EventHolder::onFire}, FieldDef{"onValue", &EventHolder::onValue}};
  }
  void Hear(const MessageArg& arg) {
    // A call without an argument is logged as "nothing"; otherwise the argument is read as a
    // string, so 0.5f becomes "0.5" and the JSON number 2 becomes "2".
    gLog->push_back(GetName() + " heard " + (HasArg(arg) ? detail::ArgAs<std::string>(arg) : std::string("nothing")));
  }
};

class SerialisedEventTest : public ArboTest::TestEngine {
 protected:
  void SetUp() override {
    TestEngine::SetUp();
    // Builds the type, with its Hear handler, before a template names EventHolder.
    EventHolder::StaticType();
    gLog = &log;
  }
  void TearDown() override {
    // The engine goes first, so a handler called while it goes still finds the log.
    TestEngine::TearDown();
    gLog = nullptr;
  }
  // Parses the JSON and makes an instance of it; null when the text gives no template. The
  // instance's name gains "(Clone)", so H is logged as H(Clone).
  GameObject* FromTemplate(const std::string& json) {
    auto t = GameObjectTemplate::Parse("Holder", json, "Holder.prefab");
    return t ? Instantiate(t) : nullptr;
  }
  std::vector<std::string> log;
};

TEST_F(SerialisedEventTest, PersistentCallsRunBeforeListenersWithTheirOwnOrTheEventsArgument) {
  GameObject* go = FromTemplate(R"({"name": "H", "id": "h", "components": [{"type": "EventHolder", "fields": {
      "onFire": [{"target": {"ref": "h", "component": "EventHolder"}, "method": "Hear", "argument": "hello"}],
      "onValue": [{"target": {"ref": "h", "component": "EventHolder"}, "method": "Hear"},
                  {"target": {"ref": "h"}, "method": "Hear", "argument": 2}]}}]})");
  ASSERT_TRUE(go);
  auto* holder = go->GetComponent<EventHolder>();
  holder->onFire->AddListener([this] { log.push_back("listener"); });
  holder->onFire->Invoke();
  holder->onValue->Invoke(0.5f);
  // onValue's first call has no argument of its own and takes the event's 0.5. The second targets
  // the object rather than the component, and its own 2 wins over 0.5.
  EXPECT_EQ(log, (std::vector<std::string>{"H(Clone) heard hello", "listener", "H(Clone) heard 0.5", "H(Clone) heard 2"}));
}

TEST_F(SerialisedEventTest, ARaiseWalksTheListenersAsTheyStoodWhenItBegan) {
  SerialisedEvent<> event;
  int added = 0;
  SerialisedEvent<>::Id self = 0;
  self = event.AddListener([&] {
    log.push_back("first");
    // The lambda goes on using its captures after this removal, so the raise must keep the running
    // listener alive.
    event.RemoveListener(self);
    event.AddListener([&] { log.push_back("added " + Format::Int(++added)); });
  });
  event.AddListener([&] { log.push_back("second"); });
  event.Invoke();
  EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
  log.clear();
  event.Invoke();
  // The first listener removed itself, so it adds no second one; the one it added runs now and
  // counts itself as 1.
  EXPECT_EQ(log, (std::vector<std::string>{"second", "added 1"}));
  event.RemoveAllListeners();
  log.clear();
  event.Invoke();
  EXPECT_TRUE(log.empty());
}

TEST_F(SerialisedEventTest, AClonesEventKeepsThePersistentCallsOnTheCloneAndNotTheListeners) {
  GameObject* go = FromTemplate(R"({"name": "H", "id": "h", "components": [{"type": "EventHolder", "fields": {
      "onFire": [{"target": {"ref": "h", "component": "EventHolder"}, "method": "Hear"}]}}]})");
  ASSERT_TRUE(go);
  go->GetComponent<EventHolder>()->onFire->AddListener([this] { log.push_back("original's listener"); });
  GameObject* copy = Instantiate(go);
  // The new name tells in the log which holder a call reached: the original would say H(Clone).
  copy->SetName("Copy");
  auto* held = copy->GetComponent<EventHolder>();
  EXPECT_NE(held->onFire, go->GetComponent<EventHolder>()->onFire);
  held->onFire->Invoke();
  EXPECT_EQ(log, (std::vector<std::string>{"Copy heard nothing"}));
}

TEST_F(SerialisedEventTest, CallsThatDoNotResolveAreReportedAndLeftOut) {
  GameObject* go = FromTemplate(R"({"name": "H", "id": "h", "components": [{"type": "EventHolder", "fields": {
      "onFire": [{"target": {"ref": "nobody"}, "method": "Hear"}, {"method": "Hear"},
                 {"target": {"ref": "h", "component": "EventHolder"}, "method": "Missing"}]}}]})");
  ASSERT_TRUE(go);
  auto* holder = go->GetComponent<EventHolder>();
  // Three calls are listed. The first names an unknown id and the second has no target, so both
  // are left out. The third has a valid target and stays, though its method does not exist; that
  // is reported by the time Invoke returns.
  EXPECT_EQ(holder->onFire->GetPersistentEventCount(), 1);
  EXPECT_TRUE(LogContains("no object has the id \"nobody\""));
  EXPECT_TRUE(LogContains("a call needs a \"target\" reference and a \"method\" name"));
  holder->onFire->Invoke();
  EXPECT_TRUE(LogContains("SerialisedEvent: EventHolder on H(Clone) has no handler Missing"));
}

}  // namespace

const TypeInfo& EventHolder::StaticType() {
  static const TypeInfo& t =
      TypeBuilder<EventHolder>("EventHolder").Message("Hear", &EventHolder::Hear).Done();
  return t;
}
