/*
 * Exercises the life of a promotion report: ReportAd turns an event into a JSON text in
 * PromoteManager::mReportLog, SendReports posts queued texts to the report path, and what stays
 * queued is written to PlayerPrefs under MORE_GAME_REPORT_EVENT. The queue and the mNeedToSave
 * flag are static, so the tests read them directly instead of asking the service. Sending over the
 * network ends some time after StartCoroutine returns, so those results are awaited with Until.
 * Tests that compare times set the zone first and then install a fixed clock, because reports
 * carry local time.
 */
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "framework/core/LocalClock.h"
#include "framework/helpers/QVUtils.h"
#include "promotion/Report.h"
#include "promotion/Requests.h"
#include "tests/promotion/PromoteFixture.h"

namespace {

using ArboTest::kReportPath;
using MoreGame::PromoteManager;
using MoreGame::Report;
using MoreGame::Requests;

class PromoteReportsTest : public ArboTest::PromoteFixture {
 protected:
  void TearDown() override {
    // TZ belongs to the whole process, so the zone found at construction is put back here;
    // otherwise a later test would run in the last zone used.
    SetZone(mOldZone);
    ArboTest::PromoteFixture::TearDown();
  }
  void SetZone(const std::string& zone) {
    // An empty string means that TZ was absent, so the variable is removed rather than set to an
    // empty value.
    if (zone.empty())
      unsetenv("TZ");
    else
      setenv("TZ", zone.c_str(), 1);
    // The C library is told to reread TZ; without this, local time conversions may go on using the
    // former zone.
    tzset();
  }
  // Packages are numbered from com.p0 in queue order, so a name tells a report's place:
  // Queue(2001) ends with com.p2000. A second call starts at com.p0 again.
  static void Queue(int n) {
    for (int i = 0; i < n; ++i)
      PromoteManager::ReportAd("com.p" + std::to_string(i), "show", "pic", "inner", "inter", "inner", "", "", "", "");
  }
  // Initialised while the fixture is constructed, before a test body can call SetZone. getenv may
  // return null, which std::string must not be built from.
  std::string mOldZone = getenv("TZ") ? getenv("TZ") : "";
};

TEST_F(PromoteReportsTest, TheCapKeepsTheNewest2000) {
  Queue(2001);
  const auto& queue = PromoteManager::mReportLog.Value();
  // The 2001 reports com.p0 to com.p2000 compete for 2000 places, so com.p0 is pushed out and
  // com.p1 becomes the front.
  ASSERT_EQ(queue.size(), 2000u);
  EXPECT_NE(queue.front().find("\"promoteAppId\":\"com.p1\""), std::string::npos);
  EXPECT_NE(queue.back().find("\"promoteAppId\":\"com.p2000\""), std::string::npos);
  EXPECT_TRUE(PromoteManager::mNeedToSave);
}

TEST_F(PromoteReportsTest, SevenReportsGoInTwoPasses) {
  UseServers();
  mServer->Script(kReportPath, {{200, R"({"act":1,"msg":"ok","data":null})"}});
  auto& s = QuietService();
  Queue(7);
  Engine::Routine first = s.SendReports();
  s.StartCoroutine(std::move(first));
  // The size alone is not enough: the stored text is compared below, and it matches the queue only
  // once the save has cleared mNeedToSave.
  ASSERT_TRUE(Until([&] { return PromoteManager::mReportLog.Value().size() == 2 && !PromoteManager::mNeedToSave; }));
  // One pass sends five reports at most here: 7 - 5 leaves the two that are still queued.
  EXPECT_EQ(mServer->RequestCount(kReportPath), 5);
  // Each stored report is followed by the three characters "+++", so two reports add 2 * 3 = 6 to
  // their own lengths.
  EXPECT_EQ(Engine::PlayerPrefs::GetString(PromoteManager::MORE_GAME_REPORT_EVENT).size(),
            PromoteManager::mReportLog.Value()[0].size() + PromoteManager::mReportLog.Value()[1].size() + 6);
  s.StartCoroutine(s.SendReports());
  ASSERT_TRUE(Until([&] { return PromoteManager::mReportLog.Value().empty(); }));
  ASSERT_TRUE(Until([&] { return Engine::PlayerPrefs::GetString(PromoteManager::MORE_GAME_REPORT_EVENT).empty(); }));
  // The server's count runs on across passes: 5 from the first and 2 from the second.
  EXPECT_EQ(mServer->RequestCount(kReportPath), 7);
}

TEST_F(PromoteReportsTest, AnEmptyReportCountsAndIsNotSent) {
  UseServers();
  mServer->Script(kReportPath, {{200, R"({"act":1})"}});
  auto& s = QuietService();
  Queue(1);
  // The empty text sits between two real reports, so the pass has to get past it to reach the last
  // one; two requests for three queue entries show that it was taken off without being sent.
  PromoteManager::mReportLog.Value().push_back("");
  Queue(1);
  s.StartCoroutine(s.SendReports());
  ASSERT_TRUE(Until([&] { return mServer->RequestCount(kReportPath) == 2; }));
  ASSERT_TRUE(Until([] { return Engine::PlayerPrefs::GetString(PromoteManager::MORE_GAME_REPORT_EVENT).empty(); }));
  EXPECT_TRUE(PromoteManager::mReportLog.Value().empty());
  EXPECT_EQ(mServer->RequestCount(kReportPath), 2);
}

TEST_F(PromoteReportsTest, OfflineTheQueueIsWrittenOnceAfterItChanged) {
  auto& s = QuietService();
  Engine::Network::SetInternetReachability(Engine::NetworkReachability::NotReachable);
  Queue(2);
  s.StartCoroutine(s.SendReports());
  // Nothing is awaited: offline, the save is expected to be done by the time StartCoroutine
  // returns.
  EXPECT_FALSE(PromoteManager::mNeedToSave);
  const std::string stored = Engine::PlayerPrefs::GetString(PromoteManager::MORE_GAME_REPORT_EVENT);
  EXPECT_EQ(stored, PromoteManager::mReportLog.Value()[0] + "+++" + PromoteManager::mReportLog.Value()[1] + "+++");
  // Overwriting the stored text makes a second write visible, as it would replace "marker" with
  // the two reports.
  Engine::PlayerPrefs::SetString(PromoteManager::MORE_GAME_REPORT_EVENT, "marker");
  s.StartCoroutine(s.SendReports());  // unchanged: not written again
  EXPECT_EQ(Engine::PlayerPrefs::GetString(PromoteManager::MORE_GAME_REPORT_EVENT), "marker");
  EXPECT_EQ(PromoteManager::mReportLog.Value().size(), 2u);
}

TEST_F(PromoteReportsTest, AReportThatNeverReachedTheServerReturnsToTheHead) {
  // A port nothing listens on: the connection is refused.
  MoreGame::PromoteSettings::reportServer = "http://127.0.0.1:1";
  auto& s = QuietService();
  Queue(3);
  const std::string head = PromoteManager::mReportLog.Value().front();
  s.StartCoroutine(s.SendReports());
  // With the server unreachable there is no request to count, so the cleared flag serves as the
  // sign that the pass has ended and saved.
  ASSERT_TRUE(Until([] { return !PromoteManager::mNeedToSave; }));
  ASSERT_EQ(PromoteManager::mReportLog.Value().size(), 3u);
  EXPECT_EQ(PromoteManager::mReportLog.Value().front(), head);
  // One that reached the server and failed there is dropped.
  UseServers();
  // A 500 is still an answer, so the three reports are used up, unlike after the refused
  // connection above.
  mServer->Script(kReportPath, {{500, "no"}});
  s.StartCoroutine(s.SendReports());
  ASSERT_TRUE(Until([&] { return mServer->RequestCount(kReportPath) == 3; }));
  EXPECT_TRUE(PromoteManager::mReportLog.Value().empty());
}

struct ZoneCase {
  const char* tz;
  const char* zone;
};

TEST_F(PromoteReportsTest, FourZones) {
  // POSIX TZ offsets count westward, the reverse of the label in the report: CST-8 lies eight
  // hours east of UTC and gives +08:00, while EST5 gives -05:00.
  const std::vector<ZoneCase> cases = {
      {"CST-8", "+08:00"}, {"UTC0", "+00:00"}, {"EST5", "-05:00"}, {"IST-5:30", "+05:00"}};
  for (const ZoneCase& c : cases) {
    SCOPED_TRACE(c.tz);
    SetZone(c.tz);
    // Built after SetZone, so that 09:05:07 is the wall clock reading in the zone of this case and
    // the expected localTime is the same for each.
    const auto at = LocalClock::FromLocal(2026, 3, 3, 9, 5, 7);
    // Captured by copy, because the stub outlives this loop iteration and the local value does
    // not.
    LocalClock::NowForTests = [at] { return at; };
    PromoteManager::mReportLog.Value().clear();
    Queue(1);
    const auto report = nlohmann::json::parse(PromoteManager::mReportLog.Value().front());
    EXPECT_EQ(report["localTime"], "2026-03-03 09:05:07");
    EXPECT_EQ(report["localTimeZone"], c.zone);
  }
}

TEST_F(PromoteReportsTest, ExactBodiesAndTheSignature) {
  SetZone("UTC0");
  const auto at = LocalClock::FromLocal(2026, 1, 2, 3, 4, 5);
  LocalClock::NowForTests = [at] { return at; };
  UseServers();
  mServer->Script(ArboTest::kEntryPath, {{200, R"({"act":0})"}});
  mServer->Script(ArboTest::kInterstitialPath, {{200, R"({"act":0})"}});
  mServer->Script(kReportPath, {{200, R"({"act":1})"}});
  auto& s = Service();
  ASSERT_TRUE(Until([&] { return mServer->RequestCount(ArboTest::kInterstitialPath) == 1; }));
  // The service's own loop is stopped before a report is queued, so that the only sender is the
  // SendReports started below and the request count stays exact.
  s.StopAllCoroutines();
  EXPECT_EQ(mServer->RequestBodies(ArboTest::kEntryPath).at(0),
            R"({"channel":"OTHER","appId":"com.arbo.demo","language":"EN"})");
  EXPECT_EQ(mServer->LastRequestHeader(ArboTest::kEntryPath, "sign"), "");
  EXPECT_EQ(mServer->LastRequestHeader(ArboTest::kEntryPath, "Content-Type"), "application/json;charset=utf-8");
  // The ordered JSON type keeps the keys as they were received; the plain one sorts them, and the
  // comparison of key order would mean nothing.
  const auto interstitial = nlohmann::ordered_json::parse(mServer->RequestBodies(ArboTest::kInterstitialPath).at(0));
  std::vector<std::string> keys;
  for (const auto& [key, value] : interstitial.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"appId", "channel", "deviceType", "landOrPort", "language", "udid",
                                            "launchTime", "installList"}));
  EXPECT_EQ(interstitial["deviceType"], "IOS");
  EXPECT_EQ(interstitial["udid"], ArboTest::kUdid);
  EXPECT_EQ(interstitial["installList"], nlohmann::ordered_json::array());
  EXPECT_EQ(mServer->LastRequestHeader(ArboTest::kInterstitialPath, "sign"), "");

  PromoteManager::ReportAd("com.p", "click", "pic1", "inner", "inter", "inner", "", "vname", "vid1", "pname");
  const std::string report = PromoteManager::mReportLog.Value().front();
  // Compared as text rather than as parsed JSON, since the signature is taken over the exact
  // characters and a changed key order would change it.
  EXPECT_EQ(report, std::string(R"({"udid":"udid-0001","appId":"com.arbo.demo","promoteAppId":"com.p",)") +
                        R"("deviceType":"IOS","channel":"OTHER","version":"1.2.3","actionType":"click",)" +
                        R"("adSource":"inner","adShowType":"inter","entranceSource":"","pictureId":"pic1",)" +
                        R"("videoName":"vname","videoId":"vid1","pictureName":"pname","adLocation":"inner",)" +
                        R"("localTime":"2026-01-02 03:04:05","localTimeZone":"+00:00"})");
  ClearLog();
  s.StartCoroutine(s.SendReports());
  ASSERT_TRUE(Until([&] { return mServer->RequestCount(kReportPath) == 1; }));
  EXPECT_EQ(mServer->RequestBodies(kReportPath).at(0), report);
  EXPECT_EQ(mServer->LastRequestHeader(kReportPath, "sign"), Requests::GetSignValue(ArboTest::kPackage, report));
  // The key is never logged, the device id is masked.
  for (const auto& line : LogOf(Engine::LogLevel::Info)) {
    // rfind with position 0 tests for a prefix, so lines that do not begin with the key marker are
    // passed over.
    if (line.rfind("PROMOTE: KEY: ", 0) != 0) continue;
    EXPECT_EQ(line.find(ArboTest::kUdid), std::string::npos) << line;
    EXPECT_NE(line.find(Requests::GetSignValue(ArboTest::kPackage, report)), std::string::npos);
  }
}

