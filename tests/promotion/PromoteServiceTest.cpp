/*
 * Drives the promotion service against a scripted HTTP server and checks what its loop fetches,
 * queues and caches. A pass asks for the entry list until that is settled, and for an interstitial
 * while fewer than two are queued; the tests use the request counts as their clock. Queued
 * interstitials become current one at a time, and a video counts as ready only when its file is on
 * disk. Tests of the loop call Service(), while those that set the queue by hand use
 * QuietService(). Polling with Until is needed wherever a reply or a download has to arrive first.
 */
#include <string>
#include <vector>

#include "engine/core/Screen.h"
#include "tests/promotion/PromoteFixture.h"

namespace {

using ArboTest::kEntryPath;
using ArboTest::kInterstitialPath;
using Reply = ArboTest::TestHttpServer::Reply;
using MoreGame::InterstitialDataModel;

class PromoteServiceTest : public ArboTest::PromoteFixture {};

const std::string kOneEntry = R"({"act":1,"msg":"ok","data":{"appInfo":[)" +
                              ArboTest::PromoteFixture::Entry("/missing/low.png", "/missing/high.png") + "]}}";

// One row scripts the entry replies and gives the state expected after three passes. A request
// count of 1 means that the first reply settled the matter, 2 that the second did, and 3 that the
// service was still asking.
struct EntryCase {
  const char* name;
  std::vector<Reply> replies;
  int requests;  // entry requests once three passes have run
  bool finished;
  bool enabled;
};

TEST_F(PromoteServiceTest, EntryActsOverPasses) {
  // A numeric act of 1 or 0 ends the asking, even when no entry came with it; enabled also needs
  // an entry in the list. Another number, a missing act, act as text, a body that is no JSON
  // object or an error status leaves the question open for the next pass.
  const std::vector<EntryCase> cases = {
      {"act 1 with an entry", {{200, kOneEntry}}, 1, true, true},
      {"act 1, empty list", {{200, R"({"act":1,"data":{"appInfo":[]}})"}}, 1, true, false},
      {"act 1 without data", {{200, R"({"act":1})"}}, 1, true, false},
      {"act 1 without appInfo", {{200, R"({"act":1,"data":{}})"}}, 1, true, false},
      {"act 0", {{200, R"({"act":0,"msg":"off"})"}}, 1, true, false},
      {"act 2, then 1", {{200, R"({"act":2})"}, {200, kOneEntry}}, 2, true, true},
      {"no act, then 1", {{200, R"({"msg":"x"})"}, {200, kOneEntry}}, 2, true, true},
      {"act as text", {{200, R"({"act":"1"})"}}, 3, false, false},
      {"empty body", {{200, ""}}, 3, false, false},
      {"not JSON", {{200, "<html>"}}, 3, false, false},
      {"a JSON array", {{200, "[1]"}}, 3, false, false},
      {"server error", {{500, "x"}}, 3, false, false},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    UseServers();
    mServer->Script(kEntryPath, c.replies);
    // Act 0 queues nothing, so each pass asks for an interstitial again; that makes the requests
    // on this path a counter of passes.
    mServer->Script(kInterstitialPath, {{200, R"({"act":0,"msg":"none"})"}});
    // Both counts are taken before the service starts and only the increase is compared, so
    // requests from earlier cases do not matter.
    const int before = mServer->RequestCount(kEntryPath);
    const int passesBefore = mServer->RequestCount(kInterstitialPath);
    Service();
    ASSERT_TRUE(Until([&] { return mServer->RequestCount(kInterstitialPath) >= passesBefore + 3; }));
    EXPECT_EQ(mServer->RequestCount(kEntryPath) - before, c.requests);
    EXPECT_EQ(Service().isMoreGameEntryDataFetchFinished, c.finished);
    EXPECT_EQ(Service().isMoreGameEnabled(), c.enabled);
  }
}

TEST_F(PromoteServiceTest, TheQueueIsToppedUpToTwoBesideTheCurrentOne) {
  UseServers();
  mServer->Script(kEntryPath, {{200, R"({"act":0})"}});
  mServer->Script(kInterstitialPath, {{200, PicInterstitial("http://pic/1.png")}});
  Service();
  // The single scripted reply answers repeated requests, so two passes fill the queue with two
  // equal pictures.
  ASSERT_TRUE(Until([&] { return Service().mInterstitialData.size() == 2; }));
  EXPECT_EQ(mServer->RequestCount(kInterstitialPath), 2);
  Pass(25);  // two more passes with two queued: no request
  EXPECT_EQ(mServer->RequestCount(kInterstitialPath), 2);
  // Taking the current interstitial moves one out of the queue, from 2 to 1. The next pass fills
  // the gap with exactly one more request, the third.
  ASSERT_TRUE(Service().currentInterstitial());
  EXPECT_EQ(Service().mInterstitialData.size(), 1u);
  ASSERT_TRUE(Until([&] { return Service().mInterstitialData.size() == 2; }));
  EXPECT_EQ(mServer->RequestCount(kInterstitialPath), 3);
  EXPECT_TRUE(Service().isInterstitialReady());  // a picture is ready at once
}

// One row gives a reply body, whether it must end up in the queue, and the icon the queued model
// must then carry.
struct InterstitialCase {
  const char* name;
  std::string body;
  bool queued;
  std::string icon;
};

TEST_F(PromoteServiceTest, InterstitialRepliesAndTheirMissingKeys) {
  nlohmann::json noIcon = nlohmann::json::parse(PicInterstitial("http://p"));
  noIcon["data"].erase("icon");
  // Parses a fresh copy on each call, so erasing one key does not carry over into the next case.
  auto without = [](const std::string& key) {
    nlohmann::json j = nlohmann::json::parse(PicInterstitial("http://p"));
    j["data"].erase(key);
    return j.dump();
  };
  nlohmann::json vidNoDesc = {{"act", 1}, {"data", VidData(mServer->Url("/v/none.mp4"))}};
  vidNoDesc["data"]["materials"].erase("desc");
  // An unknown material type is accepted without materials, whereas a picture without them is
  // refused below.
  nlohmann::json other = nlohmann::json::parse(PicInterstitial("http://p"));
  other["data"]["materialType"] = "web";
  other["data"].erase("materials");
  // The icon is optional and becomes an empty string. A missing videoJumpDelay, appLink or
  // materials, or a video's missing desc, discards the whole reply.
  const std::vector<InterstitialCase> cases = {
      {"a picture", PicInterstitial("http://p"), true, "http://icon"},
      {"a video", VidInterstitial(mServer->Url("/v/none.mp4")), true, ""},
      {"no icon", noIcon.dump(), true, ""},
      {"another material kind", other.dump(), true, "http://icon"},
      {"no videoJumpDelay", without("videoJumpDelay"), false, ""},
      {"no appLink", without("appLink"), false, ""},
      {"no materials", without("materials"), false, ""},
      {"a video without desc", vidNoDesc.dump(), false, ""},
      {"act 0", R"({"act":0,"msg":"none left"})", false, ""},
      {"no act", R"({"data":{}})", false, ""},
      {"not JSON", "{", false, ""},
  };
  for (const InterstitialCase& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    UseServers();
    mServer->Script(kEntryPath, {{200, R"({"act":0})"}});
    mServer->Script(kInterstitialPath, {{200, c.body}});
    const int before = mServer->RequestCount(kInterstitialPath);
    Service();
    // The loop asks again only once the first reply was handled.
    ASSERT_TRUE(Until([&] { return mServer->RequestCount(kInterstitialPath) >= before + 2; }));
    // An assertion that ends the test, because front() on an empty queue would be undefined.
    ASSERT_EQ(!Service().mInterstitialData.empty(), c.queued);
    if (c.queued) {
      EXPECT_EQ(Service().mInterstitialData.front()->icon, c.icon);
    }
  }
}

TEST_F(PromoteServiceTest, TheActZeroLineMasksTheDeviceId) {
  UseServers();
  mServer->Script(kEntryPath, {{200, R"({"act":0})"}});
  mServer->Script(kInterstitialPath, {{200, R"({"act":0,"msg":"none left"})"}});
  Service();
  ASSERT_TRUE(Until([&] { return LogContains("-> Get Interstitial Failed"); }));
  // Other error lines may be present, so only the failure line is examined. It must keep the
  // request's udid key with a masked value and still show the server's message.
  for (const std::string& line : LogOf(Engine::LogLevel::Error)) {
    if (line.find("Get Interstitial Failed") == std::string::npos) continue;
    EXPECT_EQ(line.find(ArboTest::kUdid), std::string::npos) << line;
    EXPECT_NE(line.find("\"udid\":\"***\""), std::string::npos) << line;
    EXPECT_NE(line.find("none left"), std::string::npos) << line;
  }
}

// Builds a video interstitial by hand. The URL also serves as the video's id, from which the local
// file path is derived, so different URLs have separate cache files.
std::shared_ptr<InterstitialDataModel> Video(const std::string& url) {
  auto model = std::make_shared<InterstitialDataModel>();
  model->materialType = "vid";
  model->appId = url;
  model->materialsVid = MoreGame::VidMaterialModel{url, "clip", "", ""};
  return model;
}

TEST_F(PromoteServiceTest, TheReadinessWalkWithTwoUncachedVideos) {
  auto& s = QuietService();
  auto a = Video(mServer->Url("/v/a.mp4")), b = Video(mServer->Url("/v/b.mp4"));
  s.mInterstitialData = {a, b};
  ClearLog();
  // Neither file exists. The walk puts a back, then b, and ends when a comes round again: a is
  // current, b is queued, and each has one counted try. Meeting a for the second time adds no try,
  // and only a is left with isRecycled set.
  EXPECT_FALSE(s.isInterstitialReady());
  EXPECT_EQ(s._currentInterstitial, a);
  EXPECT_TRUE(a->isRecycled);
  EXPECT_FALSE(b->isRecycled);
  ASSERT_EQ(s.mInterstitialData.size(), 1u);
  EXPECT_EQ(s.mInterstitialData.front(), b);
  EXPECT_EQ(LogCount("PROMOTE: INTERSTITIAL: recycle not cached data"), 2);
  EXPECT_EQ(LogCount("PROMOTE: INTERSTITIAL: video not cached"), 1);
  EXPECT_EQ(a->triedCount, 1);
  EXPECT_EQ(b->triedCount, 1);
  // The next query recycles the first again and walks on.
  EXPECT_FALSE(s.isInterstitialReady());
  EXPECT_EQ(s._currentInterstitial, a);
  EXPECT_EQ(a->triedCount, 2);
  EXPECT_EQ(b->triedCount, 2);
  // Once the second's file is there, the walk stops at it.
  WriteFile(s.GetVideoFullLocalPath(b->materialsVid->vid), std::string(11, 'v'));
  EXPECT_TRUE(s.isInterstitialReady());
  EXPECT_EQ(s._currentInterstitial, b);
  EXPECT_TRUE(s.isIntertitialVideo());
  auto shown = s.GetInterstitialDisplayModel();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->videoUrl, b->materialsVid->vid);
  EXPECT_EQ(shown->videoId, b->materialsVid->vid);
  EXPECT_EQ(shown->videoName, "clip");
  s.SetCurrentInterstitial(nullptr);
  EXPECT_FALSE(s._currentInterstitial);
}

