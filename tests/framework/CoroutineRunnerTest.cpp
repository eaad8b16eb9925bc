/*
 * Queues small recording actions on a runner component, steps the engine frame by frame, and
 * compares what ran, in which order and in which frame. Adding to a queue only stores the action;
 * the next frame first empties the immediate queue and then takes one action from each named
 * queue. Routines made by the static builders go through StartCoroutine instead, which runs them
 * at once up to their first wait. The last tests reach a runner through CoroutineManager, which
 * forwards to it. Expected texts such as "a2@2" contain absolute frame numbers, so an added or
 * removed Step shifts those after it.
 */
#include "engine/core/Format.h"
#include "framework/core/CoroutineRunner.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "framework/core/CoroutineManager.h"
#include "tests/support/TestEngine.h"

namespace {

using Action = CoroutineRunner::Action;
using ActionList = CoroutineRunner::ActionList;

// Each test gets a new runner and an empty record, and its frame count starts at 0.
class CoroutineRunnerTest : public ArboTest::TestEngine {
 protected:
  void SetUp() override {
    TestEngine::SetUp();
    mRunner = Engine::GameObject::Create("runner")->AddComponent<CoroutineRunner>();
  }

  // An action that records its name with the frame it ran in.
  Action Note(const std::string& name) {
    // The name is copied, but the frame is read when the action runs, not when it is queued. "a1"
    // queued in frame 0 and run by the first Step is recorded as "a1@1".
    return [this, name] { mRan.push_back(name + "@" + Engine::Format::Int(Engine::Time::frameCount())); };
  }

