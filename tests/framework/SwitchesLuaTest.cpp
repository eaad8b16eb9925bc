// The channel and ad switches, the texts and the typed ad and dialog actions
// as real Lua scripts reach them, against the simulated plug-in's record.
#include <memory>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/lua/LuaEnv.h"
#include "engine/lua/LuaExports.h"
#include "framework/FrameworkLua.h"
#include "framework/core/QVApplication.h"
#include "framework/helpers/QVAdUtils.h"
#include "framework/helpers/QVChannelUtils.h"
#include "framework/helpers/QVUtils.h"
#include "tests/framework/SwitchesFixture.h"

namespace {

using Engine::Lua::LuaEnv;
using Engine::Lua::LuaValue;
using nlohmann::json;

// Runs scripts in a Lua environment that lives as long as one test. Globals set by one Run are
// therefore still there for the next, which the callback tests use to read results after a step.
class SwitchesLuaTest : public ArboTest::SwitchesFixture {
 protected:
  void SetUp() override {
    SwitchesFixture::SetUp();
    // Registering comes before InstallAll, so that the framework's types are among the exports put
    // into the new environment.
    RegisterFrameworkLua();
    mEnv = std::make_unique<LuaEnv>();
    Engine::Lua::LuaExports::InstallAll(*mEnv);
  }
  void TearDown() override {
    // The environment goes first, in reverse order of SetUp, so it does not outlive the engine its
    // scripts refer to.
    mEnv.reset();
    SwitchesFixture::TearDown();
  }
  LuaValue Run(const std::string& text) {
    // A script that returns nothing yields a default LuaValue; of several results only the first
    // is kept.
    auto r = mEnv->DoString(text, "@test.lua");
    return r.empty() ? LuaValue() : r[0];
  }
  std::string Text(const std::string& text) { return Run(text).AsString(); }