TEST_F(PromoteServiceTest, WillDropAtTheFifthTry) {
  auto& s = QuietService();
  auto model = Video(mServer->Url("/v/never.mp4"));
  // The first four calls leave willDrop false and the fifth sets it. Calls are counted rather than
  // finished downloads, so the loop need not wait for any of them.
  for (int tries = 1; tries <= 5; ++tries) {
    s.CacheVideo(*model);
    EXPECT_EQ(model->triedCount, tries);
    EXPECT_EQ(model->willDrop, tries == 5) << tries;
  }
  auto next = Video(mServer->Url("/v/next.mp4"));
  s.mInterstitialData = {model, next};
  ClearLog();
  // The model marked for dropping is at the head, so asking for the current one has to skip it and
  // return the next, even though that video is not cached either.
  EXPECT_EQ(s.currentInterstitial(), next);
  EXPECT_TRUE(LogContains("PROMOTE: INTERSTITIAL: video cache failed, tried 3 times"));
}

TEST_F(PromoteServiceTest, VideoBodiesAndTheirFiles) {
  auto& s = Service();
  struct Case {
    const char* path;
    size_t bytes;
    bool kept;
  };
  // A finished download needs more than 10 bytes to be kept: 10 is discarded and 11 stays.
  const std::vector<Case> cases = {{"/v/ten.mp4", 10, false}, {"/v/eleven.mp4", 11, true}};
  for (const Case& c : cases) {
    ServeBytes(c.path, c.bytes);
    auto model = Video(mServer->Url(c.path));
    s.CacheVideo(*model);
    // The file is looked at only after the download has ended; before that, its absence would
    // prove nothing.
    ASSERT_TRUE(Until([&] { return !s.IsVideoDownloading(model->materialsVid->vid); }));
    EXPECT_EQ(mServer->RequestCount(c.path), 1);
    std::error_code ec;
    // The lookup itself leaves a 10-byte file alone, as shown below, so a missing one here was
    // rejected by the download.
    EXPECT_EQ(std::filesystem::exists(s.GetVideoFullLocalPath(model->materialsVid->vid), ec), c.kept) << c.path;
  }
  // An existing 10-byte file stays; a 9-byte one goes on lookup.
  const std::string ten = s.GetVideoFullLocalPath("http://h/ten.webm");
  WriteFile(ten, std::string(10, 'x'));
  // The path is asked for again after the file was written, because that call is what checks the
  // size. It removes files below 10 bytes, so calling it has an effect on the disk.
  EXPECT_TRUE(std::filesystem::exists(s.GetVideoFullLocalPath("http://h/ten.webm")));
  const std::string nine = s.GetVideoFullLocalPath("http://h/nine.webm");
  WriteFile(nine, std::string(9, 'x'));
  EXPECT_FALSE(std::filesystem::exists(s.GetVideoFullLocalPath("http://h/nine.webm")));
  // The hash covers the whole URL; the extension comes after the last dot of the last segment.
  EXPECT_NE(s.GetVideoShortLocalPath("http://h/a/v.mp4"), s.GetVideoShortLocalPath("http://h/b/v.mp4"));
  EXPECT_EQ(s.GetVideoShortLocalPath("http://h/a/v.mp4"), s.GetVideoShortLocalPath("http://h/a/v.mp4"));
  EXPECT_EQ(s.GetVideoShortLocalPath("http://h/a/v.mp4").rfind("more_game/video/", 0), 0u);
  // The dot in the host name must not be taken for the start of an extension; the last segment "v"
  // has none.
  EXPECT_EQ(s.GetVideoShortLocalPath("http://h.x/a/v").find('.'), std::string::npos);
}

