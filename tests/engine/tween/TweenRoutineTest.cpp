/*
 * Checks that a routine can wait on a tween through WaitForCompletion, and in which frame it
 * resumes. The Waiter component runs the routine and logs each stage with its frame number. The
 * first wait ends by completion, the second by a kill.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/routine/MonoBehaviour.h"
#include "engine/tween/Tweens.h"
#include "tests/engine/tween/TweenFixture.h"

using namespace Engine;

namespace {

class Waiter : public MonoBehaviour {
  ARBO_TYPE(Waiter, MonoBehaviour)
 public:
  std::vector<std::string> log;
  void Mark(const std::string& s) { log.push_back(s + "@" + Format::Int(Time::frameCount())); }
};

}  // namespace

const TypeInfo& Waiter::StaticType() {
  static const TypeInfo& t = TypeBuilder<Waiter>("Waiter").Done();
  return t;
}

namespace {

class TweenRoutineTest : public ArboTest::TweenFixture {};

TEST_F(TweenRoutineTest, ARoutineResumesInTheFrameAfterItsTweenCompleted) {
  auto* w = GameObject::Create("waiter")->AddComponent<Waiter>();
  // The lambda captures nothing and takes the component as a parameter: parameters are copied into
  // the coroutine frame, while captures would live in the temporary closure, gone before the first
  // resume.
  w->StartCoroutine([](Waiter* self) -> Routine {
    Tween open = Tweens::Scale(self->transform(), 0.5f, 0.1f);
    self->Mark("started");
    WaitFor done(open.WaitForCompletion());
    co_await done;
    self->Mark("opened");
    // At 1 s this tween would need 60 frames, so the wait ending at frame 11 can come from the
    // kill alone.
    Tween close = Tweens::Scale(self->transform(), 1.0f, 1.0f).SetId("close");
    WaitFor closed(close.WaitForCompletion());
    co_await closed;
    self->Mark("closed or killed");
  }(w));
  Step(6);
  EXPECT_EQ(w->log, (std::vector<std::string>{"started@0"}));
  EXPECT_EQ(w->transform()->localScale, Vector3(0.5f));
  Step(1);  // routines wait before the tween step, so they see it a frame later
  EXPECT_EQ(w->log, (std::vector<std::string>{"started@0", "opened@7"}));
  Step(3);
  Tweens::Kill("close");  // a killed tween ends the wait too
  Step(1);
  EXPECT_EQ(w->log, (std::vector<std::string>{"started@0", "opened@7", "closed or killed@11"}));
}

}  // namespace
