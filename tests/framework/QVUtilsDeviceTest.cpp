/*
 * Device queries and commands are checked through a fake plugin: a test gives it a table of
 * answers keyed by action number, calls QVUtils, then compares the result and the recorded calls.
 * Questions arrive as android_callaction_retstring and commands as android_callaction_void, both
 * with the action number first and a text parameter second. A null in the table stands for no
 * answer, which several functions treat differently from an empty text. The last tests cover plain
 * helpers that pick a random piece of a text or read values out of a JSON document.
 */
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <set>

#include "framework/core/LocalClock.h"
#include "tests/framework/BridgeFixture.h"

namespace {

using ArgLists = std::vector<std::vector<Engine::NativeValue>>;
using Status = QVUtils::GDPRConsentStatus;
using nlohmann::json;

class QVUtilsDeviceTest : public ArboTest::UtcClockFixture {
 protected:
  // Lists the action numbers of the questions in call order, so a test can see both what was asked
  // and how often. std::get throws if the first argument is not a 64-bit integer.
  std::vector<int64_t> AskedActions() const {
    std::vector<int64_t> out;
    for (auto& args : CallsOf("android_callaction_retstring")) out.push_back(std::get<int64_t>(args[0]));
    return out;
  }
  // Keeps the parameters of one action in the order they were sent and passes over other void
  // calls.
  std::vector<std::string> VoidParams(int64_t action) const {
    std::vector<std::string> out;
    for (auto& args : CallsOf("android_callaction_void"))
      if (std::get<int64_t>(args[0]) == action) out.push_back(std::get<std::string>(args[1]));
    return out;
  }
};

TEST_F(QVUtilsDeviceTest, FactsAskTheirActionEachTimeOrOnce) {
  UsePlugin({{"18", "2.0.1"}, {"73", "com.arbo.kids"}, {"33", "phone"}, {"78", "store"}, {"107", "tolvane"},
             {"106", "Android 14"}, {"134", "CN"}, {"64", "Y"}, {"104", "N"}});
  struct Case {
    std::function<std::string()> ask;
    int64_t action;
    std::string answer;
    // 2 means the plugin is asked on each call, 1 that the first answer is remembered.
    int asks;  // after two calls
  };
  const std::vector<Case> cases = {
      {QVUtils::GetThisAppVerName, 18, "2.0.1", 2},
      {QVUtils::GetAppBundleID, 73, "com.arbo.kids", 2},
      {QVUtils::GetDeviceType, 33, "phone", 1},
      {QVUtils::GetPlatformStoreName, 78, "store", 1},
      {QVUtils::GetTolvaneStyleDeviceType, 107, "tolvane", 2},
      {QVUtils::GetDeviceOSFullname, 106, "Android 14", 2},
      {QVUtils::GetLocaleCountryCode, 134, "CN", 2},
  };
  for (const Case& c : cases) {
    mPlugin->ClearCalls();
    EXPECT_EQ(c.ask(), c.answer);
    EXPECT_EQ(c.ask(), c.answer);
    // The round brackets matter: they build a list of c.asks copies of the action number, while
    // braces would make a list of those two values.
    EXPECT_EQ(AskedActions(), std::vector<int64_t>(c.asks, c.action)) << c.action;
  }
  EXPECT_TRUE(QVUtils::IsNetworkAvailable());
  EXPECT_FALSE(QVUtils::IsWifiNetworkAvailable());
  EXPECT_FALSE(QVUtils::IsIPhone());
  EXPECT_EQ(QVUtils::getIOSDisplayScaleTimes(), 1);
  EXPECT_EQ(QVUtils::IsInReviewStatus(), QVUtils::ReviewStatus::NotInReview);
}

// No answer gives an empty name and is not remembered, so 126 is asked twice. An empty answer
// becomes "unknown" and is remembered, so it is asked once. The second list holds a single 126
// because UsePlugin starts a new record of calls.
TEST_F(QVUtilsDeviceTest, ChannelNameKeepsEmptyAsUnknownButAsksAgainAfterNone) {
  UsePlugin({{"126", nullptr}});
  EXPECT_EQ(QVUtils::GetChannelName(), "");
  EXPECT_EQ(QVUtils::GetChannelName(), "");
  EXPECT_EQ(AskedActions(), (std::vector<int64_t>{126, 126}));

  UsePlugin({{"126", ""}});
  EXPECT_EQ(QVUtils::GetChannelName(), "unknown");
  EXPECT_EQ(QVUtils::GetChannelName(), "unknown");
  EXPECT_EQ(AskedActions(), (std::vector<int64_t>{126}));
}

// Action 105 is asked first and 112 only if it answers with an empty text. No answer at all ends
// the search with an empty id, without asking 112.
TEST_F(QVUtilsDeviceTest, DeviceIdFallsBackOnlyOnAnEmptyAnswer) {
  UsePlugin({{"105", ""}, {"112", "idfv"}});
  EXPECT_EQ(QVUtils::GetDeviceUID(), "idfv");
  EXPECT_EQ(AskedActions(), (std::vector<int64_t>{105, 112}));

  UsePlugin({{"105", "idfa"}, {"112", "idfv"}});
  EXPECT_EQ(QVUtils::GetDeviceUID(), "idfa");
  EXPECT_EQ(AskedActions(), (std::vector<int64_t>{105}));

  UsePlugin({{"105", nullptr}, {"112", "idfv"}});
  EXPECT_EQ(QVUtils::GetDeviceUID(), "");
  EXPECT_EQ(AskedActions(), (std::vector<int64_t>{105}));
}

// The whole text is compared, without trimming: " 11" and "111" do not count as "11". "00" and
// "01" mean not initialised whatever the second digit is, and unknown texts, an empty one and no
// answer fall to no consent.
TEST_F(QVUtilsDeviceTest, ConsentCountsOnlyAnExactYesAsConsent) {
  const std::vector<std::pair<json, Status>> cases = {
      {"00", Status::SDK_NOT_INITIALIZED}, {"01", Status::SDK_NOT_INITIALIZED}, {"10", Status::NO_USER_CONSENT},
      {"11", Status::HAS_USER_CONSENT},    {nullptr, Status::NO_USER_CONSENT},   {"", Status::NO_USER_CONSENT},
      {"1", Status::NO_USER_CONSENT},      {"111", Status::NO_USER_CONSENT},     {" 11", Status::NO_USER_CONSENT},
      {"Y", Status::NO_USER_CONSENT},      {"21", Status::NO_USER_CONSENT},
  };
  for (auto& [answer, status] : cases) {
    UsePlugin({{"138", answer}});
    EXPECT_EQ(QVUtils::GetGDPRAdsConsent(), status) << answer.dump();
  }
}

TEST_F(QVUtilsDeviceTest, VoidActionsSendTheirParameters) {
  UsePlugin({{"6000", "Y"}});
  QVUtils::RegisterNotification();
  QVUtils::ClearAllLocalNotifications();
  QVUtils::UmengEvent("level_done", {});
  QVUtils::UmengEvent("level_done", {"3", "fast"});
  QVUtils::GameCenterLogin();
  QVUtils::GameCenterShowLeaderBoard();
  QVUtils::GameCenterShowAchievement();
  // The score is larger than 32 bits can hold, so it would arrive changed if it were narrowed on
  // the way.
  QVUtils::GameCenterSubmitScore(9876543210LL, "best");
  QVUtils::GameCenterSubmitAchievement(50.5f, "half");
  QVUtils::GameCenterSubmitAchievement(12.0f, "start");
  QVUtils::setGDPRAdsConsent(true);
  QVUtils::setGDPRAdsConsent(false);
  QVUtils::PlayUIImpactFeedback(2);
  QVUtils::RequestCameraPermission();
  QVUtils::setMaxUserID("user-77");
  // One comparison covers order and text. Event parameters follow the name after commas, with no
  // trailing comma for an empty list; percentages carry two decimals, 50.5 as 50.50; flags are
  // sent as 1 or 0.
  EXPECT_EQ(CallsOf("android_callaction_void"),
            (ArgLists{Args(123, ""), Args(49, ""), Args(43, "level_done"), Args(43, "level_done,3,fast"),
                      Args(58, ""), Args(59, ""), Args(60, ""), Args(61, "9876543210,best"), Args(62, "50.50,half"),
                      Args(62, "12.00,start"), Args(132, "1"), Args(132, "0"), Args(133, "2"),
                      Args(6001, "android.permission.CAMERA"), Args(7031, "user-77")}));
  // The user id goes to the plugin but must not show up in the log.
  EXPECT_FALSE(LogContains("user-77"));

  EXPECT_TRUE(QVUtils::CheckPermission("android.permission.CAMERA"));
  EXPECT_EQ(CallsOf("android_callaction_retstring"), (ArgLists{Args(6000, "android.permission.CAMERA")}));
}

// The fields are text, wait in seconds, flag and sound, joined by pipes. Whole seconds are written
// without decimals, and an empty sound leaves the final pipe in place.
TEST_F(QVUtilsDeviceTest, LocalNotificationParameterText) {
  QVUtils::AddLocalNotification("Come back!", 3600, true, "bell.mp3");
  QVUtils::AddLocalNotification("a|b", 1.5f, false, "");
  EXPECT_EQ(VoidParams(50), (std::vector<std::string>{"Come back!|3600|1|bell.mp3", "a|b|1.5|0|"}));
}

// The first reminder comes 24 hours later, but at 22:00 if it is late night or before six: from
// 23:30 that is 22.5 hours, 81000 s. The others fall at 12:00 two, four and six days on and at
// 18:00 three, five and seven days on. Before six the day still counts as the previous one, so
// from 03:00 the first noon is 33 hours away, 118800 s.
TEST_F(QVUtilsDeviceTest, CommonNotificationsFollowTheTimeOfDay) {
  struct Case {
    const char* what;
    int hour, minute;
    double second;
    std::vector<std::string> waits;  // next day, three of day357, three of day468
  };
  const std::vector<Case> cases = {
      {"afternoon", 14, 30, 0, {"86400", "163800", "336600", "509400", "271800", "444600", "617400"}},
      {"late night", 23, 30, 0, {"81000", "131400", "304200", "477000", "239400", "412200", "585000"}},
      {"early morning", 3, 0, 0, {"68400", "118800", "291600", "464400", "226800", "399600", "572400"}},
      {"six exactly", 6, 0, 0, {"86400", "194400", "367200", "540000", "302400", "475200", "648000"}},
      {"fractions of a second are cut", 23, 30, 0.5, {"80999", "131399", "304199", "476999", "239399", "412199", "584999"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mPlugin->ClearCalls();
    // The fraction is added as a double and has to be cast back to the clock's own duration. From
    // 23:30:00.5 the wait is 80999.5 s, which is sent as 80999.
    auto now = LocalClock::FromLocal(2024, 6, 12, c.hour, c.minute, 0) +
               std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(c.second));
    // The time is captured by value because the hook stays set after this pass of the loop, when
    // the local variable is gone.
    LocalClock::NowForTests = [now] { return now; };
    QVUtils::AddCommonLocalNotifications("morrow", "d357", "d468");
    std::vector<std::string> expected;
    // Index 0 is the next-day text, 1 to 3 the second text and 4 to 6 the third.
    for (size_t i = 0; i < c.waits.size(); ++i)
      expected.push_back(std::string(i == 0 ? "morrow" : i < 4 ? "d357" : "d468") + "|" + c.waits[i] + "|0|notifi.mp3");
    EXPECT_EQ(VoidParams(50), expected);
  }
}

TEST_F(QVUtilsDeviceTest, RandomStringPicksAnyPieceEmptyOnesIncluded) {
  EXPECT_EQ(QVUtils::getRandomString("whole text"), "whole text");
  EXPECT_EQ(QVUtils::getRandomString(""), "");
  std::map<std::string, int> seen;
  // The text splits into "a", "b" and an empty piece after the last separator. In 600 draws each
  // is expected about 200 times, so the lower bound of 100 leaves ample room for chance.
  for (int i = 0; i < 600; ++i) ++seen[QVUtils::getRandomString("a|||b|||")];
  ASSERT_EQ(seen.size(), 3u);
  for (auto& [piece, count] : seen) EXPECT_GT(count, 100) << "'" << piece << "'";
}

TEST_F(QVUtilsDeviceTest, DictionaryReadersWalkKeysAndRefuseWrongKinds) {
  const json doc = json::parse(R"({"a": {"b": {"s": "text", "f": 1.5, "i": 7, "n": null}}, "list": [1]})");
  // With no keys the document itself is returned, by address and not as a copy.
  EXPECT_EQ(QVUtils::ReadDictObjectByKeys(doc, {}), &doc);
  ASSERT_NE(QVUtils::ReadDictObjectByKeys(doc, {"a", "b"}), nullptr);
  EXPECT_EQ(QVUtils::ReadDictObjectByKeys(doc, {"a", "x", "s"}), nullptr);
  EXPECT_EQ(QVUtils::ReadDictObjectByKeys(doc, {"missing"}), nullptr);
  EXPECT_EQ(QVUtils::ReadDictStringByKeys(doc, {"a", "b", "s"}), "text");
  EXPECT_EQ(QVUtils::ReadDictStringByKeys(doc, {"a", "b", "n"}), std::nullopt);
  EXPECT_EQ(QVUtils::ReadDictFloatByKeys(doc, {"a", "b", "f"}), 1.5f);
  EXPECT_EQ(QVUtils::ReadDictIntByKeys(doc, {"a", "b", "i"}), 7);
  // A missing key on the object reader and a null read as text are quiet. The number readers are
  // stricter, as below.
  EXPECT_TRUE(LogOf(Engine::LogLevel::Warning).empty());

  // Wrong kinds are refused with a warning each, never converted.
  EXPECT_EQ(QVUtils::ReadDictObjectByKeys(doc, {"list", "x"}), nullptr);
  EXPECT_EQ(QVUtils::ReadDictObjectByKeys(doc, {"a", "b", "s", "deeper"}), nullptr);
  EXPECT_EQ(QVUtils::ReadDictStringByKeys(doc, {"a", "b", "i"}), std::nullopt);
  // An integer is not accepted as a float, nor a float as an integer; both give zero.
  EXPECT_EQ(QVUtils::ReadDictFloatByKeys(doc, {"a", "b", "i"}), 0.0f);
  EXPECT_EQ(QVUtils::ReadDictIntByKeys(doc, {"a", "b", "f"}), 0);
  EXPECT_EQ(QVUtils::ReadDictIntByKeys(doc, {"a", "b", "n"}), 0);
  EXPECT_EQ(QVUtils::ReadDictFloatByKeys(doc, {"nowhere"}), 0.0f);
  // One warning for each of the seven reads above, including the null read as an integer and the
  // missing key read as a float.
  EXPECT_EQ(LogOf(Engine::LogLevel::Warning).size(), 7u);
}

}  // namespace
