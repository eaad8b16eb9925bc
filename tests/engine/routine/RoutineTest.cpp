/*
 * Checks how coroutines started on a component are run frame by frame. Host writes the steps a
 * routine reaches into its log as name@frame, and most tests compare that log after Step has run
 * some frames. A routine runs inside StartCoroutine up to its first wait, at frame 0 here, and its
 * later parts run within Step. The remaining tests cover what ends or prevents a routine:
 * deactivation, destruction, stopping and an exception.
 */
#include <string>
#include <vector>

#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/routine/MonoBehaviour.h"
#include "engine/routine/RoutineScheduler.h"
#include "tests/support/TestEngine.h"

using namespace Engine;

namespace {

class Host : public MonoBehaviour {
  ARBO_TYPE(Host, MonoBehaviour)
 public:
  std::vector<std::string> log;
  void Mark(const std::string& s) { log.push_back(s + "@" + Engine::Format::Int(Time::frameCount())); }
};

}  // namespace

const TypeInfo& Host::StaticType() {
  static const TypeInfo& t = TypeBuilder<Host>("Host").Done();
  return t;
}

class RoutineTest : public ArboTest::TestEngine {
 protected:
  Host* NewHost() { return GameObject::Create("host")->AddComponent<Host>(); }
};

TEST_F(RoutineTest, RunsSynchronouslyToFirstWaitThenResumesNextFrame) {
  Host* h = NewHost();
  // The Host is a parameter, not a capture: parameters are copied into the coroutine frame, while
  // captures live in the lambda object, which is gone once this statement ends.
  h->StartCoroutine([](Host* self) -> Routine {
    self->Mark("a");
    co_await NextFrame{};
    self->Mark("b");
    co_await NextFrame{};
    self->Mark("c");
  }(h));
  EXPECT_EQ(h->log, (std::vector<std::string>{"a@0"}));
  Step(2);
  EXPECT_EQ(h->log, (std::vector<std::string>{"a@0", "b@1", "c@2"}));
}

TEST_F(RoutineTest, WaitsForScaledAndRealSeconds) {
  Host* h = NewHost();
  h->StartCoroutine([](Host* self) -> Routine {
    co_await WaitForSeconds{5.0f};
    self->Mark("scaled");
  }(h));
  h->StartCoroutine([](Host* self) -> Routine {
    co_await WaitForSecondsRealtime{1.0f};
    self->Mark("real");
  }(h));
  Time::SetTimeScale(0.5f);
  // These 60 frames are 1 real second but only 0.5 scaled seconds. The 4.5 seconds still to wait
  // take 270 frames at full speed, so the 300 frames stepped next are enough.
  Step(60);
  EXPECT_EQ(h->log, (std::vector<std::string>{"real@60"}));
  Time::SetTimeScale(1.0f);
  Step(300);
  ASSERT_EQ(h->log.size(), 2u);
  EXPECT_EQ(h->log[1], "scaled@330");  // 30 frames at half speed, then 270 more
}

TEST_F(RoutineTest, WaitUntilAndEndOfFrameAndOperation) {
  Host* h = NewHost();
  bool flag = false;
  auto op = std::make_shared<AsyncOperation>();
  // The flag goes in by pointer so that the test body can change it between frames and the
  // predicate sees the new value.
  h->StartCoroutine([](Host* self, bool* f) -> Routine {
    co_await WaitUntil([f] { return *f; });
    self->Mark("until");
  }(h, &flag));
  h->StartCoroutine([](Host* self) -> Routine {
    co_await WaitForEndOfFrame{};
    self->Mark("eof");
  }(h));
  h->StartCoroutine([](Host* self, AsyncOperationPtr o) -> Routine {
    co_await WaitFor(o);
    self->Mark("op");
  }(h, op));
  Step(1);
  EXPECT_EQ(h->log, (std::vector<std::string>{"eof@1"}));
  flag = true;
  op->Complete();
  Step(1);
  EXPECT_EQ(h->log, (std::vector<std::string>{"eof@1", "until@2", "op@2"}));
}

TEST_F(RoutineTest, AwaitingAnotherRoutineResumesWhenItEnds) {
  Host* h = NewHost();
  auto child = [](Host* self) -> Routine {
    self->Mark("child-start");
    co_await NextFrame{};
    self->Mark("child-end");
  };
  h->StartCoroutine([](Host* self, auto makeChild) -> Routine {
    co_await makeChild(self);
    self->Mark("parent");
    // Started in frame 1, the second child runs to its own wait at once, which is why parent@1 and
    // child-start@1 share a frame.
    RoutineHandle other = self->StartCoroutine(makeChild(self));
    co_await other;
    self->Mark("parent2");
  }(h, child));
  Step(2);
  EXPECT_EQ(h->log, (std::vector<std::string>{"child-start@0", "child-end@1", "parent@1", "child-start@1",
                                              "child-end@2", "parent2@2"}));
}

TEST_F(RoutineTest, StoppedByDestroyAndDeactivationButNotByDisable) {
  Host* h = NewHost();
  // The name is taken by value so that the coroutine frame owns the string; a reference to the
  // temporary made from "x" would dangle after the first wait.
  auto forever = [](Host* self, std::string name) -> Routine {
    for (;;) {
      co_await NextFrame{};
      self->Mark(name);
    }
  };
  h->StartCoroutine(forever(h, "x"));
  h->SetEnabled(false);
  Step(1);
  EXPECT_EQ(h->log.size(), 1u);  // disabling the component alone keeps it running
  h->SetEnabled(true);
  h->gameObject()->SetActive(false);
  EXPECT_EQ(h->RunningRoutineCount(), 0);
  Step(1);
  EXPECT_EQ(h->log.size(), 1u);

  Host* h2 = NewHost();
  h2->StartCoroutine(forever(h2, "y"));
  Ref<Host> ref(h2);
  Destroy(h2->gameObject());
  Step(3);  // the frame of the destroy still runs it, then nothing
  EXPECT_FALSE(ref.IsAlive());
  EXPECT_EQ(Runtime::Get().Service<RoutineScheduler>().LiveCount(), 0u);
}

TEST_F(RoutineTest, StopAllFromInsideTheRoutineItself) {
  Host* h = NewHost();
  h->StartCoroutine([](Host* self) -> Routine {
    co_await NextFrame{};
    // The call comes from the routine being stopped, so it returns into a running body. The mark
    // sits behind one more wait, and the empty log shows that this wait is never resumed.
    self->StopAllCoroutines();
    co_await NextFrame{};
    self->Mark("never");
  }(h));
  Step(3);
  EXPECT_TRUE(h->log.empty());
}

TEST_F(RoutineTest, InactiveObjectCannotStartRoutine) {
  Host* h = NewHost();
  h->gameObject()->SetActive(false);
  RoutineHandle r = h->StartCoroutine([]() -> Routine { co_return; }());
  EXPECT_FALSE(r.IsRunning());
  EXPECT_TRUE(LogContains("inactive"));
}

TEST_F(RoutineTest, ExceptionEndsRoutineWithErrorLog) {
  Host* h = NewHost();
  h->StartCoroutine([]() -> Routine {
    // The wait moves the throw out of StartCoroutine and into a later frame, so Step is what must
    // turn it into a log entry.
    co_await NextFrame{};
    throw std::runtime_error("boom");
  }());
  Step(2);
  EXPECT_TRUE(LogContains("boom"));
  EXPECT_EQ(h->RunningRoutineCount(), 0);
}