TEST_F(PromoteReportsTest, TheSignatureRule) {
  struct Case {
    std::string key, body, hashedText;
  };
  const std::vector<Case> cases = {
      {"k", "{}", "{}k"},
      {"com.a", "abc", "abccom.a"},
      {"k", "\xe4\xbd\xa0\xe5\xa5\xbd", "??k"},  // two code points outside ASCII
      {"\xc3\xa9", "x", "x?"},
  };
  for (const Case& c : cases) {
    std::string expected = QVUtils::Md5(c.hashedText);
    // The signature is lower case hex. The cast to unsigned char is needed because tolower is
    // undefined for negative char values.
    for (char& ch : expected) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(Requests::GetSignValue(c.key, c.body), expected) << c.body;
    EXPECT_EQ(expected.size(), 32u);
  }
  // Known digest: MD5("abc") followed by nothing.
  EXPECT_EQ(Requests::GetSignValue("", "abc"), "900150983cd24fb0d6963f7d28e17f72");
  // A configured key signs instead of the package name.
  MoreGame::PromoteSettings::signKey = "secret";
  EXPECT_EQ(MoreGame::PromoteSettings::SignKey(), "secret");
  MoreGame::PromoteSettings::signKey = "";
  EXPECT_EQ(MoreGame::PromoteSettings::SignKey(), ArboTest::kPackage);
}

