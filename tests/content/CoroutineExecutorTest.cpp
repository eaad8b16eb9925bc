/*
 * Checks that a CoroutineExecutor waits for an async operation or a routine, calls back once and
 * then destroys the game object it lives on. Progress happens only as the tests step frames, so
 * each one creates an executor, steps, and looks at the callback count and at whether the object
 * is alive.
 */
#include "content/packages/CoroutineExecutor.h"

#include <gtest/gtest.h>

#include "engine/assets/Resources.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "tests/content/ContentFixture.h"

using namespace ContentTest;

namespace {

class CoroutineExecutorTest : public ContentFixture {};

// Suspends once per frame asked for, then counts its own completion. The counter must outlive the
// routine, which writes through the pointer at its end.
Engine::Routine WaitFrames(int frames, int* ran) {
  for (int i = 0; i < frames; ++i) co_await Engine::NextFrame{};
  ++*ran;
}

TEST_F(CoroutineExecutorTest, CallsBackOnceWhenOperationIsDoneThenDestroysItsObject) {
  auto op = std::make_shared<Engine::AsyncOperation>();
  int calls = 0;
  CoroutineExecutor* executor = CoroutineExecutor::Create(op, [&] { ++calls; });
  // The Ref is taken while the object lives, so its destruction can be observed later without
  // touching a dead pointer.
  Engine::Ref<Engine::GameObject> object(executor->gameObject());
  EXPECT_EQ(object->GetName(), "New Game Object");
  Step(3);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(object.IsAlive());
  op->Complete();
  Step(2);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(object.IsAlive());
  Step(2);
  EXPECT_EQ(calls, 1);
}

TEST_F(CoroutineExecutorTest, WaitsForARoutineAndToleratesNoCallbackOrOperation) {
  int ran = 0, calls = 0;
  Engine::Ref<Engine::GameObject> routineHost(CoroutineExecutor::Create(WaitFrames(3, &ran), [&] { ++calls; })->gameObject());
  Engine::Ref<Engine::GameObject> noOp(CoroutineExecutor::Create(Engine::AsyncOperationPtr{}, nullptr)->gameObject());
  // Five frames cover the three the routine waits, with two left for the callback and the
  // destruction.
  Step(5);
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(routineHost.IsAlive());
  EXPECT_FALSE(noOp.IsAlive());
}

TEST_F(CoroutineExecutorTest, SurvivesTheSceneLoadItWaitsFor) {
  WriteAppFile("Resources/Scenes/Next.scene", R"({"roots": []})");
  Engine::Resources::InstallSceneSource();
  auto op = Engine::SceneManager::LoadSceneAsync("Next");
  ASSERT_NE(op, nullptr);
  bool called = false;
  // The callback can only run if the executor outlives the change of active scene.
  CoroutineExecutor::Create(op, [&] { called = true; });
  EXPECT_TRUE(StepUntil([&] { return called; }, 10));
  ASSERT_NE(Engine::SceneManager::GetActiveScene(), nullptr);
  EXPECT_EQ(Engine::SceneManager::GetActiveScene()->name(), "Next");
}

}  // namespace
