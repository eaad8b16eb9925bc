/*
 * Tests skeleton data, posed skeletons and animation playback without any component or drawing.
 * SetUp parses the hero JSON once per test into shared, constant SkeletonData, from which both
 * Skeleton and AnimationState are built. The data holds the setup values, a Skeleton the current
 * pose and attachments, and an AnimationState the tracks: Update moves their time on and Apply
 * writes the pose into a Skeleton. Parse reports bad data with nullptr and a log entry, while bad
 * skin or animation requests throw std::invalid_argument.
 */
#include <stdexcept>
#include <string>

#include "engine/skeleton/AnimationState.h"
#include "engine/skeleton/Skeleton.h"
#include "engine/skeleton/SkeletonData.h"
#include "tests/support/HeroSkeleton.h"
#include "tests/support/TestEngine.h"

namespace {

using Engine::AnimationState;
using Engine::Skeleton;
using Engine::SkeletonData;

class SkeletonTest : public ArboTest::TestEngine {
 protected:
  void SetUp() override {
    TestEngine::SetUp();
    mData = SkeletonData::Parse(ArboTest::HeroSkeletonJson(), "hero.json");
    // A fatal failure in SetUp makes the test framework skip the test body, so the tests can use
    // mData without checking it.
    ASSERT_NE(mData, nullptr);
  }
  // What a slot shows: its attachment's path, or "-" for nothing.
  static std::string Shown(Skeleton& s, const std::string& slot) {
    // An unknown slot also gives "-", so a misspelt name looks the same as an empty slot.
    const Engine::Slot* found = s.FindSlot(slot);
    return found && found->attachment ? found->attachment->path : "-";
  }
  std::shared_ptr<const SkeletonData> mData;
};

TEST_F(SkeletonTest, DataReadsBonesSlotsSkinsAndAnimations) {
  ASSERT_EQ(mData->bones.size(), 3u);
  // Parents are held as indices into the bones array, here the hand pointing to the arm at index
  // 1.
  EXPECT_EQ(mData->bones[2].parent, 1);
  EXPECT_FLOAT_EQ(mData->bones[1].rotation, 90);
  EXPECT_FLOAT_EQ(mData->bones[2].scaleX, 2);
  EXPECT_FLOAT_EQ(mData->bones[2].scaleY, 1);
  ASSERT_EQ(mData->slots.size(), 4u);
  EXPECT_EQ(mData->slots[1].color, (Engine::Color{1, 0.5f, 0, 1}));
  EXPECT_EQ(mData->slots[3].attachmentName, "");
  const Engine::Skin* knight = mData->FindSkin("knight");
  ASSERT_NE(knight, nullptr);
  // Attachments are looked up by slot index and name; index 1 is the hat slot.
  EXPECT_EQ(knight->Find(1, "hat")->path, "knight/helmet");
  EXPECT_EQ(mData->defaultSkin()->Find(0, "body")->path, "body");  // the name when no path is given
  EXPECT_EQ(mData->FindSkin("pirate"), nullptr);
  const Engine::Animation* wave = mData->FindAnimation("wave");
  ASSERT_NE(wave, nullptr);
  EXPECT_FLOAT_EQ(wave->duration, 1);
  EXPECT_FLOAT_EQ(wave->rotations[0].keys[0].time, 0);  // keys sorted by time
  EXPECT_FLOAT_EQ(mData->FindAnimation("still")->duration, 0);
}

TEST_F(SkeletonTest, MalformedDataIsRefusedWithTheReason) {
  // The reason is only a part of the expected message, so a case need not spell out the whole
  // text.
  struct Case {
    const char* json;
    const char* reason;
  };
  // Most cases hold a single mistake in otherwise valid JSON. In the parent case bone "b" does
  // exist but comes after "a": parents must precede their children.
  const Case cases[] = {
      {"{", "parse error"},
      {"[]", "a skeleton file must be an object"},
      {R"({"bones": []})", "at least one bone"},
      {R"({"bones": [{"name": "a", "parent": "b"}, {"name": "b"}]})",
       "bone \"a\": parent \"b\" is not a bone defined before it"},
      {R"({"bones": [{"name": "a"}, {"name": "a"}]})", "bone \"a\" is defined twice"},
      {R"({"bones": [{"name": "a", "x": "1"}]})", "bone \"a\": \"x\" must be a number"},
      {R"({"bones": [{"x": 1}]})", "a bone: \"name\" is missing"},
      {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "z"}]})", "slot \"s\": unknown bone \"z\""},
      {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a", "color": [1]}]})", "\"color\" must be"},
      {R"({"bones": [{"name": "a"}], "skins": {"x": {"nope": {}}}})", "skin \"x\": unknown slot \"nope\""},
      {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
           "skins": {"x": {"s": {"m": {"type": "mesh"}}}}})",
       "attachment type \"mesh\" is not supported"},
      {R"({"bones": [{"name": "a"}], "animations": {"go": {"bones": {"b": {"rotate": []}}}}})",
       "animation \"go\": unknown bone \"b\""},
      {R"({"bones": [{"name": "a"}], "animations": {"go": {"bones": {"a": {"translate": []}}}}})",
       "only \"rotate\" timelines"},
      {R"({"bones": [{"name": "a"}], "animations": {"go": {"bones": {"a": {"rotate": [{"time": -1, "value": 0}]}}}}})",
       "key times must not be negative"},
      {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
           "animations": {"go": {"slots": {"s": {"attachment": [{"time": 0, "value": 3}]}}}}})",
       "a value must be a name or null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // Cleared for each case so that the count of one error below belongs to this JSON alone.
    ClearLog();
    EXPECT_EQ(SkeletonData::Parse(c.json, "bad.json"), nullptr);
    auto errors = LogOf(Engine::LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    // rfind with position 0 can match only at the start, so a result of 0 means the message begins
    // with this text.
    EXPECT_EQ(errors[0].rfind("Cannot read skeleton \"bad.json\": ", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
  }
}

TEST_F(SkeletonTest, WorldTransformsComposeDownTheBones) {
  Skeleton s(mData);
  const Engine::Bone* hand = s.FindBone("hand");
  ASSERT_NE(hand, nullptr);
  // The arm turns the hand's x axis upwards; the hand doubles it.
  EXPECT_NEAR(hand->worldX, 10, 1e-5f);
  EXPECT_NEAR(hand->worldY, 5, 1e-5f);
  // One unit along the hand's x axis is doubled and points up, so the tip is at 5 + 2 = 7 in y.
  const Engine::Vector2 tip = hand->LocalToWorld({1, 0});
  EXPECT_NEAR(tip.x, 10, 1e-5f);
  EXPECT_NEAR(tip.y, 7, 1e-5f);
  s.FindBone("arm")->rotation = 0;
  // Changing the arm's rotation alters a local value; this call carries it down to the hand. With
  // the arm unturned, the hand lies 5 further along x from the arm at 10, giving (15, 0).
  s.UpdateWorldTransform();
  EXPECT_NEAR(hand->worldX, 15, 1e-5f);
  EXPECT_NEAR(hand->worldY, 0, 1e-5f);
  s.SetBonesToSetupPose();
  EXPECT_FLOAT_EQ(s.FindBone("arm")->rotation, 90);
}

TEST_F(SkeletonTest, SkinsSwapWhatTheirSlotsShowAndFallBackToTheDefault) {
  Skeleton s(mData);
  EXPECT_EQ(s.skin(), nullptr);
  EXPECT_EQ(Shown(s, "body"), "body");
  EXPECT_EQ(Shown(s, "hat"), "-");  // only skins have hats
  EXPECT_EQ(Shown(s, "flag"), "-");

  s.SetSkin("knight");  // no skin before: the setup attachments of the new one
  EXPECT_EQ(Shown(s, "hat"), "knight/helmet");
  EXPECT_EQ(Shown(s, "body"), "knight/armour");
  EXPECT_EQ(Shown(s, "glove"), "glove");

  s.SetSkin("wizard");  // what came from the old skin is swapped where the new one has it
  EXPECT_EQ(Shown(s, "hat"), "wizard/cone");
  EXPECT_EQ(Shown(s, "body"), "knight/armour");
  // The setup names are now looked up in the wizard skin. It has no body, so the slot falls back
  // to the default skin's instead of keeping the knight's armour.
  s.SetSlotsToSetupPose();
  EXPECT_EQ(Shown(s, "body"), "body");
  EXPECT_EQ(s.GetAttachment(1, ""), nullptr);

  // Written out instead of using EXPECT_THROW because the message is checked too; ADD_FAILURE
  // covers a call that returns normally.
  try {
    s.SetSkin("pirate");
    ADD_FAILURE() << "no throw";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Skin not found: pirate");
  }
  // The name is refused before anything changes, so the old skin and its attachments stay.
  EXPECT_EQ(s.skin()->name, "wizard");
  EXPECT_EQ(Shown(s, "hat"), "wizard/cone");
}

TEST_F(SkeletonTest, AnimationKeysRotateBonesAndSwitchAttachments) {
  Skeleton s(mData);
  AnimationState state(mData);
  state.SetAnimation(0, "wave", true);
  struct Step {
    float delta;
    float armRotation;
    const char* flag;
  };
  // The deltas add up on one state, giving times 0, 0.5, 0.8, 1.25 and 1.5. The arm turns from 90
  // to 180 degrees over the one-second loop, so 0.8 s gives 90 + 0.8 * 90 = 162.
  const Step steps[] = {
      {0.0f, 90, "-"},      {0.5f, 135, "flag"}, {0.3f, 162, "-"},
      {0.45f, 112.5f, "-"},  // 1.25 s wraps to 0.25 s; before the flag's first key it stays as it was
      {0.25f, 135, "flag"},
  };
  for (const Step& step : steps) {
    state.Update(step.delta);
    // The same skeleton is posed at each step, so an attachment set by an earlier step remains
    // until a key changes it.
    state.Apply(s);
    SCOPED_TRACE(state.GetCurrent(0)->trackTime);
    EXPECT_NEAR(s.FindBone("arm")->rotation, step.armRotation, 1e-3f);
    EXPECT_EQ(Shown(s, "flag"), step.flag);
  }

  state.SetAnimation(0, "wave", false);
  // Five seconds at double speed are 10 seconds, far beyond the one-second animation. Without
  // looping, the animation time stops at 1.
  state.timeScale = 2;
  state.Update(5);
  state.Apply(s);
  EXPECT_NEAR(s.FindBone("arm")->rotation, 180, 1e-3f);  // held at the end
  EXPECT_FLOAT_EQ(state.GetCurrent(0)->AnimationTime(), 1);
}

TEST_F(SkeletonTest, BadAnimationRequestsThrowAndKeepTheTrack) {
  AnimationState state(mData);
  // Track 1 is filled while track 0 stays empty, so a gap below a used track must read as nullptr.
  state.SetAnimation(1, "wave", true);
  EXPECT_THROW(state.SetAnimation(1, "dance", true), std::invalid_argument);
  EXPECT_THROW(state.SetAnimation(-1, "wave", true), std::invalid_argument);
  ASSERT_NE(state.GetCurrent(1), nullptr);
  EXPECT_EQ(state.GetCurrent(1)->animation->name, "wave");
  EXPECT_EQ(state.GetCurrent(0), nullptr);
  state.ClearTrack(1);
  EXPECT_EQ(state.GetCurrent(1), nullptr);

  // This skeleton has one bone and comes from other data than the state, so the wave has no arm to
  // turn. Apply must throw rather than use bone indices that do not fit.
  auto other = SkeletonData::Parse(R"({"bones": [{"name": "solo"}]})", "solo.json");
  ASSERT_NE(other, nullptr);
  Skeleton stranger(other);
  state.SetAnimation(0, "wave", false);
  EXPECT_THROW(state.Apply(stranger), std::invalid_argument);
}

}  // namespace
