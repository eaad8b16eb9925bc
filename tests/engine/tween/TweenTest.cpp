/*
 * Steps the tween engine frame by frame and checks values, callbacks and the life of handles. A
 * test makes a tween through Tweens, keeps the returned handle, and calls Step, which advances the
 * frames, writes the target and fires callbacks. Markers record each callback with its frame in
 * the shared events list, so one comparison pins both order and timing. At 60 frames a second, 0.1
 * s is six steps, and most expected numbers follow from that. Handles may be asked after their
 * tween has ended.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/tween/TweenColors.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"
#include "tests/engine/tween/TweenFixture.h"

using namespace Engine;

namespace {

// A component with a colour, standing for a graphic of the UI.
class Tint : public Component {
  ARBO_TYPE(Tint, Component)
 public:
  Color color{1, 1, 1, 1};
};
// A subclass without an access of its own uses its base's.
class BrightTint : public Tint {
  ARBO_TYPE(BrightTint, Tint)
};
// A component that starts a tween from its per-frame hook.
class Starter : public Component {
  ARBO_TYPE(Starter, Component)
 public:
  // Frame numbers start at 0, so -1 keeps the component idle until a test sets a frame.
  int startAtFrame = -1;
  Tween made;
  void Update() override {
    if (Time::frameCount() == startAtFrame) made = Tweens::LocalMove(transform(), {6, 0, 0}, 0.1f).SetEase(Ease::Linear);
  }
};

}  // namespace

// Defined outside the unnamed namespace that holds the class, which C++ allows from the enclosing
// namespace. The local static builds the type description on the first call and shares it
// afterwards.
const TypeInfo& Tint::StaticType() {
  static const TypeInfo& t = TypeBuilder<Tint>("Tint").Done();
  return t;
}
const TypeInfo& BrightTint::StaticType() {
  static const TypeInfo& t = TypeBuilder<BrightTint>("BrightTint").Done();
  return t;
}
const TypeInfo& Starter::StaticType() {
  static const TypeInfo& t = TypeBuilder<Starter>("Starter").Done();
  return t;
}

namespace {

// Compares per component with a tolerance, for values in mid-flight or computed through a parent.
// Where a tween must land exactly on its end, the tests use == instead.
void ExpectVec(const Vector3& actual, const Vector3& expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class TweenTest : public ArboTest::TweenFixture {};

TEST_F(TweenTest, AMoveReachesItsEndOnTheSixthFrameOfATenthOfASecond) {
  Transform* t = NewTransform();
  Tween tween = Tweens::LocalMove(t, {1, 2, 3}, 0.1f).SetEase(Ease::Linear).OnComplete(Marker("complete"));
  EXPECT_TRUE(tween.IsPlaying());
  Step(3);
  ExpectVec(t->localPosition, {0.5f, 1, 1.5f});
  // Five of six frames leave x near 0.833, so neither the end value nor the callback may come
  // early.
  Step(2);
  EXPECT_LT(t->localPosition.x, 1.0f);
  EXPECT_TRUE(events.empty());
  Step(1);
  EXPECT_EQ(t->localPosition, Vector3(1, 2, 3));  // exact, not close
  EXPECT_EQ(events, (std::vector<std::string>{"complete@6"}));
  EXPECT_FALSE(tween.IsActive());
  EXPECT_TRUE(tween.IsComplete());
  // Further frames must not complete it again, and by default a completed tween leaves the active
  // set.
  Step(5);
  EXPECT_EQ(events.size(), 1u);
  EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, ScaleUniformlyWithTheDefaultEase) {
  Transform* t = NewTransform();
  t->localScale = {2, 2, 2};
  Tweens::Scale(t, 0.8f, 0.1f);
  Step(3);
  // The default ease is OutQuad, which gives 0.75 at the halfway time, so the scale here is 2 -
  // 1.2 * 0.75 = 1.1.
  const float e = EaseValue(kDefaultEase, 0.5f);
  ExpectVec(t->localScale, Vector3(2 + (0.8f - 2) * e));
  Step(3);
  EXPECT_EQ(t->localScale, Vector3(0.8f));
}

TEST_F(TweenTest, WorldMoveUnderAScaledParent) {
  Transform* parent = NewTransform("parent");
  parent->localPosition = {10, 0, 0};
  parent->localScale = {2, 2, 2};
  Transform* child = NewTransform("child");
  child->SetParent(parent);
  // The end is given in world space. Under a parent at x = 10 with scale 2 it becomes ((14 - 10) /
  // 2, 4 / 2, 0) = (2, 2, 0) in local space.
  Tweens::Move(child, {14, 4, 0}, 0.1f);
  Step(6);
  ExpectVec(child->position(), {14, 4, 0});
  ExpectVec(child->localPosition, {2, 2, 0});
}

TEST_F(TweenTest, RotationsByEulerAngles) {
  Transform* t = NewTransform();
  Tweens::LocalRotate(t, {0, 0, 90}, 0.1f).SetEase(Ease::Linear);
  Step(3);
  ExpectVec(t->localEulerAngles(), {0, 0, 45}, 1e-3f);
  Step(3);
  ExpectVec(t->localEulerAngles(), {0, 0, 90}, 1e-3f);

  Transform* parent = NewTransform("parent");
  parent->SetLocalEulerAngles({0, 0, 30});
  Transform* child = NewTransform("child");
  child->SetParent(parent);
  // Rotate takes a world rotation: under a parent turned by 30 degrees, 80 in the world is 50
  // locally. The wider tolerance allows for the way through quaternions and back to degrees.
  Tweens::Rotate(child, {0, 0, 80}, 0.1f);
  Step(6);
  ExpectVec(glm::degrees(glm::eulerAngles(child->rotation())), {0, 0, 80}, 1e-3f);
  ExpectVec(child->localEulerAngles(), {0, 0, 50}, 1e-3f);
}

TEST_F(TweenTest, AnchoredMoveFollowsWithTheLayout) {
  GameObject* go = GameObject::Create("panel");
  auto* rect = go->AddComponent<RectTransform>();
  rect->anchoredPosition = {10, 20};
  Tween tween = Tweens::AnchoredMove(rect, {0, 20 + 30}, 0.5f).SetEase(Ease::Linear);
  EXPECT_EQ(tween.target(), rect);
  // Half of 30 frames: x goes from 10 to 0 and stands at 5, y goes from 20 to 50 and stands at 35.
  Step(15);
  EXPECT_NEAR(rect->anchoredPosition.x, 5, 1e-4f);
  EXPECT_NEAR(rect->anchoredPosition.y, 35, 1e-4f);
  Step(15);
  EXPECT_EQ(rect->anchoredPosition, Vector2(0, 50));
  // The test makes no layout call of its own, so the steps must have carried the anchored position
  // on to the transform.
  EXPECT_NEAR(go->transform()->localPosition.x, rect->LayoutPosition().x, 1e-5f);
  EXPECT_NEAR(go->transform()->localPosition.y, 50, 1e-5f);
}

TEST_F(TweenTest, ColourAndFadeThroughAGetterAndSetter) {
  Color c{1, 0, 0, 1};
  // There is no target to watch here, and the lambdas refer to the local c, so the tween has to
  // end before c goes out of scope. Its six frames all run inside this test.
  Tweens::ColorTo(nullptr, [&] { return c; }, [&](const Color& v) { c = v; }, Color{0, 0, 1, 0.5f}, 0.1f)
      .SetEase(Ease::Linear);
  Step(3);
  EXPECT_NEAR(c.r, 0.5f, 1e-5f);
  EXPECT_NEAR(c.b, 0.5f, 1e-5f);
  EXPECT_NEAR(c.a, 0.75f, 1e-5f);
  Step(3);
  EXPECT_EQ(c, (Color{0, 0, 1, 0.5f}));

  // A fade moves the alpha alone and leaves the other channels as they are meanwhile.
  Tweens::FadeTo(nullptr, [&] { return c; }, [&](const Color& v) { c = v; }, 0, 0.1f).SetEase(Ease::Linear);
  Step(3);
  // Changed between two writes of the fade. A fade that kept the whole colour from its start would
  // put green back to 0, so it has to read the current colour before it writes the alpha.
  c.g = 0.25f;
  Step(3);
  EXPECT_EQ(c, (Color{0, 0.25f, 1, 0}));
}

TEST_F(TweenTest, ColourOfARegisteredTypeAndItsSubclasses) {
  // The access is registered for Tint alone, and the lookup for a BrightTint finds it through the
  // base type. The casts hold because the pair is used for objects of Tint or of a type derived
  // from it.
  TweenColors::Register(Tint::StaticType(),
                        {[](const Object& o) { return static_cast<const Tint&>(o).color; },
                         [](Object& o, const Color& c) { static_cast<Tint&>(o).color = c; }});
  auto* bright = GameObject::Create("b")->AddComponent<BrightTint>();
  Tween colour = Tweens::ColorTo(bright, Color{0, 0, 0, 1}, 0.1f);
  EXPECT_EQ(colour.target(), bright);
  Step(6);
  EXPECT_EQ(bright->color, (Color{0, 0, 0, 1}));
  Tweens::FadeTo(bright, 0.25f, 0.1f);
  Step(6);
  EXPECT_EQ(bright->color, (Color{0, 0, 0, 0.25f}));

  // A target whose type registered nothing is refused.
  Tween none = Tweens::ColorTo(NewTransform(), Color{}, 0.1f);
  // A refused tween comes back as an empty handle, which tests false and can still be asked
  // questions.
  EXPECT_FALSE(none);
  EXPECT_FALSE(none.IsActive());
  EXPECT_TRUE(LogContains("Tweens.ColorTo: Transform has no colour to tween"));
}

TEST_F(TweenTest, AnyFloatThroughAGetterAndSetterWithATarget) {
  float value = 3;
  Transform* owner = NewTransform("owner");
  // The target ties the tween to an object for lookups such as CountTarget. The value itself still
  // goes through the getter and setter, and owner is not moved.
  Tween tween = Tweens::To([&] { return value; }, [&](float v) { value = v; }, 9.0f, 0.2f)
                    .SetEase(Ease::Linear)
                    .SetTarget(owner);
  Step(6);
  EXPECT_NEAR(value, 6, 1e-5f);
  EXPECT_EQ(Tweens::CountTarget(owner), 1);
  Step(6);
  EXPECT_EQ(value, 9);
  EXPECT_FALSE(tween.IsActive());
}

TEST_F(TweenTest, TheStartValueIsTakenWhenTheDelayEnds) {
  Transform* t = NewTransform();
  Tweens::LocalMove(t, {10, 0, 0}, 0.1f)
      .SetDelay(0.1f)
      .SetEase(Ease::Linear)
      .OnStart(Marker("start"))
      .OnComplete(Marker("complete"));
  Step(3);
  t->localPosition = {4, 0, 0};  // moved during the delay: the tween starts from here
  Step(2);
  EXPECT_EQ(t->localPosition.x, 4);
  // Frame 6 ends the delay: OnStart fires and the start value 4 is read, but no motion has
  // happened yet. Three frames later the tween is halfway from 4 to 10, at 7.
  Step(1);
  EXPECT_EQ(events, (std::vector<std::string>{"start@6"}));
  Step(3);
  EXPECT_NEAR(t->localPosition.x, 7, 1e-4f);
  Step(3);
  EXPECT_EQ(t->localPosition.x, 10);
  EXPECT_EQ(events, (std::vector<std::string>{"start@6", "complete@12"}));
}

TEST_F(TweenTest, RelativeEndsAreOffsetsFromTheStart) {
  Transform* t = NewTransform();
  t->localPosition = {2, 1, 0};
  // The end is added to the start per component: (2, 1, 0) + (1, 0, -1) = (3, 1, -1).
  Tweens::LocalMove(t, {1, 0, -1}, 0.1f).SetRelative();
  Step(6);
  EXPECT_EQ(t->localPosition, Vector3(3, 1, -1));
}

TEST_F(TweenTest, RestartLoopsCountEachLoop) {
  float x = 0;
  int steps = 0;
  Tween tween = Tweens::To([&] { return x; }, [&](float v) { x = v; }, 1.0f, 0.1f)
                    .SetEase(Ease::Linear)
                    .SetLoops(3, LoopType::Restart)
                    .OnStepComplete([&] { ++steps; })
                    .OnComplete(Marker("complete"));
  // Nine frames at six a loop are one and a half loops.
  Step(9);
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(tween.CompletedLoops(), 1);
  EXPECT_NEAR(x, 0.5f, 1e-4f);  // halfway through the second loop, started over from 0
  // Frame 17 is one short of the end of the third loop, so two loops are complete. The last loop
  // counts as a step too, which brings steps to 3 together with OnComplete.
  Step(8);
  EXPECT_EQ(steps, 2);
  Step(1);
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(events, (std::vector<std::string>{"complete@18"}));
}

TEST_F(TweenTest, YoyoLoopsRunBackAndEndWhereTheyBegan) {
  float x = 2;
  Tweens::To([&] { return x; }, [&](float v) { x = v; }, 4.0f, 0.1f)
      .SetEase(Ease::Linear)
      .SetLoops(2, LoopType::Yoyo)
      .OnComplete(Marker("complete"));
  Step(6);
  EXPECT_NEAR(x, 4, 1e-5f);  // the second loop has begun, a few nanoseconds back
  Step(3);
  EXPECT_NEAR(x, 3, 1e-4f);
  // An even number of yoyo loops ends at the start value, and exactly so: the last write gives 2
  // itself, not a rounded neighbour.
  Step(3);
  EXPECT_EQ(x, 2);
  EXPECT_EQ(events, (std::vector<std::string>{"complete@12"}));
}

TEST_F(TweenTest, EndlessYoyoGoesOnUntilKilled) {
  Transform* t = NewTransform();
  Tween pulse = Tweens::Scale(t, 1.2f, 0.3f).SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo);
  Step(600);  // 10 s: 33 loops and a third
  EXPECT_TRUE(pulse.IsPlaying());
  EXPECT_EQ(pulse.CompletedLoops(), 33);
  EXPECT_FALSE(pulse.IsComplete());
  // Loops with an odd index run backwards. A third of the way back from 1.2 towards 1 is 1.2 - 0.2
  // / 3, about 1.133.
  EXPECT_NEAR(t->localScale.x, 1.2f - 0.2f / 3, 1e-3f);  // the 34th loop runs back
  pulse.Kill();
  EXPECT_FALSE(pulse.IsActive());
  const Vector3 left = t->localScale;
  Step(10);
  EXPECT_EQ(t->localScale, left);
}

TEST_F(TweenTest, IncrementalLoopsGoOnFromWhereTheLastEnded) {
  float x = 0;
  Tweens::To([&] { return x; }, [&](float v) { x = v; }, 1.0f, 0.1f)
      .SetEase(Ease::Linear)
      .SetLoops(3, LoopType::Incremental);
  // Each loop starts where the one before ended: after one and a half loops x is 1 + 0.5, and
  // after three it is 3, past the end value of 1 that was given.
  Step(9);
  EXPECT_NEAR(x, 1.5f, 1e-4f);
  Step(9);
  EXPECT_EQ(x, 3);
}

TEST_F(TweenTest, KillWithoutCompleteLeavesTheTargetWhereItIs) {
  Transform* t = NewTransform();
  Tween tween = Tweens::LocalMove(t, {6, 0, 0}, 0.1f)
                    .SetEase(Ease::Linear)
                    .OnComplete(Marker("complete"))
                    .OnKill(Marker("kill"));
  // Taken while the tween runs, so the kill has to finish this operation, or whoever waits on it
  // would hang.
  AsyncOperationPtr done = tween.WaitForCompletion();
  Step(3);
  tween.Kill();
  EXPECT_NEAR(t->localPosition.x, 3, 1e-4f);
  EXPECT_TRUE(done->isDone());
  Step(6);
  EXPECT_NEAR(t->localPosition.x, 3, 1e-4f);
  EXPECT_EQ(events, (std::vector<std::string>{"kill@3"}));
  tween.Kill(true);  // a dead tween stays dead
  EXPECT_NEAR(t->localPosition.x, 3, 1e-4f);
}

TEST_F(TweenTest, KillWithCompleteJumpsToTheEndAndCompletes) {
  Transform* t = NewTransform();
  Tween tween = Tweens::LocalMove(t, {6, 0, 0}, 0.1f)
                    .SetLoops(3, LoopType::Yoyo)
                    .OnUpdate(Marker("update"))
                    .OnComplete(Marker("complete"))
                    .OnKill(Marker("kill"));
  Step(2);
  // Drops the update marks of frames 1 and 2, so that the list shows what the kill alone fires.
  events.clear();
  // The whole ending runs inside this call, without a step: write the end value, then update,
  // complete and kill, all marked with the current frame 2.
  tween.Kill(true);
  EXPECT_EQ(t->localPosition, Vector3(6, 0, 0));  // three yoyo loops end at the far end
  EXPECT_EQ(events, (std::vector<std::string>{"update@2", "complete@2", "kill@2"}));
  EXPECT_FALSE(tween.IsActive());
}

TEST_F(TweenTest, KillWithCompleteDuringTheDelayStartsThenEnds) {
  Transform* t = NewTransform();
  t->localPosition = {1, 0, 0};
  // No frame is stepped, so the tween is still in its delay when it is killed. The end is relative
  // and depends on the start value, so the start has to be taken first: 1 + 2 = 3. That is also
  // why OnStart fires, at frame 0.
  Tweens::LocalMove(t, {2, 0, 0}, 0.1f).SetDelay(1).SetRelative().SetId("later").OnStart(Marker("start"));
  EXPECT_EQ(Tweens::Kill("later", true), 1);
  EXPECT_EQ(t->localPosition, Vector3(3, 0, 0));
  EXPECT_EQ(events, (std::vector<std::string>{"start@0"}));
}

TEST_F(TweenTest, KillAndFindById) {
  Transform* t = NewTransform();
  Tween a1 = Tweens::LocalMove(t, {1, 0, 0}, 1).SetId("a");
  Tween a2 = Tweens::Scale(t, 2.0f, 1).SetId("a");
  // The number 7 and the text "7" are separate ids, while 7 and 7.0 are the same one. Killing by
  // number therefore leaves sevenText alive.
  Tween seven = Tweens::LocalRotate(t, {0, 0, 9}, 1).SetId(7);
  Tween sevenText = Tweens::Scale(t, 3.0f, 1).SetId("7");
  Tween none = Tweens::Scale(t, 4.0f, 1);
  EXPECT_EQ(Tweens::Count("a"), 2);
  EXPECT_EQ(Tweens::Count(7), 1);
  EXPECT_EQ(Tweens::Count(TweenId{}), 0);  // an empty id reaches none
  EXPECT_EQ(Tweens::Kill("a"), 2);
  EXPECT_FALSE(a1.IsActive());
  EXPECT_FALSE(a2.IsActive());
  EXPECT_EQ(Tweens::Kill(7.0), 1);
  EXPECT_FALSE(seven.IsActive());
  EXPECT_TRUE(sevenText.IsActive());
  EXPECT_TRUE(none.IsActive());
  EXPECT_EQ(Tweens::Kill("a"), 0);
  EXPECT_EQ(sevenText.id(), TweenId("7"));
  // What remains is sevenText and the tween without an id, which no kill by id could reach.
  EXPECT_EQ(Tweens::ActiveCount(), 2);
}

TEST_F(TweenTest, PauseAndPlayByIdAndByTarget) {
  Transform* t = NewTransform();
  Transform* other = NewTransform("other");
  Tweens::LocalMove(t, {6, 0, 0}, 0.1f).SetEase(Ease::Linear).SetId(1);
  Tweens::LocalMove(other, {6, 0, 0}, 0.1f).SetEase(Ease::Linear);
  Step(2);
  EXPECT_EQ(Tweens::Pause(1), 1);
  EXPECT_EQ(Tweens::PauseTarget(other), 1);
  Step(10);
  EXPECT_NEAR(t->localPosition.x, 2, 1e-4f);
  EXPECT_NEAR(other->localPosition.x, 2, 1e-4f);
  // Pausing by id and playing by target work on the same state of the tween, so either way of
  // finding it can undo the other. The four frames that follow are the rest of the six, as paused
  // time does not count.
  EXPECT_EQ(Tweens::PlayTarget(t), 1);
  Step(4);
  EXPECT_EQ(t->localPosition.x, 6);
  EXPECT_NEAR(other->localPosition.x, 2, 1e-4f);
  EXPECT_EQ(Tweens::Play(1), 0);  // completed and gone
  EXPECT_EQ(Tweens::KillTarget(other), 1);
  EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, PauseHandleInTheMiddleAndPlayAgain) {
  Transform* t = NewTransform();
  Tween tween = Tweens::LocalMove(t, {6, 0, 0}, 0.1f).SetEase(Ease::Linear);
  Step(3);
  tween.Pause();
  EXPECT_FALSE(tween.IsPlaying());
  // A paused tween is not playing but still active: it keeps its place and can go on.
  EXPECT_TRUE(tween.IsActive());
  Step(30);
  EXPECT_NEAR(t->localPosition.x, 3, 1e-4f);
  tween.Play();
  Step(3);
  EXPECT_EQ(t->localPosition.x, 6);
}

TEST_F(TweenTest, AKeptTweenStaysAfterCompletingAndRestarts) {
  Transform* t = NewTransform();
  Tween tween = Tweens::LocalMove(t, {6, 0, 0}, 0.1f)
                    .SetEase(Ease::Linear)
                    .SetAutoKill(false)
                    .OnStart(Marker("start"))
                    .OnComplete(Marker("complete"));
  Step(6);
  EXPECT_TRUE(tween.IsActive());
  EXPECT_TRUE(tween.IsComplete());
  EXPECT_FALSE(tween.IsPlaying());
  // A kept tween that has completed gives a finished operation, so waiting on it does not block.
  EXPECT_TRUE(tween.WaitForCompletion()->isDone());
  // Restart puts the start value back at once, before any step. The second run takes frames 7 to
  // 12. OnStart does not fire again, which is why the list below holds a single start mark.
  tween.Restart();
  EXPECT_EQ(t->localPosition.x, 0);
  // Asked after the restart, so this operation belongs to the new run and is open until frame 12.
  AsyncOperationPtr again = tween.WaitForCompletion();
  EXPECT_FALSE(again->isDone());
  Step(3);
  EXPECT_NEAR(t->localPosition.x, 3, 1e-4f);
  Step(3);
  EXPECT_EQ(t->localPosition.x, 6);
  EXPECT_TRUE(again->isDone());
  EXPECT_EQ(events, (std::vector<std::string>{"start@1", "complete@6", "complete@12"}));
  tween.Complete();  // already complete: stays
  EXPECT_TRUE(tween.IsActive());
  tween.Kill();
  EXPECT_FALSE(tween.IsActive());
}

TEST_F(TweenTest, CompleteEndsAnEndlessTweenAtTheEndOfItsLoop) {
  float x = 0;
  Tween tween = Tweens::To([&] { return x; }, [&](float v) { x = v; }, 1.0f, 0.1f)
                    .SetLoops(-1, LoopType::Yoyo)
                    .OnComplete(Marker("complete"));
  Step(8);  // the second loop, running back
  // An endless tween has no last loop, so Complete finishes the one it is in. At frame 8 that is
  // the second, which runs back and ends at 0.
  tween.Complete();
  EXPECT_EQ(x, 0);
  EXPECT_FALSE(tween.IsActive());
  EXPECT_EQ(events, (std::vector<std::string>{"complete@8"}));
}

TEST_F(TweenTest, ADestroyedTargetsTweensDieUncompleted) {
  GameObject* go = GameObject::Create("doomed");
  Tween move = Tweens::LocalMove(go->transform(), {6, 0, 0}, 0.1f)
                   .OnComplete(Marker("complete"))
                   .OnKill(Marker("kill"));
  // Still in its delay when the target goes, so it has to die without having started.
  Tween wait = Tweens::Scale(go->transform(), 3.0f, 0.1f).SetDelay(1);
  Step(2);
  Destroy(go);  // freed at the end of the next frame; its tweens stop at once
  Step(1);
  EXPECT_FALSE(move.IsActive());
  EXPECT_FALSE(wait.IsActive());
  EXPECT_EQ(move.target(), nullptr);
  Step(10);
  // The tween stops at frame 3, half of its length, and fires the kill callback but not the
  // completion.
  EXPECT_EQ(events, (std::vector<std::string>{"kill@3"}));
}

TEST_F(TweenTest, ATweenOfAChildDiesWithItsParent) {
  GameObject* parent = GameObject::Create("parent");
  GameObject* child = GameObject::Create("child");
  child->SetParent(parent);
  Tween tween = Tweens::LocalMove(child->transform(), {6, 0, 0}, 0.1f).OnComplete(Marker("complete"));
  Step(1);
  mRuntime->DestroyImmediate(parent);
  // Ten frames would be enough to complete the tween of six, so the empty list shows that it died
  // with the parent.
  Step(10);
  EXPECT_FALSE(tween.IsActive());
  EXPECT_TRUE(events.empty());
}

TEST_F(TweenTest, CallbacksComeInOrder) {
  Transform* t = NewTransform();
  Tweens::LocalMove(t, {1, 0, 0}, 0.05f)  // three frames a loop
      .SetDelay(1.0f / 60)
      .SetLoops(2)
      .OnStart(Marker("start"))
      .OnUpdate(Marker("update"))
      .OnStepComplete(Marker("step"))
      .OnComplete(Marker("complete"))
      .OnKill(Marker("kill"));
  // The delay takes frame 1, where start and a first update come with no time elapsed. The first
  // loop ends at frame 4 and the second at frame 7. Between loops the step mark comes before that
  // frame's update, because the update already belongs to the next loop. In the last frame the
  // update comes first, then step, complete and kill.
  Step(8);
  EXPECT_EQ(events, (std::vector<std::string>{"start@1", "update@1", "update@2", "update@3", "step@4", "update@4",
                                              "update@5", "update@6", "update@7", "step@7", "complete@7",
                                              "kill@7"}));
}

TEST_F(TweenTest, ScaledTweensStandStillAtTimeScaleZeroUnscaledGoOn) {
  Transform* scaled = NewTransform("scaled");
  Transform* unscaled = NewTransform("unscaled");
  Tweens::LocalMove(scaled, {6, 0, 0}, 0.1f).SetEase(Ease::Linear);
  Tweens::LocalMove(unscaled, {6, 0, 0}, 0.1f).SetEase(Ease::Linear).SetUnscaledTime();
  Time::SetTimeScale(0);
  Step(6);
  EXPECT_EQ(scaled->localPosition.x, 0);
  EXPECT_EQ(unscaled->localPosition.x, 6);
  Time::SetTimeScale(0.5f);
  // Six frames at half speed are 0.05 s of scaled time, half the tween, so x is 3. The frames at
  // scale 0 added nothing.
  Step(6);
  EXPECT_NEAR(scaled->localPosition.x, 3, 1e-4f);
}

TEST_F(TweenTest, ATweenMadeDuringAFrameMovesFromTheNext) {
  GameObject* go = GameObject::Create("starter");
  auto* starter = go->AddComponent<Starter>();
  starter->startAtFrame = 2;
  Step(2);
  EXPECT_TRUE(starter->made.IsActive());
  EXPECT_EQ(go->transform()->localPosition.x, 0);  // made in frame 2's update: frame 2 does not move it
  // Frames 3 to 5 are three of the six, so x is halfway.
  Step(3);
  EXPECT_NEAR(go->transform()->localPosition.x, 3, 1e-4f);
  Step(3);
  EXPECT_EQ(go->transform()->localPosition.x, 6);  // frame 8: 0.1 s after frame 2
  EXPECT_FALSE(starter->made.IsActive());
}

TEST_F(TweenTest, AZeroLengthTweenEndsInItsFirstStep) {
  Transform* t = NewTransform();
  // A length of 0 still waits for a step: the end value and OnComplete come in frame 1, not inside
  // the call that makes the tween.
  Tweens::LocalMove(t, {5, 0, 0}, 0).OnComplete(Marker("complete"));
  Step(1);
  EXPECT_EQ(t->localPosition.x, 5);
  EXPECT_EQ(events, (std::vector<std::string>{"complete@1"}));
}

TEST_F(TweenTest, ACallbackThatKillsItsOwnTween) {
  Transform* t = NewTransform();
  // Declared before it is assigned because the callback captures it by reference. By the time a
  // step runs the callback, it holds the handle.
  Tween tween;
  int updates = 0;
  tween = Tweens::LocalMove(t, {6, 0, 0}, 0.1f)
              .SetEase(Ease::Linear)
              .OnUpdate([&] {
                if (++updates == 3) tween.Kill();
              })
              .OnComplete(Marker("complete"))
              .OnKill(Marker("kill"));
  Step(10);
  EXPECT_EQ(updates, 3);
  // The third update runs after that frame's value has been written, so the kill leaves x at 3 of
  // 6.
  EXPECT_NEAR(t->localPosition.x, 3, 1e-4f);
  EXPECT_EQ(events, (std::vector<std::string>{"kill@3"}));
}

TEST_F(TweenTest, ACallbackThatCompletesItsOwnTweenFromItsLastUpdate) {
  Transform* t = NewTransform();
  Tween tween;
  // Kept after completion, so the kill mark at frame 6 comes from the call in the callback. That
  // call asks for completion while the tween is already completing, and OnComplete must still run
  // just once.
  tween = Tweens::LocalMove(t, {6, 0, 0}, 0.1f)
              .SetAutoKill(false)
              .OnUpdate([&] {
                if (Time::frameCount() == 6) tween.Kill(true);  // inside its own completion
              })
              .OnComplete(Marker("complete"))
              .OnKill(Marker("kill"));
  Step(8);
  EXPECT_EQ(events, (std::vector<std::string>{"complete@6", "kill@6"}));
  EXPECT_FALSE(tween.IsActive());
}

TEST_F(TweenTest, ACallbackThatStartsNewTweens) {
  Transform* t = NewTransform();
  Tween second;
  Tweens::LocalMove(t, {6, 0, 0}, 0.1f).SetEase(Ease::Linear).OnComplete([&] {
    Mark("first");
    // Begins in the middle of frame 6's step and takes its own six frames after that, so it
    // completes at frame 12 and not at 11.
    second = Tweens::LocalMove(t, {0, 0, 0}, 0.1f).SetEase(Ease::Linear).OnComplete(Marker("second"));
  });
  Step(6);
  EXPECT_EQ(t->localPosition.x, 6);  // the new one waits for the next frame's step
  Step(3);
  EXPECT_NEAR(t->localPosition.x, 3, 1e-4f);
  Step(3);
  EXPECT_EQ(t->localPosition.x, 0);
  EXPECT_EQ(events, (std::vector<std::string>{"first@6", "second@12"}));
}

TEST_F(TweenTest, ACallbackThatRestartsItsOwnTweenFromOnComplete) {
  Transform* t = NewTransform();
  Tween tween;
  int completions = 0;
  tween = Tweens::LocalMove(t, {6, 0, 0}, 0.1f).SetEase(Ease::Linear).OnComplete([&] {
    // A restart from OnComplete has to win over the automatic kill that would follow it. Three
    // runs of six frames make 18, and after the third nothing restarts the tween, so it dies.
    if (++completions < 3) tween.Restart();
  });
  Step(18);
  EXPECT_EQ(completions, 3);
  EXPECT_EQ(t->localPosition.x, 6);
  EXPECT_FALSE(tween.IsActive());
}

TEST_F(TweenTest, ACallbackThatDestroysTheTargetInsideTheStep) {
  GameObject* go = GameObject::Create("doomed");
  Transform* t = go->transform();
  Tweens::LocalMove(t, {6, 0, 0}, 0.1f).OnUpdate([&] {
    if (Time::frameCount() == 2) mRuntime->DestroyImmediate(go);  // freed at once
  });
  // Made after the tween that frees their shared target, and stepped after it. In frame 2 the
  // target is gone when its turn comes, so it is killed without an update. The pointer t dangles
  // from then on and is not used again.
  Tween later = Tweens::Scale(t, 2.0f, 0.1f).OnKill(Marker("later killed")).OnUpdate(Marker("later update"));
  Step(8);
  EXPECT_FALSE(later.IsActive());
  EXPECT_EQ(events, (std::vector<std::string>{"later update@1", "later killed@2"}));
  EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, ACallbackThatAsksToDestroyAnotherTarget) {
  GameObject* other = GameObject::Create("other");
  Tweens::LocalMove(NewTransform(), {6, 0, 0}, 0.1f).OnUpdate([&] {
    // Destroy just asks for the object to be freed later, but tweens on it stop at once: the
    // second tween dies in frame 2 before its own update.
    if (Time::frameCount() == 2) Destroy(other);
  });
  Tween doomed = Tweens::LocalMove(other->transform(), {6, 0, 0}, 0.1f)
                     .OnUpdate(Marker("doomed update"))
                     .OnKill(Marker("doomed killed"));
  Step(8);
  EXPECT_FALSE(doomed.IsActive());
  EXPECT_EQ(events, (std::vector<std::string>{"doomed update@1", "doomed killed@2"}));
}

TEST_F(TweenTest, ACallbackThatThrowsIsLoggedAndTheOthersGoOn) {
  Transform* t = NewTransform();
  Transform* other = NewTransform("other");
  // Throws in each of the six frames. Each throw is caught and logged, and neither this tween nor
  // the next one loses a frame.
  Tweens::LocalMove(t, {6, 0, 0}, 0.1f).OnUpdate([] { throw std::runtime_error("boom"); });
  Tweens::LocalMove(other, {6, 0, 0}, 0.1f).OnComplete(Marker("other complete"));
  Step(6);
  EXPECT_EQ(t->localPosition.x, 6);
  EXPECT_EQ(other->localPosition.x, 6);
  EXPECT_EQ(LogCount("Tween OnUpdate: boom"), 6);
  EXPECT_EQ(events, (std::vector<std::string>{"other complete@6"}));
}

TEST_F(TweenTest, AThrowingSetterIsLoggedAndTheTweenEnds) {
  Tweens::To([] { return 0.0f; }, [](float) { throw std::runtime_error("no way"); }, 1.0f, 0.05f)
      .OnComplete(Marker("complete"));
  Step(3);
  // A failing setter does not stop the clock: it is called and logged in each of three frames, and
  // the tween then completes as usual.
  EXPECT_EQ(LogCount("Tween setter: no way"), 3);
  EXPECT_EQ(events, (std::vector<std::string>{"complete@3"}));
}

TEST_F(TweenTest, ShakesRepeatWithTheSeedAndEndAtTheStart) {
  auto run = [this](uint32_t seed) {
    // Seeded before each run, since the shake draws from the shared random state and a later run
    // would otherwise go on from where the last one stopped.
    Random::InitState(seed);
    Transform* t = NewTransform("shaken");
    t->localPosition = {1, 2, 3};
    Tweens::ShakePosition(t, 0.5f, 2.0f, 10, 90, true);
    std::vector<Vector3> path;
    // Thirty frames cover the full 0.5 s, so each run's shake is over before the next one starts.
    for (int i = 0; i < 30; ++i) {
      Step(1);
      path.push_back(t->localPosition);
    }
    return path;
  };
  std::vector<Vector3> first = run(42), again = run(42), other = run(43);
  EXPECT_EQ(first, again);
  EXPECT_NE(first, other);
  EXPECT_EQ(first.back(), Vector3(1, 2, 3));  // exactly back
  bool moved = false;
  for (const Vector3& p : first) {
    EXPECT_EQ(p.z, 3);  // a number shakes x and y
    // The strength of 2 bounds the offset on each axis, with a little room for rounding.
    EXPECT_LE(std::abs(p.x - 1), 2 + 1e-4f);
    moved |= p != Vector3(1, 2, 3);
  }
  EXPECT_TRUE(moved);
}

TEST_F(TweenTest, AShakeWithoutRandomnessAlternatesAndFades) {
  Transform* t = NewTransform();
  // Two swings in 0.3 s: at 0.1 s a full one, at 0.2 s half of one the other way.
  Tweens::ShakeScale(t, 0.3f, 1.1f, 2, 0, true);
  Step(6);
  // The sign of the first swing is not fixed, so the test takes its size and then expects the
  // second to be its opposite: 1.1 one way, then 0.55 the other.
  const float first = t->localScale.x - 1;
  EXPECT_NEAR(std::abs(first), 1.1f, 1e-4f);
  EXPECT_EQ(t->localScale.x, t->localScale.y);  // a number scales every axis alike
  EXPECT_EQ(t->localScale.x, t->localScale.z);
  Step(6);
  EXPECT_NEAR(t->localScale.x - 1, -first / 2, 1e-4f);
  Step(6);
  EXPECT_EQ(t->localScale, Vector3(1));
}

TEST_F(TweenTest, ARotationShakeEndsOnItsStartRotation) {
  Transform* t = NewTransform();
  t->SetLocalEulerAngles({0, 0, 30});
  const Quaternion start = t->localRotation;
  // Four swings in 0.25 s, one every three frames.
  Tween shake = Tweens::ShakeRotation(t, 0.25f, 20.0f, 4, 0, false);
  // The length is split into one part more than there are swings, the last part leading back to
  // the start: 15 frames / (4 + 1) = 3. Frame 3 is therefore the first peak, at the full 20
  // degrees.
  Step(3);
  EXPECT_NEAR(std::abs(t->localEulerAngles().z - 30), 20, 1e-2f);
  Step(12);
  EXPECT_EQ(t->localRotation, start);
  EXPECT_FALSE(shake.IsActive());
}

TEST_F(TweenTest, ARoutineWaitsForATweenToCompleteOrDie) {
  Transform* t = NewTransform();
  Tween tween = Tweens::LocalMove(t, {6, 0, 0}, 0.1f);
  AsyncOperationPtr done = tween.WaitForCompletion();
  EXPECT_FALSE(done->isDone());
  Step(5);
  EXPECT_FALSE(done->isDone());
  Step(1);
  EXPECT_TRUE(done->isDone());
  EXPECT_TRUE(tween.WaitForCompletion()->isDone());  // asked after the end: done at once
  // An empty handle gives a finished operation too, so a routine that waits on a tween that was
  // never made goes on.
  EXPECT_TRUE(Tween().WaitForCompletion()->isDone());
}

TEST_F(TweenTest, ANewRuntimeStartsWithoutTweens) {
  Transform* t = NewTransform();
  int calls = 0;
  Tween tween = Tweens::LocalMove(t, {6, 0, 0}, 1).OnKill([&] { ++calls; }).OnComplete([&] { ++calls; });
  Step(2);
  // Reset first, so that the old runtime is gone before the new one is made. Plain assignment
  // would build the second while the first still exists.
  mRuntime.reset();
  mRuntime = std::make_unique<Runtime>();
  EXPECT_FALSE(tween.IsActive());
  EXPECT_EQ(calls, 0);  // the end of a run calls nothing back
  EXPECT_EQ(Tweens::ActiveCount(), 0);
  // Long enough for the 1 s tween to have completed, had it survived. The old handle is then
  // inert, even when asked to complete.
  Step(60);
  tween.Kill(true);
  EXPECT_EQ(calls, 0);
}

TEST_F(TweenTest, AMissingTargetMakesNoTween) {
  Tween none = Tweens::LocalMove(nullptr, {1, 0, 0}, 1);
  EXPECT_FALSE(none);
  EXPECT_FALSE(none.IsActive());
  none.SetDelay(1).SetEase(Ease::InBack).Kill(true);  // harmless
  EXPECT_TRUE(LogContains("Tweens.LocalMove: the target is missing or destroyed"));
  EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, ATweenOnlyTakesATargetWhenItHasAGetterAndSetter) {
  Transform* t = NewTransform();
  // A move already has its transform as target, and that is what it writes to, so the request is
  // logged and the target stays t.
  Tween move = Tweens::LocalMove(t, {1, 0, 0}, 1).SetTarget(NewTransform("other"));
  EXPECT_EQ(move.target(), t);
  EXPECT_TRUE(LogContains("Tween.SetTarget: only a getter-and-setter tween takes a target"));
}

}  // namespace

namespace {

TEST_F(TweenTest, PausedAndKeptTweensDieWithTheirTarget) {
  GameObject* go = GameObject::Create("doomed");
  Tween paused = Tweens::LocalMove(go->transform(), {6, 0, 0}, 0.1f).OnKill(Marker("paused killed"));
  Tween kept = Tweens::Scale(go->transform(), 2.0f, 0.05f).SetAutoKill(false).OnKill(Marker("kept killed"));
  paused.Pause();
  // The kept tween lasts three frames and has completed by frame 4, while the other is paused.
  // Neither moves any more, yet both must notice in frame 5 that their target is going, and they
  // fire OnKill in the order they were made.
  Step(4);
  EXPECT_TRUE(kept.IsComplete());
  EXPECT_TRUE(kept.IsActive());
  Destroy(go);
  Step(1);
  EXPECT_FALSE(paused.IsActive());
  EXPECT_FALSE(kept.IsActive());
  EXPECT_EQ(events, (std::vector<std::string>{"paused killed@5", "kept killed@5"}));
}

}  // namespace
