// The framework's promotion calls and the start-up routine's promotion steps reach the service.
#include "app/Wiring.h"
#include "framework/helpers/QVChannelUtils.h"
#include "framework/helpers/QVUtils.h"
#include "luahost/GameLaunchRoutine.h"
#include "promotion/PromoteManager.h"
#include "tests/support/TestEngine.h"

namespace {

using MoreGame::PromoteManager;

class PromotionWiringTest : public ArboTest::TestEngine {};

TEST_F(PromotionWiringTest, InitPromoteStartsTheServiceAndIsAllowMoreGameAsksIt) {
  Arbo::WireApp();
  // The question is asked before InitPromote on purpose, to show that wiring alone is enough to
  // get an answer.
  EXPECT_FALSE(TAVRO::QVChannelUtils::IsAllowMoreGame());  // made now, no entry data yet
  QVUtils::InitPromote();
  PromoteManager* service = PromoteManager::Instance();
  ASSERT_NE(service, nullptr);
  EXPECT_TRUE(service->isInited);
  EXPECT_NE(Engine::GameObject::Find("PromoteLogSwitcher"), nullptr);
  // Sets by hand what a fetch would leave: the finished flag and a list with one entry. The answer
  // turns from false to true with them.
  service->isMoreGameEntryDataFetchFinished = true;
  service->mMoreGameEntryDataList = std::vector<MoreGame::MoreGameEntryData>(1);
  EXPECT_TRUE(TAVRO::QVChannelUtils::IsAllowMoreGame());
}

TEST_F(PromotionWiringTest, TheStartUpStepsSwitchTheLogOn) {
  Arbo::WireApp();
  // The steps are called through these slots, so the test stops here if the wiring left one empty.
  ASSERT_TRUE(GameLaunchRoutine::PromotionLogStepSlot);
  ASSERT_TRUE(GameLaunchRoutine::PromotionCallbackStepSlot);
  // Checked before the step as well, so that the true below is the step's own work.
  EXPECT_FALSE(PromoteManager::isPromoteLogEnabled);
  GameLaunchRoutine::PromotionLogStepSlot();
  EXPECT_TRUE(PromoteManager::isPromoteLogEnabled);
  GameLaunchRoutine::PromotionCallbackStepSlot();  // not "GOOGLE_PLAY": nothing subscribed
  EXPECT_EQ(QVUtils::OnBannerShow.Value().Count(), 0u);
}

}  // namespace
