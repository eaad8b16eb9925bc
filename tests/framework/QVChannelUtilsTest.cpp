/*
 * Checks the questions put to the plugin's channel class: yes/no permissions, the notch width, the
 * language and the raw string answer. A typical test loads a table of answers keyed by question
 * number, asks, and compares both the result and the recorded arguments, so an extra or missing
 * question fails as well. The more-games permission stands apart, since a settable slot answers it
 * instead of the plugin.
 */
#include "framework/helpers/QVChannelUtils.h"

#include <functional>

#include "engine/core/Application.h"
#include "tests/framework/SwitchesFixture.h"

namespace {

using Engine::SystemLanguage;
using TAVRO::QVChannelUtils;
using nlohmann::json;

class QVChannelUtilsTest : public ArboTest::SwitchesFixture {};

struct Question {
  std::function<bool()> ask;
  int number;
};
// Number 1107 is left out because the more-games question does not go to the plugin.
const std::vector<Question> kQuestions = {
    {QVChannelUtils::IsAllowInfo, 1101},      {QVChannelUtils::IsAllowLikeUs, 1102},
    {QVChannelUtils::IsAllowContactUs, 1103}, {QVChannelUtils::IsAllowRateUs, 1104},
    {QVChannelUtils::IsAllowReadBtn, 1106},   {QVChannelUtils::IsAllowForParent, 1108},
    {QVChannelUtils::IsNotchScreen, 1501},
};

TEST_F(QVChannelUtilsTest, QuestionNumbersAreTheChannelClassOnes) {
  EXPECT_EQ(QVChannelUtils::ACTION_RETURN_STR_IS_ALLOW_INFO, 1101);
  EXPECT_EQ(QVChannelUtils::ACTION_RETURN_STR_IS_ALLOW_LIKEUS, 1102);
  EXPECT_EQ(QVChannelUtils::ACTION_RETURN_STR_IS_ALLOW_CONTACTUS, 1103);
  EXPECT_EQ(QVChannelUtils::ACTION_RETURN_STR_IS_ALLOW_RATEUS, 1104);
  EXPECT_EQ(QVChannelUtils::ACTION_RETURN_STR_IS_ALLOW_READ_BTN, 1106);
  EXPECT_EQ(QVChannelUtils::ACTION_RETURN_STR_IS_ALLOW_MOREGAME, 1107);
  EXPECT_EQ(QVChannelUtils::ACTION_RETURN_STR_IS_ALLOW_FORPARENT, 1108);
  EXPECT_EQ(QVChannelUtils::ACTION_RETURN_STR_GET_SYSTEM_LANGUAGE, 1402);
  EXPECT_EQ(QVChannelUtils::ACTION_RETURN_STR_IS_NOTCHSCREEN, 1501);
  EXPECT_EQ(QVChannelUtils::ACTION_RETURN_STR_GET_NOTCH_WIDTH, 1502);
}

TEST_F(QVChannelUtilsTest, OnlyAnUpperCaseYIsAYes) {
  const std::vector<std::pair<json, bool>> answers = {
      {"Y", true},   {"y", false},  {"1", false},  {"", false},   {nullptr, false},
      {"N", false},  {" Y", false}, {"Y ", false}, {"YES", false}, {"true", false},
  };
  for (const Question& q : kQuestions)
    for (auto& [answer, yes] : answers) {
      // Each round installs a fresh table and expects exactly one recorded call, so earlier rounds
      // must leave nothing in the record. 7 questions times 10 answers make 70 rounds.
      UseChannel({{std::to_string(q.number), answer}});
      EXPECT_EQ(q.ask(), yes) << q.number << " " << answer.dump();
      EXPECT_EQ(CallsOf(ArboTest::kChannelClass, ArboTest::kChannelMethod), ArgLists{Args(q.number, "")}) << q.number;
    }
}

TEST_F(QVChannelUtilsTest, AQuestionThePluginDoesNotCoverIsANo) {
  // No answers are set up here; a question left unanswered has to read as no.
  for (const Question& q : kQuestions) EXPECT_FALSE(q.ask()) << q.number;
}

TEST_F(QVChannelUtilsTest, EveryCallAsksAnew) {
  UseChannel({{"1101", "Y"}});
  EXPECT_TRUE(QVChannelUtils::IsAllowInfo());
  // The changed answer shows at once because nothing is cached; three asks leave three equal
  // calls.
  SetChannelAnswer(1101, "N");
  EXPECT_FALSE(QVChannelUtils::IsAllowInfo());
  SetChannelAnswer(1101, "Y");
  EXPECT_TRUE(QVChannelUtils::IsAllowInfo());
  EXPECT_EQ(CallsOf(ArboTest::kChannelClass, ArboTest::kChannelMethod), (ArgLists(3, Args(1101, ""))));
}

TEST_F(QVChannelUtilsTest, TheAnswerComesBackUnchangedAndNoAnswerIsNotEmpty) {
  // 8 has an empty answer, 9 a null one and 10 none: the empty string comes back as a value, the
  // other two as nullopt. Callers can thus tell an empty answer from no answer.
  UseChannel({{"7", "  Mixed Case  "}, {"8", ""}, {"9", nullptr}});
  EXPECT_EQ(QVChannelUtils::CallAction_RetStr(7, "p"), "  Mixed Case  ");
  EXPECT_EQ(QVChannelUtils::CallAction_RetStr(8, ""), std::optional<std::string>(""));
  EXPECT_EQ(QVChannelUtils::CallAction_RetStr(9, ""), std::nullopt);
  EXPECT_EQ(QVChannelUtils::CallAction_RetStr(10, ""), std::nullopt);
  EXPECT_EQ(CallsOf(ArboTest::kChannelClass, ArboTest::kChannelMethod),
            (ArgLists{Args(7, "p"), Args(8, ""), Args(9, ""), Args(10, "")}));
  // The bridge class is never asked.
  EXPECT_TRUE(CallsOf(ArboTest::kBridgeClass, "android_callaction_retstring").empty());
}

TEST_F(QVChannelUtilsTest, RetBoolAsksWithAnEmptyParameter) {
  UseChannel({{"4242", "Y"}});
  EXPECT_TRUE(QVChannelUtils::CallAction_RetBool(4242));
  EXPECT_FALSE(QVChannelUtils::CallAction_RetBool(4243));
  EXPECT_EQ(CallsOf(ArboTest::kChannelClass, ArboTest::kChannelMethod), (ArgLists{Args(4242, ""), Args(4243, "")}));
}

TEST_F(QVChannelUtilsTest, NotchWidthIsADecimalIntOrZero) {
  // Spaces around the number and a sign are accepted, but text left over after the digits makes
  // the whole answer 0. A value beyond int is not clamped: 2147483647 passes, 2147483648 gives 0.
  const std::vector<std::pair<json, int>> answers = {
      {"42", 42},       {" 42 ", 42},         {"+7", 7},        {"-3", -3},      {"0", 0},
      {"", 0},          {nullptr, 0},         {"abc", 0},       {"4.5", 0},      {"12px", 0},
      {"2147483647", 2147483647}, {"2147483648", 0}, {"-2147483649", 0}, {"99999999999999999999", 0},
  };
  for (auto& [answer, width] : answers) {
    UseChannel({{"1502", answer}});
    EXPECT_EQ(QVChannelUtils::GetNotchWidth(), width) << answer.dump();
    EXPECT_EQ(CallsOf(ArboTest::kChannelClass, ArboTest::kChannelMethod), ArgLists{Args(1502, "")});
  }
}

TEST_F(QVChannelUtilsTest, TheChannelLanguageElseTheDeviceLanguage) {
  struct Case {
    json answer;
    SystemLanguage device;
    SystemLanguage expected;
  };
  using enum SystemLanguage;
  // The exact lower-case words decide. Anything else falls to the device: "Chinese" gives English
  // on an English device and Chinese on a ChineseSimplified one, and devices such as Japanese or
  // Unknown give English.
  const std::vector<Case> cases = {
      {"chinese", English, Chinese},          {"english", Chinese, English},
      {"chinese", Japanese, Chinese},         {"english", ChineseSimplified, English},
      {"Chinese", English, English},          {"CHINESE", English, English},
      {"english", English, English},          {" chinese", English, English},
      {"", ChineseTraditional, Chinese},      {"", ChineseSimplified, Chinese},
      {"", Chinese, Chinese},                 {nullptr, ChineseTraditional, Chinese},
      {nullptr, English, English},            {"", Japanese, English},
      {"french", French, English},            {"zh", Unknown, English},
      {"Chinese", ChineseSimplified, Chinese},
  };
  for (const Case& c : cases) {
    UseChannel({{"1402", c.answer}});
    Engine::Application::SetSystemLanguage(c.device);
    EXPECT_EQ(QVChannelUtils::GetLanguageByChannel(), c.expected)
        << c.answer.dump() << " on " << Engine::SystemLanguageName(c.device);
    EXPECT_EQ(CallsOf(ArboTest::kChannelClass, ArboTest::kChannelMethod), ArgLists{Args(1402, "")});
  }
}

TEST_F(QVChannelUtilsTest, MoreGamesAreAnsweredByTheSlotNeverByThePlugin) {
  // The plugin would say yes, so the no below shows that an unset slot means no and that the
  // plugin is not consulted.
  UseChannel({{"1107", "Y"}, {"*", "Y"}});
  EXPECT_FALSE(QVChannelUtils::MoreGameEnabledSlot);
  EXPECT_FALSE(QVChannelUtils::IsAllowMoreGame());

  int asked = 0;
  bool enabled = false;
  // The slot reads enabled by reference, so flipping it changes the next answer; two asks of the
  // slot show that its result is not kept.
  QVChannelUtils::MoreGameEnabledSlot = [&] {
    ++asked;
    return enabled;
  };
  EXPECT_FALSE(QVChannelUtils::IsAllowMoreGame());
  enabled = true;
  EXPECT_TRUE(QVChannelUtils::IsAllowMoreGame());
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(mPlugin->Calls().empty());
}

}  // namespace