TEST_F(PromoteServiceTest, AStalledVideoEndsAndOneDownloadRunsPerUrl) {
  MoreGame::PromoteManager::videoStallMilliseconds = 300;
  auto& s = Service();
  ServeBytes("/v/stall.mp4", 4096);
  mServer->Stall("/v/stall.mp4", 3000, 100);
  auto model = Video(mServer->Url("/v/stall.mp4"));
  s.CacheVideo(*model);
  s.CacheVideo(*model);  // the first still runs: the try counts, no second download
  EXPECT_EQ(model->triedCount, 2);
  // The failure line marks the end of the one download. The second CacheVideo call raised
  // triedCount to 2 but left the request count at 1, and no partial file may remain.
  ASSERT_TRUE(Until([&] { return LogContains("failed to fetch video: "); }));
  EXPECT_EQ(mServer->RequestCount("/v/stall.mp4"), 1);
  std::error_code ec;
  EXPECT_FALSE(std::filesystem::exists(s.GetVideoFullLocalPath(model->materialsVid->vid), ec));
}

TEST_F(PromoteServiceTest, TheRunCounterRisesByOnePerRun) {
  // Reading the id and the flag in one run gives the same number; it rises only with a new run,
  // and the stored value carries it across Restart.
  EXPECT_EQ(Service().sessionId(), 1);
  EXPECT_EQ(Service().sessionFlag(), "1");
  Restart();
  EXPECT_EQ(Service().sessionId(), 2);
  Restart();
  // Set after Restart but before the first Service() call of the run, so the run starts from a
  // stored 0 and arrives at 1.
  Engine::PlayerPrefs::SetInt("session_id", 0);
  EXPECT_EQ(Service().sessionId(), 1);
}