TEST_F(PromoteReportsTest, ThePlusSeparatorNeverSplitsAReport) {
  PromoteManager::ReportAd("a+++b", "show", "++", "", "", "", "", "", "", "");
  const std::string report = PromoteManager::mReportLog.Value().front();
  // The raw text must not contain the separator, yet parsing has to give the pluses back, so they
  // are written in an escaped form inside the JSON.
  EXPECT_EQ(report.find("+++"), std::string::npos);
  EXPECT_EQ(nlohmann::json::parse(report)["promoteAppId"], "a+++b");
  EXPECT_EQ(nlohmann::json::parse(report)["pictureId"], "++");
  PromoteManager::SaveReportLog();
  PromoteManager::mReportLog.Value().clear();
  // The saved text already ends with a separator, so the two additions become pieces of their own.
  // "not json" does not parse, and "[1]" parses but is no object; each is dropped with one
  // warning, which makes the two counted below.
  Engine::PlayerPrefs::SetString(PromoteManager::MORE_GAME_REPORT_EVENT,
                                 Engine::PlayerPrefs::GetString(PromoteManager::MORE_GAME_REPORT_EVENT) +
                                     "not json+++[1]+++");
  ClearLog();
  PromoteManager::InitReportLog();
  ASSERT_EQ(PromoteManager::mReportLog.Value().size(), 1u);
  EXPECT_EQ(PromoteManager::mReportLog.Value().front(), report);
  EXPECT_EQ(LogOf(Engine::LogLevel::Warning).size(), 2u);
}

}  // namespace
