// The sub-game catalogue: the request, its fallbacks to the settings store and
// the shipped files, and what an accepted catalogue holds.
#include "content/catalogue/SummaryModel.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Format.h"
#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/storage/PlayerPrefs.h"
#include "tests/content/CatalogueFixture.h"
#include "tests/support/RouteHttpServer.h"
#include "tests/support/UnreadableFile.h"

namespace {

using ContentTest::CatalogueFixture;
using Engine::LogLevel;
using Engine::PlayerPrefs;
using MainApp::SummaryModel;

// A small catalogue told apart by its appver.
std::string Catalogue(const std::string& appver, const std::string& more = "") {
  // The second argument is pasted in as it stands after "mainapp", so it must begin with a comma
  // and hold whole members. Catalogue("zh") gives {"appver": "zh", "mainapp": {"version": 5}}. The
  // same call gives the same bytes, so tests can compare it with the stored text.
  return R"({"appver": ")" + appver + R"(", "mainapp": {"version": 5})" + more + "}";
}

// Runs catalogue loads against a local server and reads the outcome from the published instance,
// the settings store and the log. All of these outlast a single load, so a test that loads more
// than once has to reset whatever would blur its next result.
class SummaryModelTest : public CatalogueFixture {
 protected:
  void SetUp() override {
    CatalogueFixture::SetUp();
    // Both addresses lead to the one test server under different prefixes, so the path of a
    // request tells which of them was chosen.
    SummaryModel::PRODUCTION_SERVER = mServer.Url("/prod");
    SummaryModel::DEBUG_SERVER = mServer.Url("/debug");
    Settings().IsUsingServer = true;
    // Release is the starting point: the requests go to /prod unless a test switches to a debug
    // build.
    Engine::Application::SetDebugBuild(false);
  }
  // The shared settings object by reference: a change made through it acts on the next load.
  static SettingAsset& Settings() { return *SettingReader::ScriptableObject(); }
  // Tells the published catalogue by its appver. "(none)" means that nothing is published, an
  // empty string that the catalogue has no appver.
  std::string Accepted() const { return SummaryModel::Instance ? SummaryModel::Instance->appver.value_or("") : "(none)"; }

