// The typed ad actions of the bridge: every parameter text and log line
// against the simulated plug-in's record, the answers they read, and the
// reward video as the plug-in's replies drive it.
#include <functional>

#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/storage/PlayerPrefs.h"
#include "framework/core/QVApplication.h"
#include "framework/helpers/QVUtils.h"
#include "tests/framework/SwitchesFixture.h"

namespace {

using nlohmann::json;
using Location = QVUtils::ChartboostLocation;

// Adds shapes for the simulated plug-in's table to the shared fixture: fixed answers to questions,
// or replies that arrive in a later frame. Installing a table replaces the previous one, so a test
// can change the plug-in's behaviour halfway through.
class QVUtilsAdsTest : public ArboTest::SwitchesFixture {
 protected:
  // Holds only the calls that expect a text back. Calls without an answer are recorded under
  // another method and read through VoidCalls, so a test can check that a question did not also
  // send a command.
  ArgLists Questions() const { return CallsOf(ArboTest::kBridgeClass, "android_callaction_retstring"); }
  // Answers of the bridge's questions by action.
  void UseAnswers(const json& answers) {
    // The table nests class, method, then the action number as text. A JSON null stands for a
    // plug-in that gives no answer, which is different from an empty string.
    UseTable({{"answers", {{ArboTest::kBridgeClass, {{"android_callaction_retstring", answers}}}}}});
  }
  // A plug-in that answers each listed call with replies to the root object, as a real one would later.
  void UseReplies(const std::vector<std::pair<int, std::string>>& replies) {
    // Starting from an explicit array keeps an empty list an array; a default json value would
    // stay null if nothing were pushed.
    json list = json::array();
    for (auto& [action, text] : replies)
      list.push_back({{"class", ArboTest::kBridgeClass}, {"method", "android_callaction_void"}, {"action", action},
                      {"object", "_TGLibraryArbo_"}, {"message", "Native_Callback"}, {"arg", text}});
    UseTable({{"replies", list}});
  }
  // Replies from UseReplies are addressed to the root object, so a test that steps frames to
  // receive them calls this first.
  static void MakeApp() { Engine::GameObject::Create("root")->AddComponent<QVApplication>(); }
};

using ArboTest::Send;

TEST_F(QVUtilsAdsTest, EveryActionSendsItsParameterTextAndLogsIt) {
  // Each row holds a label, the call, the expected action number and the exact parameter text. For
  // ShowAds the text is size code, x, y, two zeros, the id and two more zeros. The id goes in as
  // it is: an empty one leaves two commas side by side, and "a,b" adds a comma of its own.
  // ShowFeedList writes two decimals without an exponent, so 0.125 becomes 0.12, 0.004 becomes
  // 0.00 and 1e6 becomes 1000000.00.
  const std::vector<Send> sends = {
      {"ShowAds", [] { QVUtils::ShowAds("ca-banner", QVUtils::ADSIZE_BANNER, QVUtils::ADPOS_X_CENTER, QVUtils::ADPOS_Y_BOTTOM); },
       12, "1,-2,-2,0,0,ca-banner,0,0"},
      {"ShowAds empty id", [] { QVUtils::ShowAds("", QVUtils::ADSIZE_IAB_MRECT, 10, 300); }, 12, "2,10,300,0,0,,0,0"},
      {"ShowAds leaderboard", [] { QVUtils::ShowAds("a,b", QVUtils::ADSIZE_IAB_LEADERBOARD, -1, -1); }, 12,
       "4,-1,-1,0,0,a,b,0,0"},
      {"HideAds", QVUtils::HideAds, 13, ""},
      {"PrepareAdsFullScreen", [] { QVUtils::PrepareAdsFullScreen("inter-1"); }, 41, "inter-1"},
      {"ShowAdsFullScreen", QVUtils::ShowAdsFullScreen, 42, ""},
      {"SetUseReplacementInterstitial on", [] { QVUtils::SetUseReplacementInterstitial(true); }, 143, "1"},
      {"SetUseReplacementInterstitial off", [] { QVUtils::SetUseReplacementInterstitial(false); }, 143, "0"},
      {"ShowChartboost Default", [] { QVUtils::ShowChartboost(Location::Default); }, 31, "0"},
      {"ShowChartboost Startup", [] { QVUtils::ShowChartboost(Location::Startup); }, 31, "1"},
      {"ShowChartboost HomeScreen", [] { QVUtils::ShowChartboost(Location::HomeScreen); }, 31, "2"},
      {"ShowChartboost LevelComplete", [] { QVUtils::ShowChartboost(Location::LevelComplete); }, 31, "3"},
      {"ChartboostParentControlPass yes", [] { QVUtils::ChartboostParentControlPass(true); }, 82, "1"},
      {"ChartboostParentControlPass no", [] { QVUtils::ChartboostParentControlPass(false); }, 82, "0"},
      {"ShowFeedList", [] { QVUtils::ShowFeedList(10, 20.5f, 300, 50); }, 139, "10.00|||20.50|||300.00|||50.00"},
      {"ShowFeedList fractions", [] { QVUtils::ShowFeedList(0.125f, -3.5f, 0.004f, 1e6f); }, 139,
       "0.12|||-3.50|||0.00|||1000000.00"},
      {"HideFeedList", QVUtils::HideFeedList, 140, ""},
      {"TryGetNativeAdInfo", QVUtils::TryGetNativeAdInfo, 3005, ""},
      {"NavigateToMiniGame", [] { QVUtils::NavigateToMiniGame("gh_mini|7"); }, 3003, "gh_mini|7"},
      {"ReportNativeAdClick", [] { QVUtils::ReportNativeAdClick("ad-9"); }, 3004, "ad-9"},
      {"ReportNativeAdShow", [] { QVUtils::ReportNativeAdShow("ad-9"); }, 3007, "ad-9"},
      {"PlayGetFreeRewardVideo", [] { QVUtils::PlayGetFreeRewardVideo("claimCoinKey", false); }, 51, "claimCoinKey"},
      {"ShowOfferwall", QVUtils::ShowOfferwall, 92, ""},
      {"CheckOfferwallRewardOnStartup", QVUtils::CheckOfferwallRewardOnStartup, 96, ""},
  };
  ExpectEachSendsItsCall(sends);
}

TEST_F(QVUtilsAdsTest, EmptyOperationsSendNothing) {
  // InitPromote belongs in this list only while its slot is empty; the next test fills the slot
  // and sees it called.
  for (auto call : {QVUtils::ShowMoreGame, QVUtils::HideMoreGame, QVUtils::ShowPromoteInter, QVUtils::InitPromote})
    call();
  EXPECT_TRUE(mPlugin->Calls().empty());
  EXPECT_TRUE(mLog.empty());
}

TEST_F(QVUtilsAdsTest, InitPromoteBringsUpTheServiceThroughItsSlot) {
  // The slot is static, so this also checks that no earlier test left a function in it.
  EXPECT_FALSE(QVUtils::InitPromoteSlot);
  int calls = 0;
  QVUtils::InitPromoteSlot = [&calls] { ++calls; };
  QVUtils::InitPromote();
  QVUtils::InitPromote();
  // The slot runs on each call and is not used up by the first one, so whatever is installed there
  // must cope with being started twice.
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(mPlugin->Calls().empty());
}

// One yes/no question: the action and parameter it must send, and the single answer text that
// counts as true. That text is "Y" for some actions and "1" for others, so the two cannot be
// swapped.
struct Ask {
  const char* name;
  std::function<bool()> ask;
  int action;
  std::string param;
  std::string yes;
};

TEST_F(QVUtilsAdsTest, QuestionsAreTrueOnlyForTheirYes) {
  const std::vector<Ask> asks = {
      {"IsAdsVisible", QVUtils::IsAdsVisible, 36, "", "Y"},
      {"IsAdsReallyVisible", QVUtils::IsAdsReallyVisible, 57, "", "Y"},
      {"IsInterstitialReady", QVUtils::IsInterstitialReady, 118, "", "1"},
      {"IsOfferwallReady", QVUtils::IsOfferwallReady, 93, "", "1"},
      {"IsGetFreeRewardVideoReady", [] { return QVUtils::IsGetFreeRewardVideoReady(false, "coins"); }, 52, "coins", "1"},
      {"IsGetFreeRewardVideoReady removed", [] { return QVUtils::IsGetFreeRewardVideoReady(true, "coins"); }, 52,
       "coins", "1"},
  };
  // Near misses of both yes texts: the wrong case, a space before or after, the other convention's
  // yes, an empty text and no answer at all.
  const std::vector<json> answers = {"Y", "1", "y", "N", "0", "", nullptr, " 1", "Y "};
  for (const Ask& a : asks)
    for (const json& answer : answers) {
      // The answer is filed under the expected action alone, so a question asked under another
      // number would not find it.
      UseAnswers({{std::to_string(a.action), answer}});
      // The expected result comes from comparing the JSON value with the yes text. For
      // IsAdsVisible "Y" gives true while "1", "y" and "Y " give false; null never equals a
      // string, so no answer counts as no.
      EXPECT_EQ(a.ask(), answer == a.yes) << a.name << " " << answer.dump();
      // Exactly one question per round is allowed. Both IsGetFreeRewardVideoReady rows expect the
      // same "coins", which shows that its bool argument does not reach the plug-in.
      EXPECT_EQ(Questions(), ArgLists{Args(a.action, a.param)}) << a.name;
      EXPECT_TRUE(VoidCalls().empty());
    }
}

TEST_F(QVUtilsAdsTest, RealSizeReadsTheBracketedPair) {
  // A space after the comma is accepted and fractions are kept. An unreadable first number becomes
  // 0 while the second is still read, as in "(x,50)", but a text without a comma, or with nothing
  // before it, gives a zero size.
  const std::vector<std::pair<json, Engine::Vector2>> answers = {
      {"(320,50)", {320, 50}}, {"(728, 90)", {728, 90}}, {"(x,50)", {0, 50}}, {"320", {0, 0}},
      {",50)", {0, 0}},        {"", {0, 0}},             {nullptr, {0, 0}},   {"(1.5,2.5)", {1.5f, 2.5f}},
  };
  for (auto& [answer, size] : answers) {
    UseAnswers({{"102", answer}});
    EXPECT_EQ(QVUtils::GetAdsRealSize(QVUtils::ADSIZE_BANNER_AUTO), size) << answer.dump();
    // The size code is a character, so it must travel as the text "5" and not as the character's
    // numeric value, 53.
    EXPECT_EQ(Questions(), ArgLists{Args(102, "5")});
  }
}

TEST_F(QVUtilsAdsTest, NativeAdInfoKeepsNoAnswerApartFromEmpty) {
  UseAnswers({{"3006", "{\"id\":1}"}});
  EXPECT_EQ(QVUtils::GetNativeAdInfo(), "{\"id\":1}");
  SetBridgeAnswer(3006, "");
  // The expected value is wrapped in an optional to make the difference visible: an empty text is
  // an answer that is present, while the missing answer below must come back as nullopt.
  EXPECT_EQ(QVUtils::GetNativeAdInfo(), std::optional<std::string>(""));
  SetBridgeAnswer(3006, std::nullopt);
  EXPECT_EQ(QVUtils::GetNativeAdInfo(), std::nullopt);
  // SetBridgeAnswer changes the answer but keeps the record, so all three questions are still
  // listed here.
  EXPECT_EQ(Questions(), (ArgLists(3, Args(3006, ""))));
}

TEST_F(QVUtilsAdsTest, ConstantsAreThePluginsCodes) {
  // The sizes are digit characters, not small integers: ADSIZE_BANNER equals 49 as a number.
  // ShowAds writes the character itself as the first field of its text.
  EXPECT_EQ(QVUtils::ADSIZE_BANNER, '1');
  EXPECT_EQ(QVUtils::ADSIZE_IAB_MRECT, '2');
  EXPECT_EQ(QVUtils::ADSIZE_IAB_BANNER, '3');
  EXPECT_EQ(QVUtils::ADSIZE_IAB_LEADERBOARD, '4');
  EXPECT_EQ(QVUtils::ADSIZE_BANNER_AUTO, '5');
  // The named positions are negative numbers passed in the same arguments as real coordinates, so
  // -1 and -2 cannot be used as plain offsets.
  EXPECT_EQ(QVUtils::ADPOS_X_LEFT, -1);
  EXPECT_EQ(QVUtils::ADPOS_X_CENTER, -2);
  EXPECT_EQ(QVUtils::ADPOS_Y_TOP, -1);
  EXPECT_EQ(QVUtils::ADPOS_Y_BOTTOM, -2);
  EXPECT_EQ(QVUtils::ADWH_AUTO, 0);
  EXPECT_EQ(QVUtils::ADWH_FULLSCREEN, -1);
}

// ---------------------------------------------------------------- reward video

TEST_F(QVUtilsAdsTest, TheRewardUnlocksThePlayedKeyUntilCleared) {
  MakeApp();
  // Each reply reads tag, value, action. One play call triggers all three in this order: 54 for
  // the start, 53 for the reward and 55 for the close, with the video's source as the value.
  UseReplies({{51, "0#$#adcolony#$#54"}, {51, "1#$#adcolony#$#53"}, {51, "1#$#adcolony#$#55"}});
  std::vector<std::string> seen;
  QVUtils::OnGetFreeRewardVideoStart.Add([&](const std::string& key, int tag) { seen.push_back("start " + key + Engine::Format::Int(tag)); });
  QVUtils::OnGetFreeRewardVideoCallback.Add([&](const std::string& key, int tag) { seen.push_back("reward " + key + Engine::Format::Int(tag)); });
  QVUtils::OnGetFreeRewardVideoClose.Add([&](const std::string& key, int tag) { seen.push_back("close " + key + Engine::Format::Int(tag)); });

  EXPECT_EQ(QVUtils::GetLastRewardVideoLockKey(), "");
  EXPECT_FALSE(QVUtils::IsGetFreeUnlocked("claimCoinKey"));
  QVUtils::PlayGetFreeRewardVideo("claimCoinKey", false);
  // The key is remembered when the video is requested, before any reply. The replies carry no key,
  // so this stored one decides what gets unlocked.
  EXPECT_EQ(QVUtils::GetLastRewardVideoLockKey(), "claimCoinKey");
  EXPECT_FALSE(QVUtils::IsGetFreeUnlocked("claimCoinKey"));  // the replies come next frame
  Step();
  EXPECT_EQ(seen, (std::vector<std::string>{"start claimCoinKey0", "reward claimCoinKey1", "close claimCoinKey1"}));
  EXPECT_EQ(QVUtils::rewardedVideoSource.Value(), "adcolony");
  EXPECT_TRUE(QVUtils::IsGetFreeUnlocked("claimCoinKey"));
  EXPECT_FALSE(QVUtils::IsGetFreeUnlocked("other"));

  // Played again without removal, the unlock stays; with removal it goes until the next reward.
  UseTable(json::object());
  // The table is now empty and no reply follows a play call, so the changes below come from the
  // second argument alone.
  QVUtils::PlayGetFreeRewardVideo("claimCoinKey", false);
  EXPECT_TRUE(QVUtils::IsGetFreeUnlocked("claimCoinKey"));
  QVUtils::PlayGetFreeRewardVideo("claimCoinKey", true);
  EXPECT_FALSE(QVUtils::IsGetFreeUnlocked("claimCoinKey"));
  // An empty tag and an empty value still count as a reward, because action 53 by itself unlocks
  // the last key. Calling Native_Callback directly needs no frame step.
  QVUtils::Native_Callback("#$##$#53");
  EXPECT_TRUE(QVUtils::IsGetFreeUnlocked("claimCoinKey"));
  QVUtils::ClearGetFreeUnlocked();
  EXPECT_FALSE(QVUtils::IsGetFreeUnlocked("claimCoinKey"));
  // Clearing removes the entries instead of setting them to false.
  EXPECT_TRUE(QVUtils::s_getFreeUnlockedMap.empty());
}

TEST_F(QVUtilsAdsTest, OverlappingVideosRewardTheLastKey) {
  MakeApp();
  UseReplies({{51, "1#$#first#$#53"}});
  std::vector<std::string> rewarded;
  QVUtils::OnGetFreeRewardVideoCallback.Add([&](const std::string& key, int) { rewarded.push_back(key); });
  // Both requests go out before a frame passes, so the stored key is already "b" when the first
  // reply arrives.
  QVUtils::PlayGetFreeRewardVideo("a", false);
  QVUtils::PlayGetFreeRewardVideo("b", false);
  Step();
  // Both replies name no request: each is reported for, and unlocks, the last key.
  EXPECT_EQ(rewarded, (std::vector<std::string>{"b", "b"}));
  EXPECT_FALSE(QVUtils::IsGetFreeUnlocked("a"));
  EXPECT_TRUE(QVUtils::IsGetFreeUnlocked("b"));
  EXPECT_EQ(VoidCalls(), (ArgLists{Args(51, "a"), Args(51, "b")}));
}

TEST_F(QVUtilsAdsTest, AnUnlockSetByHandIsReadLikeAReward) {
  QVUtils::SetGetFreeUnlocked("k", false);
  // A key stored as false reads the same as a key that was never stored.
  EXPECT_FALSE(QVUtils::IsGetFreeUnlocked("k"));
  QVUtils::SetGetFreeUnlocked("k", true);
  EXPECT_TRUE(QVUtils::IsGetFreeUnlocked("k"));
}

// ---------------------------------------------------------------- play button, offerwall

TEST_F(QVUtilsAdsTest, PlayButtonClearsTheFirstPlayMarkerOnceAndSendsNothing) {
  EXPECT_EQ(Engine::PlayerPrefs::GetInt("isFirstPlay", 1), 1);
  QVUtils::ShowChartboostOnPlayButton();
  EXPECT_EQ(Engine::PlayerPrefs::GetInt("isFirstPlay", 1), 0);
  // Saved: a reopened store reads it back.
  Engine::PlayerPrefs::Reload();
  EXPECT_EQ(Engine::PlayerPrefs::GetInt("isFirstPlay", 1), 0);
  // The value 5 shows that only a marker of 1 is cleared. The 200 frames let the three-second wait
  // run out, so the wait cannot be what leaves the 5 untouched.
  Engine::PlayerPrefs::SetInt("isFirstPlay", 5);
  Step(200);
  QVUtils::ShowChartboostOnPlayButton();
  EXPECT_EQ(Engine::PlayerPrefs::GetInt("isFirstPlay", 1), 5);
  EXPECT_TRUE(mPlugin->Calls().empty());
}

TEST_F(QVUtilsAdsTest, PlayButtonPassesAtMostOncePerThreeSeconds) {
  // Each row: frames stepped first, then whether the marker (set back to 1) is cleared.
  const std::vector<std::pair<int, bool>> steps = {{0, true}, {60, false}, {119, false}, {3, true}, {179, false}};
  for (auto [frames, passes] : steps) {
    Step(frames);
    Engine::PlayerPrefs::SetInt("isFirstPlay", 1);
    QVUtils::ShowChartboostOnPlayButton();
    EXPECT_EQ(Engine::PlayerPrefs::GetInt("isFirstPlay", 1), passes ? 0 : 1) << Engine::Time::realtimeSinceStartup();
  }
  // The time of the last accepted click is kept under this key, apart from the marker in the
  // preferences.
  EXPECT_TRUE(QVUtils::s_canClickLastTimeMap.contains("playClick"));
}

TEST_F(QVUtilsAdsTest, OfferwallHandlersAreCounted) {
  EXPECT_EQ(QVUtils::GetOnOfferwallCallbackInvokeListCount(), 0);
  int credits = 0;
  // Add returns a handle, which Remove needs below to take out this handler and leave the other.
  int first = QVUtils::OnOfferwallCallback.Add([&](int c) { credits += c; });
  QVUtils::OnOfferwallCallback.Add([&](int c) { credits += 10 * c; });
  EXPECT_EQ(QVUtils::GetOnOfferwallCallbackInvokeListCount(), 2);
  // The tag carries the credits. With 3 credits the first handler adds 3 and the second adds 30,
  // so 33 proves that both ran once.
  QVUtils::Native_Callback("3#$##$#91");
  EXPECT_EQ(credits, 33);
  QVUtils::OnOfferwallCallback.Remove(first);
  EXPECT_EQ(QVUtils::GetOnOfferwallCallbackInvokeListCount(), 1);
}

}  // namespace
