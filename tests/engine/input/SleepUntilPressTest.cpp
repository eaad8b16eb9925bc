#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "tests/support/TestEngine.h"

using namespace Engine;

namespace {

// Counts its Update calls and notes the presses it sees; sleeps when asked.
class Sleeper : public Component {
  ARBO_TYPE(Sleeper, Component)
 public:
  int updates = 0;
  std::vector<int> pressFrames;
  bool sleepAfterUpdate = true;
  void Update() override {
    ++updates;
    if (Input::GetMouseButtonDown(0)) pressFrames.push_back(updates);
    if (sleepAfterUpdate) Input::SleepUntilPrimaryDown(*this);
  }
};

const TypeInfo& Sleeper::StaticType() {
  static const auto& t = TypeBuilder<Sleeper>("SleepUntilPressTestSleeper").Done();
  return t;
}

class SleepUntilPressTest : public ArboTest::TestEngine {
 protected:
  void SetUp() override {
    TestEngine::SetUp();
    Input::Install();
  }
  Sleeper* Make() { return GameObject::Create("s")->AddComponent<Sleeper>(); }
};

TEST_F(SleepUntilPressTest, ASleeperRunsOnlyInTheFramesItsPrimaryButtonGoesDown) {
  Sleeper* s = Make();
  Step(3);
  EXPECT_EQ(s->updates, 1);  // its first frame, then asleep
  Input::InjectClick({10, 10});
  Step();
  EXPECT_EQ(s->updates, 2);
  EXPECT_EQ(s->pressFrames, std::vector<int>{2});
  Step(3);  // the release and after: asleep again
  EXPECT_EQ(s->updates, 2);
  Input::InjectClick({10, 10}, 1);  // another button does not wake it
  Step(2);
  EXPECT_EQ(s->updates, 2);
  Input::InjectTap({20, 20});  // a touch driving the primary button does
  Step(2);
  EXPECT_EQ(s->updates, 3);
  EXPECT_EQ(s->pressFrames, (std::vector<int>{2, 3}));
}

TEST_F(SleepUntilPressTest, DisablingAndEnablingWakesItAndADestroyedSleeperIsForgotten) {
  Sleeper* s = Make();
  Sleeper* gone = Make();
  Step();
  s->SetEnabled(false);
  s->SetEnabled(true);
  Step();
  EXPECT_EQ(s->updates, 2);
  Engine::Destroy(gone->gameObject());
  Step();
  Input::InjectClick({10, 10});
  Step();
  EXPECT_EQ(s->updates, 3);
}

TEST_F(SleepUntilPressTest, AWokenComponentThatStaysAwakeRunsEveryFrame) {
  Sleeper* s = Make();
  Step();
  s->sleepAfterUpdate = false;
  Input::InjectClick({10, 10});
  Step(4);
  EXPECT_EQ(s->updates, 5);
  // Asking the runtime directly: out of the list and back, at its end.
  Runtime::Get().SetHookAsleep(*s, FrameHook::Update, true);
  Step(2);
  EXPECT_EQ(s->updates, 5);
  Runtime::Get().SetHookAsleep(*s, FrameHook::Update, false);
  Step(2);
  EXPECT_EQ(s->updates, 7);
}

}  // namespace