  CoroutineRunner* mRunner = nullptr;
  std::vector<std::string> mRan;
};

// Frames 1 and 2 take one action from each queue and frame 3 takes the last of A. The fourth step
// finds nothing left and must add nothing.
TEST_F(CoroutineRunnerTest, NamedQueuesAdvanceOneActionPerFrameSideBySide) {
  for (const char* a : {"a1", "a2", "a3"}) mRunner->AddActionToQueue("A", Note(a));
  for (const char* b : {"b1", "b2"}) mRunner->AddActionToQueue("B", Note(b));
  Step(4);
  EXPECT_EQ(mRan, (std::vector<std::string>{"a1@1", "b1@1", "a2@2", "b2@2", "a3@3"}));
  EXPECT_EQ(mRunner->QueuedCount("A"), 0);
}

// The name "immediate" is reserved: adding to a queue of that name has to behave just like
// AddActionToImmediate.
TEST_F(CoroutineRunnerTest, ImmediateQueueEmptiesBeforeNamedQueuesWhicheverWayItIsFilled) {
  struct Form {
    const char* name;
    std::function<void(CoroutineRunner&, Action)> add;
  };
  const std::vector<Form> forms{
      {"AddActionToImmediate", [](CoroutineRunner& r, Action a) { r.AddActionToImmediate(std::move(a)); }},
      {"queue named immediate", [](CoroutineRunner& r, Action a) { r.AddActionToQueue("immediate", std::move(a)); }},
  };
  for (const Form& form : forms) {
    SCOPED_TRACE(form.name);
    mRan.clear();
    // The named queue exists first, yet the immediate ones still go before it.
    mRunner->AddActionToQueue("named", Note("n"));
    for (const char* i : {"i1", "i2", "i3"}) form.add(*mRunner, Note(i));
    // Both rounds use the same runner, so the frame is worked out afresh: 1 for the first form and
    // 2 for the second.
    const std::string frame = Engine::Format::Int(Engine::Time::frameCount() + 1);
    Step();
    EXPECT_EQ(mRan, (std::vector<std::string>{"i1@" + frame, "i2@" + frame, "i3@" + frame, "n@" + frame}));
  }
}

TEST_F(CoroutineRunnerTest, ImmediateActionQueuedDuringTheDrainRunsNextFrame) {
  // A chain that keeps queueing itself must not hold the frame.
  int runs = 0;
  // The lambda refers to this variable to queue itself again, so the variable must live as long as
  // a copy is in the queue. ClearQueue below drops the last one.
  std::function<void()> again = [&] {
    ++runs;
    mRunner->AddActionToImmediate(again);
  };
  mRunner->AddActionToImmediate(again);
  mRunner->AddActionToImmediate(Note("second"));
  Step();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(mRan, (std::vector<std::string>{"second@1"}));
  // Frames 2 to 4 run the chain once each, which makes four runs. The copy queued in frame 4 is
  // the one still waiting.
  Step(3);
  EXPECT_EQ(runs, 4);
  EXPECT_EQ(mRunner->QueuedCount("immediate"), 1);

  // Queued by a named action: waits for the next frame's start too.
  mRunner->ClearQueue("immediate");
  mRan.clear();
  // In frame 5 the immediate queue has already been emptied when the named action runs, so "late"
  // has to wait until frame 6.
  mRunner->AddActionToQueue("named", [this] { mRunner->AddActionToImmediate(Note("late")); });
  Step();
  EXPECT_TRUE(mRan.empty());
  Step();
  EXPECT_EQ(mRan, (std::vector<std::string>{"late@6"}));
}

// In frame 1 queue A has had its turn and C is not yet part of the pass, so both new actions wait.
// In frame 2 they run in the order in which their queues were made, A before C.
TEST_F(CoroutineRunnerTest, QueueMadeDuringThePassJoinsNextFrame) {
  mRunner->AddActionToQueue("A", [this] {
    mRan.push_back("a");
    mRunner->AddActionToQueue("C", Note("c"));
    mRunner->AddActionToQueue("A", Note("a-again"));
  });
  mRunner->AddActionToQueue("B", Note("b"));
  Step();
  EXPECT_EQ(mRan, (std::vector<std::string>{"a", "b@1"}));
  Step();
  EXPECT_EQ(mRan, (std::vector<std::string>{"a", "b@1", "a-again@2", "c@2"}));
}

TEST_F(CoroutineRunnerTest, ClearQueueDropsPendingActionsAndKeepsTheQueue) {
  mRunner->AddActionToQueue("A", Note("a1"));
  mRunner->AddActionToQueue("A", Note("a2"));
  mRunner->AddActionToQueue("B", Note("b1"));
  // An empty or unknown name clears nothing; in particular, the empty name does not mean all
  // queues.
  mRunner->ClearQueue("");
  mRunner->ClearQueue("unknown");
  EXPECT_EQ(mRunner->QueuedCount("A"), 2);
  mRunner->ClearQueue("A");
  EXPECT_EQ(mRunner->QueuedCount("A"), 0);
  // A passes this frame with nothing to run and must still not be removed, or it would come back
  // behind B.
  Step();
  mRunner->AddActionToQueue("A", Note("a3"));
  mRunner->AddActionToQueue("B", Note("b2"));
  Step();
  // A keeps its place before B in the table.
  EXPECT_EQ(mRan, (std::vector<std::string>{"b1@1", "a3@2", "b2@2"}));
}

// The failing action is taken off its queue before it runs, so it is not repeated. The exception
// also costs B its turn in frame 1, and both queues go on normally in frame 2.
TEST_F(CoroutineRunnerTest, FailingActionEndsThePassAndIsNotRetried) {
  int failures = 0;
  mRunner->AddActionToQueue("A", [&] {
    ++failures;
    throw std::runtime_error("boom");
  });
  mRunner->AddActionToQueue("A", Note("a2"));
  mRunner->AddActionToQueue("B", Note("b1"));
  Step();
  EXPECT_EQ(failures, 1);
  EXPECT_TRUE(mRan.empty());
  EXPECT_TRUE(LogContains("boom"));
  Step();
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(mRan, (std::vector<std::string>{"a2@2", "b1@2"}));
}

TEST_F(CoroutineRunnerTest, EmptyNamesAndAbsentActions) {
  mRunner->AddActionToQueue("", Note("never"));
  EXPECT_TRUE(LogContains("CoroutineRunner.AddActionToQueue: a queue name is required"));
  EXPECT_EQ(mRunner->QueuedCount(""), 0);
  // An absent action still takes its queue's turn.
  mRunner->AddActionToQueue("A", nullptr);
  // The null before it uses up frame 1, so this one runs in frame 2. The null in the immediate
  // queue holds nothing up.
  mRunner->AddActionToQueue("A", Note("a"));
  mRunner->AddActionToImmediate(nullptr);
  Step(2);
  EXPECT_EQ(mRan, (std::vector<std::string>{"a@2"}));
}

TEST_F(CoroutineRunnerTest, OneByOneRunsTheFirstAtOnceAndSeesAppendedActions) {
  // "a" runs inside StartCoroutine, still in frame 0. The null takes frame 1, which puts "c" in
  // frame 2 and the action appended below in frame 3. The list is shared, so the routine sees
  // later additions.
  auto list = std::make_shared<ActionList>(ActionList{Note("a"), nullptr, Note("c")});
  Engine::RoutineHandle handle = mRunner->StartCoroutine(CoroutineRunner::ActionOneByOne(list));
  EXPECT_EQ(mRan, (std::vector<std::string>{"a@0"}));
  // Appended while running, by the running action itself too.
  list->push_back([this, raw = list.get()] {
    mRan.push_back("d");
    // So many additions make the vector likely to move its storage while one of its own elements
    // is running, so the routine cannot rely on that element staying in place. The raw pointer
    // avoids a list that keeps itself alive through its own action.
    for (int i = 0; i < 20; ++i) raw->push_back(nullptr);
  });
  Step(3);
  EXPECT_EQ(mRan, (std::vector<std::string>{"a@0", "c@2", "d"}));
  EXPECT_TRUE(handle.IsRunning());
  // The twenty nulls take frames 4 to 23, and the routine ends one frame after the last of them.
  Step(21);
  EXPECT_FALSE(handle.IsRunning());
}

TEST_F(CoroutineRunnerTest, DelayedBuildersWaitScaledSeconds) {
  std::vector<float> at;
  auto stamp = [&at] { at.push_back(Engine::Time::time()); };
  // The stamps fall at 0 and just after 1 second, and the final wait ends after 2. The checks are
  // made at about 0.9, 1.1, 1.9 and 2.2 seconds, on both sides of each limit.
  Engine::RoutineHandle withDelay = mRunner->StartCoroutine(
      CoroutineRunner::ActionOneByOneWithDelay(std::make_shared<ActionList>(ActionList{stamp, stamp}), 1.0f));
  ASSERT_EQ(at.size(), 1u);
  EXPECT_EQ(at[0], 0.0f);
  mRuntime->StepSeconds(0.9f);
  EXPECT_EQ(at.size(), 1u);
  mRuntime->StepSeconds(0.2f);
  ASSERT_EQ(at.size(), 2u);
  EXPECT_GE(at[1], 1.0f);
  EXPECT_TRUE(withDelay.IsRunning());  // it also waits after the last action
  mRuntime->StepSeconds(0.8f);
  EXPECT_TRUE(withDelay.IsRunning());
  mRuntime->StepSeconds(0.3f);
  EXPECT_FALSE(withDelay.IsRunning());

  std::vector<std::string> seen;
  // At double speed, the waits of 0.5, 1 and 1.5 game seconds are over after 0.25, 0.5 and 0.75
  // stepped seconds. The checks at 0.3, 0.6 and 0.8 therefore each find one more entry.
  Engine::Time::SetTimeScale(2.0f);  // game time: half the frames
  mRunner->StartCoroutine(CoroutineRunner::ActionAfterDelay([&] { seen.push_back("after"); }, 1.0f));
  mRunner->StartCoroutine(CoroutineRunner::ActionAfterDelay<std::string>(
      [&](std::string v) { seen.push_back(v); }, 0.5f, std::string("value")));
  mRunner->StartCoroutine(CoroutineRunner::DelayBetweenActions([&] { seen.push_back("first"); }, 1.5f,
                                                               [&] { seen.push_back("second"); }));
  EXPECT_EQ(seen, (std::vector<std::string>{"first"}));
  mRuntime->StepSeconds(0.3f);
  EXPECT_EQ(seen, (std::vector<std::string>{"first", "value"}));
  mRuntime->StepSeconds(0.3f);
  EXPECT_EQ(seen, (std::vector<std::string>{"first", "value", "after"}));
  mRuntime->StepSeconds(0.2f);
  EXPECT_EQ(seen, (std::vector<std::string>{"first", "value", "after", "second"}));
}

TEST_F(CoroutineRunnerTest, RepeatingChecksEndAtTheFirstFalse) {
  std::vector<int> frames;
  int answers = 2;
  Engine::RoutineHandle everyFrame = mRunner->StartCoroutine(CoroutineRunner::EveryFrameDoOneAction([&] {
    frames.push_back(Engine::Time::frameCount());
    // The answer is given before the count goes down: 2 and 1 mean go on, 0 means stop. That makes
    // three calls, in frames 1 to 3, because the routine waits a frame before the first one.
    return answers-- > 0;
  }));
  EXPECT_TRUE(frames.empty());
  Step(5);
  EXPECT_EQ(frames, (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(everyFrame.IsRunning());

  std::vector<float> times;
  Engine::RoutineHandle interval = mRunner->StartCoroutine(CoroutineRunner::InfiniteDoOneAction(
      [&] {
        times.push_back(Engine::Time::time());
        // The time is stored first, so the third call sees a size of 3 and ends the routine.
        return times.size() < 3;
      },
      0.5f));
  const float started = Engine::Time::time();
  mRuntime->StepSeconds(2.0f);
  ASSERT_EQ(times.size(), 3u);
  // Only a lower limit is checked, as a wait ends on the first frame after its time: 0.5, 1 and
  // 1.5 seconds from the start. The small allowance absorbs float rounding.
  for (size_t i = 0; i < times.size(); ++i) EXPECT_GE(times[i] - started, 0.5f * static_cast<float>(i + 1) - 1e-4f);
  EXPECT_FALSE(interval.IsRunning());

  // No check: the routine ends after its first wait.
  Engine::RoutineHandle none = mRunner->StartCoroutine(CoroutineRunner::EveryFrameDoOneAction(nullptr));
  Step();
  EXPECT_FALSE(none.IsRunning());
}

TEST_F(CoroutineRunnerTest, ManagerCreatesAKeptRunnerAndForwardsToIt) {
  auto manager = CoroutineManager::Instance();
  EXPECT_EQ(CoroutineManager::MaxRunningCoroutinesCount, 5);
  CoroutineRunner* runner = manager->m_Hoster.Get();
  ASSERT_NE(runner, nullptr);
  EXPECT_EQ(runner->gameObject()->GetName(), "CoroutineRunner");
  EXPECT_TRUE(mRuntime->IsKept(runner->gameObject()));
  EXPECT_EQ(CoroutineManager::Instance(), manager);

  // The first action runs at once in frame 0 and the others follow one per frame, next to the
  // queues.
  manager->DoAction(ActionList{Note("x"), Note("y"), Note("z")});
  manager->QueueAction("Q", Note("q1"));
  manager->QueueAction("Q", Note("q2"));
  manager->ImmediateAction(Note("i"));
  manager->QueueAction("R", Note("r"));
  manager->ClearQueue("R");
  Step(2);
  // Within a frame the order is immediate, named queues, then the running routine, so "q1" comes
  // before "y". "r" is missing because its queue was cleared before the first step.
  EXPECT_EQ(mRan, (std::vector<std::string>{"x@0", "i@1", "q1@1", "y@1", "q2@2", "z@2"}));

  Step();  // the one-by-one routine ends a frame after its last action
  EXPECT_EQ(runner->RunningRoutineCount(), 0);
  // Nothing limits the number of running routines.
  std::vector<Engine::RoutineHandle> handles;
  for (int i = 0; i < CoroutineManager::MaxRunningCoroutinesCount + 1; ++i) {
    // The null action is passed at once and the ten-second wait after it keeps the routine
    // running, so all six are counted together.
    handles.push_back(manager->DoActionWithDelay(ActionList{nullptr}, 10.0f));
  }
  for (const auto& h : handles) EXPECT_TRUE(h.IsRunning());
  EXPECT_EQ(runner->RunningRoutineCount(), 6);
}

TEST_F(CoroutineRunnerTest, DisposedManagerIsSpentButNeverCrashes) {
  auto manager = CoroutineManager::Instance();
  // Taken before Dispose, since the manager's own reference to the runner is empty afterwards.
  Engine::Ref<Engine::GameObject> holder = manager->m_Hoster->gameObject();
  // The null uses up the immediate start, so "late" is still waiting when the manager is disposed.
  Engine::RoutineHandle pending = manager->DoActionWithDelay(ActionList{nullptr, Note("late")}, 1.0f);
  manager->QueueAction("Q", Note("queued"));
  manager->Dispose();
  ClearLog();
  manager->QueueAction("Q", Note("after"));
  EXPECT_FALSE(manager->DoAction(ActionList{Note("after")}).IsRunning());
  EXPECT_TRUE(LogContains("CoroutineManager.QueueAction: the runner is gone"));
  EXPECT_TRUE(LogContains("CoroutineManager.DoAction: the runner is gone"));
  EXPECT_FALSE(pending.IsRunning());  // stopped at once
  // Goes past the one-second delay, so the stopped routine and the dropped queue would both have
  // had time to run.
  mRuntime->StepSeconds(2.0f);
  EXPECT_TRUE(mRan.empty());
  EXPECT_FALSE(manager->m_Hoster);
  ASSERT_TRUE(holder);  // the empty object stays
  EXPECT_EQ(holder->GetComponent<CoroutineRunner>(), nullptr);
  manager->ImmediateAction(Note("after"));
  manager->ClearQueue("Q");
  manager->Dispose();
}

// Release only lets go of the manager. Its runner keeps working through its queue, while the next
// Instance call makes a new manager with a runner of its own.
TEST_F(CoroutineRunnerTest, ReleasedManagerLeavesItsRunnerWorking) {
  auto first = CoroutineManager::Instance();
  first->QueueAction("Q", Note("q1"));
  first->QueueAction("Q", Note("q2"));
  CoroutineManager::Release();
  auto second = CoroutineManager::Instance();
  EXPECT_NE(second, first);
  EXPECT_NE(second->m_Hoster.Get(), first->m_Hoster.Get());
  second->QueueAction("Q", Note("s1"));
  Step(2);
  // Both queues are called "Q" but belong to different runners, so "q1" and "s1" run in the same
  // frame. In one shared queue "s1" would have come third.
  EXPECT_EQ(mRan, (std::vector<std::string>{"q1@1", "s1@1", "q2@2"}));
}

}  // namespace