TEST_F(PromoteServiceTest, TheIconFallsBackWhileTheEntryIconIsNotCached) {
  auto& s = Service();
  s.isMoreGameEntryDataFetchFinished = true;
  // A single entry leaves the random choice no alternative, so the expected values are fixed.
  s.mMoreGameEntryDataList = std::vector<MoreGame::MoreGameEntryData>{{"hot", 9, "", mServer->Url("/i/low.png"), "app://x", "X"}};
  // With false, an icon that is not cached yields the fallback, known by its empty URL. With true,
  // the entry itself comes back with a null icon and its URL, so a caller has to cope with the
  // missing texture.
  auto fallback = s.GetRandomIcon(false);
  ASSERT_TRUE(fallback);
  EXPECT_TRUE(fallback->iconUrl.empty());
  auto own = s.GetRandomIcon(true);
  ASSERT_TRUE(own);
  EXPECT_FALSE(own->icon);
  EXPECT_EQ(own->iconUrl, mServer->Url("/i/low.png"));
  EXPECT_EQ(own->textureId, "low.png");
  EXPECT_EQ(own->link, "app://x");
  EXPECT_EQ(own->roundAngle, 9);
  EXPECT_EQ(own->markType, "hot");
}

TEST_F(PromoteServiceTest, PageDataAnswersNothingUntilSet) {
  auto& s = Service();
  EXPECT_TRUE(s.GetBanners().empty());
  EXPECT_TRUE(s.GetTables().empty());
  EXPECT_FALSE(s.GetTexAction());
  auto data = std::make_shared<MoreGame::MoreGameDataModel>();
  // Seven banners are supplied and the first five are returned in their order, so index 2 is still
  // b2.png. The texture id is the last segment of the picture URL.
  for (int i = 0; i < 7; ++i) {
    MoreGame::MoreGameBaseItem banner;
    banner.banPic = "http://h/b" + std::to_string(i) + ".png";
    data->BannerItem.push_back(banner);
  }
  // Only the link and the app id are set here: the id comes back as packageName, and the link also
  // becomes that of the texture action.
  MoreGame::MoreGameBaseItem table;
  table.link = "app://t";
  table.appId = "com.t";
  data->TableItem.push_back(table);
  MoreGame::PromoteManager::mMoreGameData = data;
  EXPECT_EQ(s.GetBanners().size(), 5u);
  EXPECT_EQ(s.GetBanners()[2]->textureId, "b2.png");
  ASSERT_EQ(s.GetTables().size(), 1u);
  EXPECT_EQ(s.GetTables()[0]->buttonText, "Install");
  EXPECT_EQ(s.GetTables()[0]->packageName, "com.t");
  ASSERT_TRUE(s.GetTexAction());
  EXPECT_EQ(s.GetTexAction()->link, "app://t");
}

}  // namespace
