// The press-and-release scale of a button, as the click helper of a higher layer
// makes it: press scales to 0.8 in 0.1 s (InBack), release back to 1 in 0.1 s
// (OutBack) after 0.1 s, both under one id, and the handler runs when the
// release tween completes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tweens.h"
#include "tests/engine/tween/TweenFixture.h"

using namespace Engine;

namespace {

constexpr const char* kId = "common_button_rotate";

class PressScaleTest : public ArboTest::TweenFixture {
 protected:
  void SetUp() override {
    TweenFixture::SetUp();
    button = NewTransform("button");
  }
  Tween Press() { return Tweens::Scale(button, 0.8f, 0.1f).SetEase(Ease::InBack).SetId(kId); }
  Tween Release() {
    releasedAt = Time::time();
    return Tweens::Scale(button, 1.0f, 0.1f).SetEase(Ease::OutBack).SetDelay(0.1f).SetId(kId).OnComplete([this] {
      handledAfter.push_back(Time::time() - releasedAt);
      Mark("clicked");
    });
  }

  Transform* button = nullptr;
  float releasedAt = 0;
  std::vector<float> handledAfter;
};

TEST_F(PressScaleTest, PressShrinksReleaseRestoresAndTheHandlerRunsAfterAFifthOfASecond) {
  Press();
  Step(3);
  EXPECT_GT(button->localScale.x, 1.0f);  // InBack first swells a little
  Step(3);
  EXPECT_EQ(button->localScale, Vector3(0.8f));
  Release();
  Step(6);  // the delay
  EXPECT_NEAR(button->localScale.x, 0.8f, 1e-5f);
  Step(3);
  EXPECT_GT(button->localScale.x, 1.0f);  // OutBack overshoots on the way
  Step(2);
  EXPECT_TRUE(events.empty());
  Step(1);
  EXPECT_EQ(events, (std::vector<std::string>{"clicked@18"}));
  ASSERT_EQ(handledAfter.size(), 1u);
  EXPECT_NEAR(handledAfter[0], 0.2f, 1e-5f);
  EXPECT_EQ(button->localScale, Vector3(1));
  EXPECT_EQ(Tweens::Count(kId), 0);
}

TEST_F(PressScaleTest, AReleaseWithoutPressStillEndsAtOneAndCallsTheHandler) {
  button->localScale = Vector3(0.5f);
  Release();
  Step(12);
  EXPECT_EQ(events, (std::vector<std::string>{"clicked@12"}));
  EXPECT_EQ(button->localScale, Vector3(1));
}

TEST_F(PressScaleTest, TheHandlerDoesNotRunWhenTheButtonIsDestroyedFirst) {
  Release();
  Step(8);
  Destroy(button->gameObject());
  Step(10);
  EXPECT_TRUE(events.empty());
}

// An id only tags: starting a tween stops no other of the same id, and of two
// tweens on one value the newer writes last. So a second press while the
// release tween runs leaves the release handler in place (still 0.2 s after the
// release), the press tween decides the scale from then on, and the button
// stays pressed at 0.8 until the next release.
TEST_F(PressScaleTest, ASecondPressWhileTheReleaseTweenRuns) {
  Press();
  Step(6);
  Release();
  Step(8);  // the delay is over and the release tween is two frames in
  const float midway = button->localScale.x;
  EXPECT_GT(midway, 0.8f);
  Tween second = Press();
  EXPECT_EQ(Tweens::Count(kId), 2);
  Step(1);
  EXPECT_NE(button->localScale.x, midway);
  Step(3);  // frame 18: the release tween completes, the press tween writes after it
  EXPECT_EQ(events, (std::vector<std::string>{"clicked@18"}));
  EXPECT_NEAR(handledAfter.at(0), 0.2f, 1e-5f);
  EXPECT_TRUE(second.IsPlaying());
  Step(2);
  EXPECT_EQ(button->localScale, Vector3(0.8f));
  EXPECT_FALSE(second.IsActive());

  Release();
  Step(12);
  EXPECT_EQ(events, (std::vector<std::string>{"clicked@18", "clicked@32"}));
  EXPECT_EQ(button->localScale, Vector3(1));
}

// The helper may also clear the id before it starts a tween: then a second
// press cancels the release, and its handler never runs.
TEST_F(PressScaleTest, KillingTheIdFirstMakesASecondPressCancelTheRelease) {
  Press();
  Step(6);
  Tweens::Kill(kId);
  Release();
  Step(8);
  EXPECT_EQ(Tweens::Kill(kId), 1);
  Press();
  Step(20);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(button->localScale, Vector3(0.8f));
}

}  // namespace