  ArboTest::RouteHttpServer mServer;
};

TEST_F(SummaryModelTest, TheRequestCarriesEveryValuePercentEncoded) {
  AnswerPlugin("2.0 beta&x", "");  // an empty channel answer is "unknown"
  // Gives t=0 in the query; the fallback test further down leaves the setting alone and sees t=1.
  Settings().IsStaging = false;
  mServer.Answer("/prod/summary", 200, Catalogue("server"));
  // Sent unencoded, the "&" of this name would add a second lang parameter and the "#" would cut
  // off the rest of the query.
  LoadCatalogue("My App&lang=evil#");
  const auto requests = mServer.Requests("/prod/summary");
  ASSERT_EQ(requests.size(), 1u);
  const std::map<std::string, std::string> expected = {{"p", "android"},         {"a", "My App&lang=evil#"},
                                                       {"lang", "english"},      {"channel", "unknown"},
                                                       {"v", "2.0 beta&x"},      {"t", "0"}};
  // The server sees the decoded values, while the log line below must show the encoded address.
  EXPECT_EQ(requests[0].query, expected);
  EXPECT_TRUE(Logged(LogLevel::Info, "REQUEST: " + mServer.Url("/prod/summary?p=android&a=My%20App%26lang%3Devil%23"
                                                                 "&lang=english&channel=unknown&v=2.0%20beta%26x&t=0")));
  EXPECT_EQ(Accepted(), "server");
}

TEST_F(SummaryModelTest, TheLanguageOfTheSettingsAssetPicksTheQueryTheKeyAndTheShippedFile) {
  // One language of the settings asset and the three names derived from it. The three Chinese
  // values share one set; Japanese has none of its own and gets the English one.
  struct Case {
    Engine::SystemLanguage language;
    const char* lang;
    const char* key;
    const char* shipped;
  };
  const std::vector<Case> cases = {
      {Engine::SystemLanguage::English, "english", "summaryJson_en", "summary_en.json"},
      {Engine::SystemLanguage::Chinese, "chinese", "summaryJson_zh", "summary_zh.json"},
      {Engine::SystemLanguage::ChineseSimplified, "chinese", "summaryJson_zh", "summary_zh.json"},
      {Engine::SystemLanguage::ChineseTraditional, "chinese", "summaryJson_zh", "summary_zh.json"},
      {Engine::SystemLanguage::Japanese, "english", "summaryJson_en", "summary_en.json"},
  };
  // Both files are present in every case, so the accepted appver shows which one was picked.
  Ship("summary_zh.json", Catalogue("zh"));
  Ship("summary_en.json", Catalogue("en"));
  for (const Case& c : cases) {
    ClearLog();
    // The end of each round stores a server answer under the key. Left there, the second Chinese
    // case would accept "from server chinese" before it came to the shipped file.
    PlayerPrefs::DeleteAll();
    Settings().Language = c.language;
    mServer.Answer("/prod/summary", 404, "gone");
    LoadCatalogue();
    EXPECT_EQ(mServer.Requests("/prod/summary").back().query.at("lang"), c.lang);
    EXPECT_TRUE(Logged(LogLevel::Warning, std::string("接下来尝试[") + c.key + "] PlayPrefs数据"));
    EXPECT_EQ(Accepted(), std::string(c.shipped) == "summary_zh.json" ? "zh" : "en");

    // A server answer is kept under the language's key.
    mServer.Answer("/prod/summary", 200, Catalogue(std::string("from server ") + c.lang));
    LoadCatalogue();
    // The stored text is the answer as it was received, not a rewritten form of the parsed
    // catalogue.
    EXPECT_EQ(PlayerPrefs::GetString(c.key), Catalogue(std::string("from server ") + c.lang));
  }
}

TEST_F(SummaryModelTest, AnAcceptedServerAnswerIsStoredAndQueuesItsHotFix) {
  std::vector<std::pair<std::string, std::string>> tasks;
  int runs = 0;
  // These two hooks stand in for the real hot-fix queue: the first records what is queued, the
  // second counts how often the queue is started. Both write to locals of this test.
  SummaryModel::AddHotfixTaskForTests = [&](const std::string& url, const std::string& cmd) { tasks.emplace_back(url, cmd); };
  SummaryModel::RunHotfixTasksForTests = [&] { ++runs; };
  // The raw string needs the delimiter j, because the )" in "Fix()" would end a plain one.
  const std::string answer = Catalogue("hot", R"j(, "hotfixInfo": {"url": "http://h/p/fix.zip", "luaCmd": "Fix()"})j");
  mServer.Answer("/prod/summary", 200, answer);
  LoadCatalogue();
  EXPECT_EQ(Accepted(), "hot");
  EXPECT_TRUE(SummaryModel::isLoadFinish);
  EXPECT_EQ(tasks, (std::vector<std::pair<std::string, std::string>>{{"http://h/p/fix.zip", "Fix()"}}));
  EXPECT_EQ(runs, 1);
  // Saved, so a restart still has it.
  PlayerPrefs::Reload();
  EXPECT_EQ(PlayerPrefs::GetString("summaryJson_en"), answer);

  // Without a hot-fix the task loop is still started.
  mServer.Answer("/prod/summary", 200, Catalogue("plain"));
  LoadCatalogue();
  // Still the one task of the first load, while the count of runs goes from 1 to 2.
  EXPECT_EQ(tasks.size(), 1u);
  EXPECT_EQ(runs, 2);
}

// What leads to code (the hot-fix, the content servers) counts only from https or a
// loopback host; the rest of the catalogue works from anywhere. Sources off this
// machine are judged from their address, never contacted.
TEST_F(SummaryModelTest, CodeFieldsCountOnlyFromASourceTheCodeRuleTakes) {
  // Every case serves this same text, with https addresses inside it. Whether its code fields are
  // kept therefore depends only on where the catalogue itself came from.
  const std::string coded = Catalogue("coded", R"j(, "hotfixInfo": {"url": "https://h/p/fix.zip", "luaCmd": "Fix()"},
    "gameconfig": {"game001": {"version": 3, "ab_urlprefix": "https://cdn/"}})j");
  std::vector<std::string> commands;
  SummaryModel::AddHotfixTaskForTests = [&](const std::string&, const std::string& cmd) { commands.push_back(cmd); };
  // Tells a missing game from a game whose address was dropped. It dereferences the published
  // catalogue and its gameconfig, so it may run only after the null check in the loop.
  auto contentServer = [] {
    const std::shared_ptr<MainApp::AppResInfo>* game = SummaryModel::Instance->gameconfig->Find("game001");
    return game && *game ? (*game)->ab_urlprefix.value_or("(none)") : "(no game)";
  };
  // The arrange step sets up the server and the store for one source; the loop then does the load
  // that is judged.
  struct Case {
    const char* label;
    std::function<void()> arrange;
    bool kept;
  };
  const std::string port = Engine::Format::Int(mServer.port());
  const std::vector<Case> cases = {
      {"from the loopback server", [&] { mServer.Answer("/prod/summary", 200, coded); }, true},
      {"stored from the loopback server", [&] {
         // This first load puts the text and its origin in the store. Its own "Fix()" is cleared
         // away, and the 503 makes the next load take the stored copy.
         mServer.Answer("/prod/summary", 200, coded);
         LoadCatalogue();
         commands.clear();
         mServer.Answer("/prod/summary", 503, "down");
       }, true},
      {"stored from a plain http host", [&] {
         mServer.Answer("/prod/summary", 503, "down");
         PlayerPrefs::SetString("summaryJson_en", coded);
         // The "_origin" key beside a stored text holds the address it came from, and the code
         // rule judges a stored catalogue by it. The store is not emptied between cases, so this
         // one and the next must set or delete the key themselves.
         PlayerPrefs::SetString("summaryJson_en_origin", "http://summary.example/summary?p=android");
       }, false},
      {"stored by hand, its source unknown", [&] {
         mServer.Answer("/prod/summary", 503, "down");
         PlayerPrefs::SetString("summaryJson_en", coded);
         PlayerPrefs::DeleteKey("summaryJson_en_origin");
       }, false},
      // A redirect off the rule is not followed: the stored copy (of unknown source) serves.
      {"redirected to a plain http host", [&] {
         // The redirect names the test server's own port, so following it would show as a request
         // for /elsewhere and as the appver "redirected".
         mServer.RedirectTo("/prod/summary", "http://0.0.0.0:" + port + "/elsewhere");
         mServer.Answer("/elsewhere", 200, Catalogue("redirected"));
         PlayerPrefs::SetString("summaryJson_en", coded);
         PlayerPrefs::DeleteKey("summaryJson_en_origin");
       }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ClearLog();
    commands.clear();
    c.arrange();
    LoadCatalogue();
    ASSERT_NE(SummaryModel::Instance, nullptr);
    EXPECT_EQ(Accepted(), "coded");  // names, versions and the rest work from any source
    EXPECT_EQ((*SummaryModel::Instance->gameconfig->Find("game001"))->version, 3);
    EXPECT_EQ(commands, c.kept ? std::vector<std::string>{"Fix()"} : std::vector<std::string>{});
    // With the code fields dropped, the game entry stays with its version 3 and loses only its
    // address.
    EXPECT_EQ(contentServer(), c.kept ? "https://cdn/" : "(none)");
    EXPECT_EQ(SummaryModel::Instance->hotfixInfo != nullptr, c.kept);
    // One error names all the dropped fields, and it must be absent when they are kept.
    EXPECT_EQ(Logged(LogLevel::Error, "what leads to code is dropped: hotfixInfo, gameconfig.game001.ab_urlprefix"),
              !c.kept);
  }
  EXPECT_EQ(mServer.Requests("/elsewhere").size(), 0u);
}

TEST_F(SummaryModelTest, AFailedRequestFallsBackToTheStoredCatalogue) {
  PlayerPrefs::SetString("summaryJson_en", Catalogue("stored"));
  mServer.Answer("/prod/summary", 404, "gone");
  LoadCatalogue();
  // The address is spelled out in full because both log lines have to carry it; the space in the
  // channel appears as %20.
  const std::string url = mServer.Url("/prod/summary") + "?p=android&a=ArboContainer&lang=english&channel=arbo%20store&v=1.2.3&t=1";
  EXPECT_TRUE(Logged(LogLevel::Error, "HTTP/1.1 404 Not Found url:" + url));
  // The warning puts the request after "->" and the answer after "<-". The body "gone" of the 404
  // is not quoted, so nothing follows "<-".
  EXPECT_TRUE(Logged(LogLevel::Warning, "->" + url + "\n<-\n从网络下载数据失败，接下来尝试[summaryJson_en] PlayPrefs数据"));
  EXPECT_EQ(Accepted(), "stored");
}

TEST_F(SummaryModelTest, AnAnswerThatIsNoCatalogueIsLoggedAndNeverStored) {
  // Three ways to fail with status 200: no JSON at all, a text where forceUpdate needs a number,
  // and an array in place of an object.
  for (const std::string bad : {"<html>busy</html>", R"({"forceUpdate": "soon"})", "[1, 2]"}) {
    ClearLog();
    PlayerPrefs::DeleteAll();
    mServer.Answer("/prod/summary", 200, bad);
    // The shipped file gives the load something to end on, so the refused answer can be told from
    // a load that found nothing.
    Ship("summary_en.json", Catalogue("shipped"));
    LoadCatalogue();
    EXPECT_FALSE(LogOf(LogLevel::Error).empty()) << bad;
    EXPECT_TRUE(Logged(LogLevel::Warning, "\n<-" + bad + "\n从网络下载数据失败")) << bad;
    EXPECT_FALSE(PlayerPrefs::HasKey("summaryJson_en")) << bad;
    EXPECT_EQ(Accepted(), "shipped") << bad;
  }
}

// A catalogue padded with otherinfo to exactly size bytes.
std::string CatalogueOfSize(const std::string& appver, size_t size) {
  // Everything but the padding is in this text, so size minus its length is the number of x bytes
  // to add. The size must not be below that length, since the unsigned difference would wrap.
  const std::string bare = Catalogue(appver, R"(, "otherinfo": "")");
  return Catalogue(appver, R"(, "otherinfo": ")" + std::string(size - bare.size(), 'x') + "\"");
}

TEST_F(SummaryModelTest, ACatalogueOverTheBoundIsRefusedFromEverySourceNeverStoredAndLoggedCut) {
  // Lowered to keep the texts small. At 4097 bytes a catalogue is refused and at exactly 4096 it
  // is accepted, so the bound itself is allowed.
  Engine::Limits::catalogueBytes = 4096;
  const std::string over = CatalogueOfSize("over", 4097);
  mServer.Answer("/prod/summary", 200, over);
  // Stored under the plain key, not the language key, so that the absence of summaryJson_en below
  // proves the server's answer was not saved.
  PlayerPrefs::SetString("summaryJson", over);
  Ship("summary_en.json", over);
  Ship("summary.json", CatalogueOfSize("at the bound", 4096));
  LoadCatalogue();
  EXPECT_EQ(Accepted(), "at the bound");
  EXPECT_FALSE(PlayerPrefs::HasKey("summaryJson_en"));
  // The server's answer stops as it passes the bound; the stored and shipped texts are refused unparsed.
  EXPECT_TRUE(Logged(LogLevel::Error, "The body passes the 4096 bytes allowed url:" + mServer.Url("/prod/summary")));
  // Two, for the stored and the shipped text; the server's answer is reported by the error about
  // the body above.
  EXPECT_EQ(LogCount("a catalogue of 4097 bytes is refused; the bound (limits.catalogueBytes) is 4096 bytes"), 2);
  // A long text is quoted up to kQuoteBytes, followed by its full length.
  const std::string cut = "<-" + over.substr(0, Engine::Log::kQuoteBytes) + " ... (4097 bytes)\n";
  EXPECT_TRUE(Logged(LogLevel::Warning, cut + "从PlayPrefs读取失败，接下来尝试本地StreamingAssets"));
  EXPECT_TRUE(Logged(LogLevel::Warning, cut + "从StreamingAssets读取失败"));
  // No line may carry a whole catalogue: one cut quote together with the address and the wording
  // has to stay below twice the quote length.
  for (const auto& line : mLog) EXPECT_LT(line.message.size(), 2 * Engine::Log::kQuoteBytes) << line.message.substr(0, 80);
}

TEST_F(SummaryModelTest, ControlCharactersOfAnAnswerAreEscapedInTheLog) {
  mServer.Answer("/prod/summary", 200, "<html>\nError: forged\r\t</html>");
  Ship("summary_en.json", Catalogue("shipped"));
  LoadCatalogue();
  // The line feed, carriage return and tab of the body appear as two visible characters each. The
  // real line breaks in the message are its own, so the body cannot begin a log line of its own.
  EXPECT_TRUE(Logged(LogLevel::Warning, "\n<-<html>\\nError: forged\\r\\t</html>\n从网络下载数据失败"));
  EXPECT_FALSE(LogContains("\nError: forged"));
}

TEST_F(SummaryModelTest, NoRequestWithoutNetworkOrWithTheServerSwitchedOff) {
  PlayerPrefs::SetString("summaryJson_en", Catalogue("stored"));
  mServer.Answer("/prod/summary", 200, Catalogue("server"));
  Engine::Network::SetInternetReachability(Engine::NetworkReachability::NotReachable);
  LoadCatalogue();
  // The network is back for the second load, so there only the switched-off server can be what
  // holds the request back.
  Engine::Network::SetInternetReachability(Engine::NetworkReachability::ReachableViaCarrierDataNetwork);
  Settings().IsUsingServer = false;
  LoadCatalogue();
  EXPECT_EQ(mServer.RequestCount(), 0u);
  // One message for each of the two loads: both go straight to the store.
  EXPECT_EQ(LogCount("尝试 [summaryJson_en] PlayPrefs数据"), 2);
  EXPECT_EQ(Accepted(), "stored");
}

TEST_F(SummaryModelTest, TheSourcesAreTriedInOrder) {
  // What the store and the shipped folder hold, and whose appver must win. The server is off
  // throughout, so the load begins with the stored texts.
  struct Case {
    const char* name;
    bool hotFix;
    std::vector<std::pair<std::string, std::string>> stored;  // settings key, text
    std::vector<std::pair<std::string, std::string>> shipped;
    std::string accepted;
  };
  // The order is language key, plain key, language file, summary.json. A case fills the earlier
  // places with nothing or with broken text. In "plain key" the text "bad" does not parse, so
  // "plain" is taken and "file" is never reached.
  const std::vector<Case> cases = {
      {"language key", true, {{"summaryJson_en", Catalogue("key")}, {"summaryJson", Catalogue("plain")}}, {}, "key"},
      {"plain key", true, {{"summaryJson_en", "bad"}, {"summaryJson", Catalogue("plain")}}, {{"summary_en.json", Catalogue("file")}}, "plain"},
      {"language file", true, {}, {{"summary_en.json", Catalogue("file")}, {"summary.json", Catalogue("last")}}, "file"},
      {"last file", true, {{"summaryJson", "{"}}, {{"summary_en.json", "null"}, {"summary.json", Catalogue("last")}}, "last"},
      {"stored texts need hot-fix", false, {{"summaryJson_en", Catalogue("key")}, {"summaryJson", Catalogue("plain")}},
       {{"summary.json", Catalogue("last")}}, "last"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearLog();
    // A failed load keeps the catalogue published before it. The last two cases both expect
    // "last", so without this reset the final one could pass on the leftover of the one before.
    SummaryModel::Instance.reset();
    PlayerPrefs::DeleteAll();
    // Files shipped for an earlier case would otherwise still be found by a later one that expects
    // them to be absent.
    std::filesystem::remove_all(mAppDir / "StreamingAssets");
    Settings().IsUsingServer = false;
    // With this off, both stored texts are passed over even though they are valid, and the shipped
    // files decide.
    Settings().IsNeedHotFix = c.hotFix;
    for (const auto& [key, text] : c.stored) PlayerPrefs::SetString(key, text);
    for (const auto& [file, text] : c.shipped) Ship(file, text);
    LoadCatalogue();
    EXPECT_EQ(Accepted(), c.accepted);
    EXPECT_TRUE(SummaryModel::isLoadFinish);
    EXPECT_FALSE(LogContains("No Summary GameInfo!"));
  }
}

TEST_F(SummaryModelTest, AShippedFileThatCannotBeReadCountsAsEmpty) {
  // With no request and nothing put in the store, the load goes on to the shipped files.
  Settings().IsUsingServer = false;
  const std::filesystem::path unreadable = ArboTest::UnreadableFile(mAppDir / "StreamingAssets/summary_en.json");
  Ship("summary.json", Catalogue("last"));
  LoadCatalogue();
  EXPECT_EQ(Accepted(), "last");
  EXPECT_TRUE(SummaryModel::isLoadFinish);
  // The failure is logged with its path, and the load then moves on to summary.json.
  EXPECT_EQ(LogCount("cannot read the file at " + unreadable.string()), 1);

  // Both unreadable: the load still ends, with nothing accepted.
  SummaryModel::Instance.reset();
  // Both results of the first load are cleared, so the checks below speak for the second load
  // only. The flag means that the load has ended, not that it succeeded.
  SummaryModel::isLoadFinish = false;
  std::filesystem::remove(mAppDir / "StreamingAssets/summary.json");
  ArboTest::UnreadableFile(mAppDir / "StreamingAssets/summary.json");
  LoadCatalogue();
  EXPECT_EQ(SummaryModel::Instance, nullptr);
  EXPECT_TRUE(SummaryModel::isLoadFinish);
  EXPECT_EQ(LogCount("No Summary GameInfo!"), 1);
}

TEST_F(SummaryModelTest, EverySourceFailedLeavesThePublishedCatalogue) {
  Settings().IsNeedHotFix = false;  // the stored catalogue is read but not taken
  PlayerPrefs::SetString("summaryJson_en", Catalogue("stored"));
  mServer.Answer("/prod/summary", 500, "");
  LoadCatalogue();
  EXPECT_TRUE(Logged(LogLevel::Error, "No Summary GameInfo!"));
  EXPECT_TRUE(Logged(LogLevel::Warning, "\n从StreamingAssets读取失败，接下来尝试本地StreamingAssets [summary.json]"));
  EXPECT_EQ(SummaryModel::Instance, nullptr);
  EXPECT_TRUE(SummaryModel::isLoadFinish);

  // A later failing load keeps the catalogue an earlier one published.
  Settings().IsNeedHotFix = true;
  // The stored text that was passed over a moment ago is now taken, which publishes a catalogue
  // for the next step to keep.
  LoadCatalogue();
  EXPECT_EQ(Accepted(), "stored");
  // Empties the last working source, so the next load fails while "stored" is still published.
  PlayerPrefs::DeleteAll();
  LoadCatalogue();
  EXPECT_EQ(Accepted(), "stored");
  // The first and the third load failed; the second found the stored text and adds no message.
  EXPECT_EQ(LogCount("No Summary GameInfo!"), 2);
}

TEST_F(SummaryModelTest, ADebugBuildAsksTheDebugServerUnlessToldOtherwise) {
  // The two paths answer with different appvers, so the accepted one shows which server was asked.
  mServer.Answer("/debug/summary", 200, Catalogue("debug"));
  mServer.Answer("/prod/summary", 200, Catalogue("prod"));
  Engine::Application::SetDebugBuild(true);
  LoadCatalogue();
  EXPECT_EQ(Accepted(), "debug");
  // Still a debug build: this setting alone sends the request to the production address.
  Settings().isUseProductionServerInDebug = true;
  LoadCatalogue();
  EXPECT_EQ(Accepted(), "prod");
  // The flag is static and would otherwise stay set after this test.
  Engine::Application::SetDebugBuild(false);
}

TEST_F(SummaryModelTest, TheCatalogueCarriesEveryField) {
  // Besides plain values this holds the awkward ones: null entries and fields, an unknown key that
  // must not spoil the load, numbers beyond 32 bits, and games listed out of alphabetical order.
  Ship("summary_en.json", R"j({
    "banner": [{"app": "other", "url_prefix": "http://b", "filename": "b.png", "version": 3}, null],
    "gamelist": ["game002", "game001"], "appver": "9", "forceUpdate": -1, "disableInReview": "share,rate",
    "upurl": "u", "img_prefix": "i", "otherinfo": null, "infoVersion": 9007199254740993, "unknownKey": {"x": 1},
    "mainapp": {"minVersion": "1.0", "version": 4294967296, "md5_AssetBundle": "A", "md5_ResourcesManifest_cfg": "R",
                "url_prefix": "mu", "ab_urlprefix": "ma"},
    "gameconfig": {
      "game002": {"version": 2, "showName": "Two", "icon": {"filename": "i2.png", "version": 7},
                  "adPic": [{"type": "video", "filename": "v.mp4", "version": 1, "subtype": "s"}, {"filename": "a.png"}],
                  "url_prefix": "p2", "ab_urlprefix": "ab2", "minMainVersion": "1", "md5_AssetBundle": "m",
                  "md5_ResourcesManifest_cfg": "c"},
      "game001": {"version": 1}},
    "hotfixInfo": {"url": "http://h/fix.zip", "luaCmd": "Go()"},
    "extendResInfo": {"url": "x", "localPath": "/data/x", "version": 3, "md5": "M", "updateType": 2}})j");
  Settings().IsUsingServer = false;
  LoadCatalogue();
  ASSERT_NE(SummaryModel::Instance, nullptr);
  const SummaryModel& m = *SummaryModel::Instance;
  ASSERT_EQ(m.banner->size(), 1u);  // the null entry is dropped
  EXPECT_EQ((*m.banner)[0]->app, "other");
  EXPECT_EQ((*m.banner)[0]->version, 3);
  EXPECT_EQ(*m.gamelist, (std::vector<std::string>{"game002", "game001"}));
  EXPECT_EQ(m.forceUpdate, -1);
  EXPECT_EQ(m.otherinfo, std::nullopt);
  // This number is 2^53 + 1, which a double would round to 9007199254740992, so it must be read as
  // an integer all the way.
  EXPECT_EQ(m.infoVersion, 9007199254740993LL);
  // 2^32, one more than an unsigned 32-bit field can hold.
  EXPECT_EQ(m.mainapp->version, 4294967296LL);
  EXPECT_EQ(m.mainapp->ab_urlprefix, "ma");
  std::vector<std::string> order;
  for (const auto& [name, entry] : *m.gameconfig) order.push_back(name);
  // The games keep the order of the text. A sorted map would put game001 first.
  EXPECT_EQ(order, (std::vector<std::string>{"game002", "game001"}));
  const MainApp::AppResInfo& two = **m.gameconfig->Find("game002");
  EXPECT_EQ(two.icon->filename, "i2.png");
  EXPECT_EQ((*two.adPic)[0]->type, "video");
  EXPECT_EQ((*two.adPic)[1]->type, "image");  // the start value
  EXPECT_EQ((*two.adPic)[1]->subtype, "");
  EXPECT_EQ(two.md5_ResourcesManifest_cfg, "c");
  // A game without an icon gives a null pointer, so code that uses the icon has to check for it.
  EXPECT_EQ((*m.gameconfig->Find("game001"))->icon, nullptr);
  // The shipped file counts as a source for code fields: the hot-fix is kept although its own
  // address is plain http.
  EXPECT_EQ(m.hotfixInfo->luaCmd, "Go()");
  // The number 2 of the text becomes the enum value Update.
  EXPECT_EQ(m.extendResInfo->updateType, AssetBundleBrowser::AssetBundlePacker::ExtendResInfo::UpdateType::Update);
  EXPECT_EQ(m.extendResInfo->localPath, "/data/x");
}

TEST(SummaryModelReview, FeaturesAreSwitchedOffBySubstring) {
  struct Case {
    std::optional<std::string> disabled;
    std::string feature;
    bool off;
  };
  // The feature is searched for inside the list as plain text, with case respected: "ax" switches
  // off "x" but not "X", and "share" does not switch off "shared", which is longer. An empty
  // feature is found in any text that is not empty, yet an empty or absent list switches nothing
  // off.
  const std::vector<Case> cases = {
      {"ax", "x", true}, {"ax", "X", false}, {"", "x", false}, {std::nullopt, "x", false},
      {"share", "", true}, {"", "", false}, {"share,rate", "rate", true}, {"share", "shared", false},
  };
  for (const Case& c : cases) {
    // A fresh local model for each case, so no load, server or fixture is needed.
    SummaryModel m;
    m.disableInReview = c.disabled;
    EXPECT_EQ(m.DisabledThisInReview(c.feature), c.off) << c.disabled.value_or("(none)") << " / " << c.feature;
  }
}

}  // namespace