  std::unique_ptr<LuaEnv> mEnv;
};

TEST_F(SwitchesLuaTest, ChannelQuestionsTellNoAnswerFromEmpty) {
  // Question 7 has an empty answer and 8 has none. The script's s() puts brackets round a value,
  // so the first shows as [] and the second as nil. The lower-case "y" for 1102 reads as false:
  // only "Y" means yes here.
  UseChannel({{"1101", "Y"}, {"1102", "y"}, {"1502", "88"}, {"7", ""}, {"8", nullptr}});
  EXPECT_EQ(Text(R"(
    local C = CS.TAVRO.QVChannelUtils
    local function s(v) if v == nil then return 'nil' end return '[' .. tostring(v) .. ']' end
    return table.concat({tostring(C.IsAllowInfo()), tostring(C.IsAllowLikeUs()), tostring(C.IsAllowContactUs()),
      tostring(C.IsNotchScreen()), tostring(C.GetNotchWidth()), s(C.CallAction_RetStr(7, 'x')),
      s(C.CallAction_RetStr(8, '')), tostring(C.CallAction_RetBool(1101)), tostring(C.IsAllowMoreGame()),
      tostring(C.ACTION_RETURN_STR_IS_ALLOW_MOREGAME), tostring(C.ACTION_RETURN_STR_GET_NOTCH_WIDTH)}, ' ')
  )"),
            "true false false false 88 [] nil true false 1107 1502");
  // The list has no 1107, although IsAllowMoreGame was called: it answered false without asking
  // the channel.
  EXPECT_EQ(CallsOf(ArboTest::kChannelClass, ArboTest::kChannelMethod),
            (ArgLists{Args(1101, ""), Args(1102, ""), Args(1103, ""), Args(1501, ""), Args(1502, ""), Args(7, "x"),
                      Args(8, ""), Args(1101, "")}));
}

TEST_F(SwitchesLuaTest, TheChannelLanguageIsAnEngineLanguage) {
  // With an empty channel answer and a ChineseTraditional system, the result is plain Chinese,
  // while the system language itself keeps its value.
  UseChannel({{"1402", ""}});
  Engine::Application::SetSystemLanguage(Engine::SystemLanguage::ChineseTraditional);
  EXPECT_EQ(Text(R"(
    local L = CS.Engine.SystemLanguage
    return tostring(CS.TAVRO.QVChannelUtils.GetLanguageByChannel() == L.Chinese) .. ' ' ..
      tostring(CS.Engine.Application.systemLanguage == L.ChineseTraditional)
  )"),
            "true true");
}

TEST_F(SwitchesLuaTest, AdSwitchesAndChartboostLevels) {
  EXPECT_EQ(Text(R"(
    local A = CS.TAVRO.QVAdUtils
    local before = tostring(A.IOSInGameEnabled)
    A.IOSInGameEnabled = true
    A.ShowChartboost(A.ChartboostLevel.LEVEL_LOADING_OUT_GAME)
    A.SetAdSwitch('banner_off')
    A.CallAction_Void(A.ACTION_VOID_SET_AD_SWITCH, 'raw')
    return before .. ' ' .. tostring(A.IOSInGameEnabled)
  )"),
            "false true");
  // The script's assignment must reach the C++ static, not a copy on the Lua side.
  EXPECT_TRUE(TAVRO::QVAdUtils::IOSInGameEnabled);
  // The typed SetAdSwitch and the raw CallAction_Void end in the same action 2100 and differ only
  // in the text. The Chartboost level travels as its number, "5".
  EXPECT_EQ(CallsOf(ArboTest::kAdClass, ArboTest::kAdMethod),
            (ArgLists{Args(2000, "5"), Args(2100, "banner_off"), Args(2100, "raw")}));
}

TEST_F(SwitchesLuaTest, TextsFollowTheChannelMidRun) {
  // A line holds the key, then the English and the Chinese text parted by three bars.
  WriteAppFile("Resources/words.txt", "GREETING=Hello|||你好\n");
  UseChannel({{"1402", "english"}});
  EXPECT_EQ(Text("return CS.I18N.Get('GREETING') .. ' ' .. tostring(CS.I18N.isChinese)"), "Hello false");
  // The answer changes on the running plug-in, so the second script gets Chinese only if the
  // language is asked again and not kept from the first.
  SetChannelAnswer(1402, "chinese");
  EXPECT_EQ(Text("return CS.I18N.Get('GREETING') .. ' ' .. tostring(CS.I18N.isChinese)"), "你好 true");
  EXPECT_EQ(Text("return '[' .. CS.I18N.Get('MISSING') .. ']'"), "[]");
  EXPECT_TRUE(LogContains("No text for :MISSING"));
  // The fields can be written from Lua: 'z' becomes 'z!', and the three joined give "kez!".
  EXPECT_EQ(Text("local w = CS.WordPair('k', 'e', 'z') w.zh = w.zh .. '!' return w.key .. w.en .. w.zh"), "kez!");
  EXPECT_EQ(Text("return tostring(CS.I18N.Font(false))"), "nil");
  EXPECT_EQ(Text("return tostring(CS.I18N.GetRandomPromoteGame())"), "nil");
}

TEST_F(SwitchesLuaTest, LocalizeUtilDecidesOnce) {
  UseChannel({{"1402", "chinese"}});
  // currentLanguage is nil until GetLanguage has decided. The last read in the script stands after
  // that call, so it sees the stored "chinese".
  EXPECT_EQ(Text(R"(
    local U = CS.LocalizeUtil
    local before = tostring(U.currentLanguage)
    return before .. ' ' .. U.GetLanguage() .. ' ' .. tostring(U.IsChinese()) .. ' ' .. U.currentLanguage
  )"),
            "nil chinese true chinese");
}

TEST_F(SwitchesLuaTest, AdActionsSendTheirParameterTexts) {
  // These answers feed the values returned at the end: "(320,50)" is parsed into a size with float
  // members, "0" reads as false and the null answer arrives as nil.
  UseTable({{"answers", {{ArboTest::kBridgeClass, {{"android_callaction_retstring",
                                                    {{"102", "(320,50)"}, {"79", "0"}, {"3006", nullptr}}}}}}}});
  EXPECT_EQ(Text(R"(
    local Q = CS.QVUtils
    Q.ShowAds('id', Q.ADSIZE_BANNER, Q.ADPOS_X_CENTER, Q.ADPOS_Y_BOTTOM)
    Q.ShowFeedList(10, 20.5, 300, 50)
    Q.ShowChartboost(Q.ChartboostLocation.HomeScreen)
    Q.OpenURL('  https://arbo.example  ', true)
    Q.SendEMail('to', '', '', 'file')
    Q.ShowMoreGameButton(1, 2, 3, 4, 'app', 'url', Q.MOREGAME_TEXT_COLOR_BLACK, false)
    Q.CallRating(false, 't', 'm', 'u', false)
    local size = Q.GetAdsRealSize(Q.ADSIZE_BANNER)
    return table.concat({tostring(Q.ADSIZE_BANNER), tostring(size.x), tostring(size.y),
      tostring(Q.IsMoreGameEnabled()), tostring(Q.GetNativeAdInfo())}, ' ')
  )"),
            "49 320.0 50.0 false nil");
  // The parameter texts follow several rules. ShowFeedList writes two decimals, so 20.5 becomes
  // 20.50. OpenURL trims the blanks and adds its flag as 1. SendEMail drops empty parts, leaving
  // "to|||file". ShowMoreGameButton moves the colour, 2, in front of the two texts.
  EXPECT_EQ(CallsOf(ArboTest::kBridgeClass, "android_callaction_void"),
            (ArgLists{Args(12, "1,-2,-2,0,0,id,0,0"), Args(139, "10.00|||20.50|||300.00|||50.00"), Args(31, "2"),
                      Args(1, "https://arbo.example|||1"), Args(2, "to|||file"), Args(19, "1,2,3,4,2,app,url,0"),
                      Args(22, "t,m,u,0")}));
}

TEST_F(SwitchesLuaTest, AYesNoAnswerReachesTheScriptsHandler) {
  // The component is added before the script runs, so the reply sent to "_TGLibraryArbo_" finds
  // the callback handling in place.
  Engine::GameObject::Create("root")->AddComponent<QVApplication>();
  // The argument is split at "#$#" into tag 4, value Y and action 3; the handler joins the first
  // two to "4Y".
  json reply = {{"class", ArboTest::kBridgeClass}, {"method", "android_callaction_void_callback"}, {"action", 3},
                {"object", "_TGLibraryArbo_"}, {"message", "Native_Callback"}, {"arg", "4#$#Y#$#3"}};
  UseTable({{"replies", json::array({reply})}});
  Run(R"(
    Answer = 'none'
    CS.QVUtils.ShowMessageBoxYesNo('Leave?', 'Sure?', 4, function(tag, value) Answer = tag .. value end)
  )");
  // The reply is delivered during a step, not inside the call, so Answer is read only afterwards.
  Step();
  EXPECT_EQ(Text("return Answer"), "4Y");
  EXPECT_EQ(CallsOf(ArboTest::kBridgeClass, "android_callaction_void_callback"),
            (ArgLists{{int64_t{3}, int64_t{4}, std::string("Leave?|Sure?")}}));
}

TEST_F(SwitchesLuaTest, TheRewardGoesToTheLastKeyPlayed) {
  Engine::GameObject::Create("root")->AddComponent<QVApplication>();
  json reply = {{"class", ArboTest::kBridgeClass}, {"method", "android_callaction_void"}, {"action", 51},
                {"object", "_TGLibraryArbo_"}, {"message", "Native_Callback"}, {"arg", "1#$#src#$#53"}};
  // The reply is tied to action 51, so each of the two plays brings one. Both arrive after
  // 'second' has become the last key, hence "second1" twice and nothing for 'first'.
  UseTable({{"replies", json::array({reply})}});
  Run(R"(
    Rewards = {}
    CS.QVUtils.OnGetFreeRewardVideoCallback('+', function(key, rewarded) Rewards[#Rewards + 1] = key .. rewarded end)
    CS.QVUtils.PlayGetFreeRewardVideo('first', false)
    CS.QVUtils.PlayGetFreeRewardVideo('second', false)
  )");
  Step();
  EXPECT_EQ(Text(R"(
    local Q = CS.QVUtils
    return table.concat(Rewards, ',') .. ' ' .. tostring(Q.IsGetFreeUnlocked('first')) .. ' ' ..
      tostring(Q.IsGetFreeUnlocked('second')) .. ' ' .. Q.GetLastRewardVideoLockKey() .. ' ' ..
      Q.GetOnOfferwallCallbackInvokeListCount()
  )"),
            "second1,second1 false true second 0");
}

TEST_F(SwitchesLuaTest, InitPromoteAndMoreGamesWaitForThePromotionService) {
  // While the slots are empty, InitPromote does nothing and more games are off.
  EXPECT_EQ(Text("CS.QVUtils.InitPromote() return tostring(CS.TAVRO.QVChannelUtils.IsAllowMoreGame())"), "false");
  int inits = 0;
  QVUtils::InitPromoteSlot = [&inits] { ++inits; };
  TAVRO::QVChannelUtils::MoreGameEnabledSlot = [] { return true; };
  EXPECT_EQ(Text("CS.QVUtils.InitPromote() return tostring(CS.TAVRO.QVChannelUtils.IsAllowMoreGame())"), "true");
  // The call made before the slot was filled is not caught up later, so the count is 1, not 2.
  EXPECT_EQ(inits, 1);
  EXPECT_TRUE(mPlugin->Calls().empty());
}

}  // namespace

namespace {

// Scripts may run without an app (tools); what needs the running app fails as a Lua error.
TEST_F(SwitchesLuaTest, WithoutARunningAppTheTextsAreLuaErrors) {
  // Only the runtime goes; the Lua environment stays alive to run the scripts.
  mRuntime.reset();
  // Reading a property needs "local x =", since a bare expression is not a Lua statement and would
  // fail to parse before reaching the engine.
  for (const char* text : {"CS.I18N.Get('A')", "local x = CS.I18N.isChinese", "CS.I18N.Font(true)",
                           "CS.I18N.GetRandomPromoteGame()", "CS.LocalizeUtil.GetLanguage()",
                           "CS.LocalizeUtil.IsChinese()", "CS.LocalizeUtil.SetLanuage()",
                           "CS.TAVRO.QVChannelUtils.GetLanguageByChannel()", "CS.QVUtils.ShowChartboostOnPlayButton()"}) {
    auto r = mEnv->TryDoString(text, "@test.lua");
    EXPECT_FALSE(r.ok) << text;
    EXPECT_NE(r.message.find("no engine runtime is running"), std::string::npos) << text << ": " << r.message;
  }
  // The plug-in's questions need no app.
  EXPECT_EQ(Text("return tostring(CS.TAVRO.QVChannelUtils.IsAllowInfo())"), "false");
}

}  // namespace
