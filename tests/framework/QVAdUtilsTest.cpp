/*
 * Checks that the ad helpers turn into single calls on the plugin's ad class, each carrying an
 * action number and a text. The fixture's plugin records the calls, and the tests compare the
 * recorded arguments.
 */
#include "framework/helpers/QVAdUtils.h"

#include "engine/core/EnumNames.h"
#include "tests/framework/SwitchesFixture.h"

namespace {

using Level = TAVRO::QVAdUtils::ChartboostLevel;
using TAVRO::QVAdUtils;

class QVAdUtilsTest : public ArboTest::SwitchesFixture {
 protected:
  ArgLists AdCalls() const { return CallsOf(ArboTest::kAdClass, ArboTest::kAdMethod); }
};

TEST_F(QVAdUtilsTest, ChartboostSendsTheLevelNumber) {
  const std::vector<std::pair<Level, std::string>> levels = {
      {Level::LEVEL_START_UP, "0"},        {Level::LEVEL_CLICK_PLAY_BUTTON, "1"}, {Level::LEVEL_RESUME, "2"},
      {Level::LEVEL_PICTURE, "3"},         {Level::LEVEL_LOADING_IN_GAME, "4"},   {Level::LEVEL_LOADING_OUT_GAME, "5"},
  };
  for (auto& [level, text] : levels) {
    // Without clearing, the calls of earlier levels would stand in the list compared below.
    mPlugin->ClearCalls();
    QVAdUtils::ShowChartboost(level);
    EXPECT_EQ(AdCalls(), ArgLists{Args(2000, text)}) << text;
  }
  // A level added to the enum without a row above fails here.
  EXPECT_EQ(Engine::EnumNames<Level>::All().size(), levels.size());
}

TEST_F(QVAdUtilsTest, SwitchesAndRawCallsGoToTheAdClassWithoutALog) {
  ClearLog();
  QVAdUtils::SetAdSwitch("no_ads|1");
  QVAdUtils::SetAdSwitch("");
  QVAdUtils::CallAction_Void(77, "raw, text");
  EXPECT_EQ(AdCalls(), (ArgLists{Args(2100, "no_ads|1"), Args(2100, ""), Args(77, "raw, text")}));
  // The three ad calls are the whole record, so no other plugin class was called.
  EXPECT_EQ(mPlugin->Calls().size(), 3u);
  EXPECT_TRUE(mLog.empty());
  EXPECT_EQ(QVAdUtils::ACTION_VOID_SHOW_CHARTBOOST, 2000);
  EXPECT_EQ(QVAdUtils::ACTION_VOID_SET_AD_SWITCH, 2100);
}

TEST_F(QVAdUtilsTest, AnAnswerOfTheAdClassIsIgnored) {
  UseTable({{"answers", {{ArboTest::kAdClass, {{ArboTest::kAdMethod, {{"*", "ignored"}}}}}}}});
  QVAdUtils::SetAdSwitch("x");
  EXPECT_EQ(AdCalls(), ArgLists{Args(2100, "x")});
}

TEST_F(QVAdUtilsTest, TheScriptSwitchStartsOffEveryRun) {
  EXPECT_FALSE(QVAdUtils::IOSInGameEnabled);
  QVAdUtils::IOSInGameEnabled = true;
  EXPECT_TRUE(QVAdUtils::IOSInGameEnabled);
  mRuntime.reset();
  // The switch belongs to the runtime's state: a new runtime brings back false after it was set to
  // true.
  mRuntime = std::make_unique<Engine::Runtime>();
  EXPECT_FALSE(QVAdUtils::IOSInGameEnabled);
}

}  // namespace
