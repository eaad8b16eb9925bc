/*
 * Checks the picture cache and the report queue against a local HTTP server and files in a test
 * folder. GetTexture answers null for a picture it doesn't have and starts a download; a picture
 * that passes the width rule goes into a file and into mCachedTextures, and later calls decode
 * that file. The map is kept in PlayerPrefs as lines of url, bar and path, which InitDict reads
 * and SaveDict writes. Most tests use the service with its coroutines stopped, so that its loop
 * doesn't interfere, while the last leaves it running and restarts the engine over the same data.
 */
#include <chrono>
#include <string>
#include <vector>

#include "framework/core/LocalClock.h"
#include "promotion/Report.h"
#include "tests/promotion/PromoteFixture.h"

namespace {

using MoreGame::PromoteManager;
namespace fs = std::filesystem;

class PromoteCacheTest : public ArboTest::PromoteFixture {
 protected:
  // Asks until the picture is stored (the first asks start its download).
  std::shared_ptr<Engine::Texture2D> Fetch(PromoteManager& s, const std::string& url) {
    std::shared_ptr<Engine::Texture2D> texture;
    // The condition keeps the texture it asked for, so the successful ask is also the result. If
    // time runs out, a failure naming the url is recorded and null is returned.
    EXPECT_TRUE(Until([&] { return (texture = s.GetTexture(url)) != nullptr; })) << url;
    return texture;
  }
};

TEST_F(PromoteCacheTest, OnlyPicturesWiderThan64PixelsAreStored) {
  auto& s = QuietService();
  struct Case {
    const char* path;
    int width;
    bool stored;
  };
  // The two widths sit on either side of the limit: 64 is still too narrow and 65 is the first to
  // be stored.
  const std::vector<Case> cases = {{"/i/64.png", 64, false}, {"/i/65.png", 65, true}};
  for (const Case& c : cases) {
    ServePicture(c.path, c.width);
    const std::string url = mServer->Url(c.path);
    EXPECT_FALSE(s.GetTexture(url));
    EXPECT_FALSE(s.GetTexture(url));  // the same frame: one download
    ASSERT_TRUE(Until([&] { return mServer->RequestCount(c.path) == 1; }));
    if (c.stored) {
      ASSERT_TRUE(Until([&] { return s.mCachedTextures.count(url) == 1; }));
    } else {
      // There is no event to wait for when a picture is refused, so five frames of 0.1 seconds
      // give it time to be stored wrongly.
      Pass(0.5f);
    }
    EXPECT_EQ(s.mCachedTextures.count(url), c.stored ? 1u : 0u) << c.path;
    // A narrow picture stays in flight: it is not asked again in this run.
    EXPECT_EQ(s.mDownloading.count(url), c.stored ? 0u : 1u) << c.path;
    std::shared_ptr<Engine::Texture2D> texture = s.GetTexture(url);
    EXPECT_EQ(texture != nullptr, c.stored);
    Pass(0.5f);
    // Three asks have been made by now, and the server must still have seen a single request,
    // whether the picture was stored or not.
    EXPECT_EQ(mServer->RequestCount(c.path), 1);
    if (!texture) continue;
    EXPECT_EQ(texture->width(), 65);
    EXPECT_EQ(s.mCachedTextures[url], PromoteManager::PictureFolder() + "/" + PromoteManager::PictureFileName(url));
    EXPECT_NE(s.GetTexture(url), texture);  // each call answers a new texture
  }
}

TEST_F(PromoteCacheTest, PictureFilesAreNamedByTheWholeUrl) {
  // Both urls end in x.png, so names taken from the last part alone would make one picture
  // overwrite the other.
  const std::string a = PromoteManager::PictureFileName("http://h/a/x.png");
  const std::string b = PromoteManager::PictureFileName("http://h/b/x.png");
  EXPECT_NE(a, b);
  // A name is 32 characters and ".png", whatever the url's length.
  EXPECT_EQ(a.size(), 36u);
  EXPECT_EQ(a.substr(32), ".png");
  // These urls have no usable last part. A name of full length shows that none of them turns into
  // an empty name or a step to another folder.
  for (const char* url : {"", ".", "..", "http://h/"}) EXPECT_EQ(PromoteManager::PictureFileName(url).size(), 36u);
}

TEST_F(PromoteCacheTest, APictureIsFreshFor24Hours) {
  auto& s = QuietService();
  ServePicture("/i/fresh.png", 80);
  const std::string url = mServer->Url("/i/fresh.png");
  ASSERT_TRUE(Fetch(s, url));
  // Taken once, so both shifted clocks count from the same moment: 23 hours lies inside the limit
  // and 25 beyond it.
  const auto now = std::chrono::system_clock::now();
  LocalClock::NowForTests = [now] { return now + std::chrono::hours(23); };
  EXPECT_TRUE(s.GetTexture(url));
  ServePicture("/i/fresh.png", 90);  // what the next download brings
  LocalClock::NowForTests = [now] { return now + std::chrono::hours(25); };
  EXPECT_FALSE(s.GetTexture(url));  // stale: fetched again
  // The request count alone isn't enough, as the server counts a request before the picture is
  // stored. The empty download set shows that the work has ended.
  ASSERT_TRUE(Until([&] { return mServer->RequestCount("/i/fresh.png") == 2 && s.mDownloading.empty(); }));
  LocalClock::NowForTests = nullptr;
  auto texture = s.GetTexture(url);
  ASSERT_TRUE(texture);
  // The width tells the two downloads apart: 80 would be the old file, 90 is the new one.
  EXPECT_EQ(texture->width(), 90);
}

TEST_F(PromoteCacheTest, TheIndexKeepsOnlyFilesInsideThePictureFolder) {
  fs::create_directories(PromoteManager::PictureFolder());
  const std::string kept = PromoteManager::PictureFolder() + "/kept.png";
  WriteFile(kept, "x");
  const std::string outside = (mRoot / "outside.png").string();
  WriteFile(outside, "x");
  // One good line and six that must go: a missing file, a url with a bar in it, a file outside the
  // folder, the folder itself, a line without a bar and an empty url.
  const std::string index = "http://h/kept.png|" + kept + "\n" + "http://h/gone.png|" + PromoteManager::PictureFolder() +
                            "/gone.png\n" + "http://h/a|b.png|" + kept + "\n" + "http://h/out.png|" + outside + "\n" +
                            "http://h/dir.png|" + PromoteManager::PictureFolder() + "\n" + "no bar\n" + "|" + kept +
                            "\n";
  Engine::PlayerPrefs::SetString(PromoteManager::CACHE_KEY, index);
  auto& s = QuietService();
  s.InitDict();
  ASSERT_EQ(s.mCachedTextures.size(), 1u);
  EXPECT_EQ(s.mCachedTextures.begin()->first, "http://h/kept.png");
  // InitDict also writes the pruned index back, so the dropped lines don't return in the next run.
  EXPECT_EQ(Engine::PlayerPrefs::GetString(PromoteManager::CACHE_KEY), "http://h/kept.png|" + kept + "\n");
}

TEST_F(PromoteCacheTest, AStoredPictureThatDoesNotDecodeLosesItsFileAndEntry) {
  fs::create_directories(PromoteManager::PictureFolder());
  const std::string url = mServer->Url("/i/bad.png");
  const std::string file = PromoteManager::PictureFolder() + "/" + PromoteManager::PictureFileName(url);
  WriteFile(file, "not a picture");
  Engine::PlayerPrefs::SetString(PromoteManager::CACHE_KEY, url + "|" + file + "\n");
  auto& s = QuietService();
  s.InitDict();
  // Loading the index checks that the file is there but doesn't decode it, so the bad entry
  // survives until the picture is asked for.
  ASSERT_EQ(s.mCachedTextures.count(url), 1u);
  ServePicture("/i/bad.png", 70);
  EXPECT_FALSE(s.GetTexture(url));
  EXPECT_EQ(s.mCachedTextures.count(url), 0u);
  EXPECT_TRUE(Fetch(s, url));
  // The failed ask and the repeated asks in Fetch lead to one download between them.
  EXPECT_EQ(mServer->RequestCount("/i/bad.png"), 1);
}

TEST_F(PromoteCacheTest, AUrlWithABarOrLineBreakIsNeverIndexed) {
  auto& s = QuietService();
  Engine::Texture2D texture(70, 4);
  auto shared = std::make_shared<Engine::Texture2D>(70, 4);
  // The bar parts url from path and a line break ends an entry, so a url containing either could
  // not be read back from the index.
  for (const std::string url : {"http://h/a|b.png", "http://h/a\nb.png", "http://h/a\rb.png"}) {
    s.OnTextureFetched(shared, url, false);
    EXPECT_EQ(s.mCachedTextures.count(url), 0u);
  }
  s.OnTextureFetched(shared, "http://h/ok.png", false);
  s.SaveDict();
  EXPECT_EQ(Engine::PlayerPrefs::GetString(PromoteManager::CACHE_KEY),
            "http://h/ok.png|" + PromoteManager::PictureFolder() + "/" + PromoteManager::PictureFileName("http://h/ok.png") +
                "\n");
  EXPECT_TRUE(NoTemporaries(PromoteManager::PictureFolder()));
}

// Run 1 has no way to the tracking server: its reports stay queued across the
// restart; its pictures are cached. Run 2 sends them and reads the pictures from the index.
TEST_F(PromoteCacheTest, TwoRunsOverOneDataFolder) {
  ServePicture("/i/low.png", 96);
  ServePicture("/i/high.png", 128);
  const std::string entry = "{\"act\":1,\"data\":{\"appInfo\":[" +
                            Entry(mServer->Url("/i/low.png"), mServer->Url("/i/high.png")) + "]}}";
  UseServers();
  // Has to follow UseServers, which would otherwise point the reports at the local server again.
  MoreGame::PromoteSettings::reportServer = "http://127.0.0.1:1";
  mServer->Script(ArboTest::kEntryPath, {{200, entry}});
  mServer->Script(ArboTest::kInterstitialPath, {{200, R"({"act":0})"}});
  mServer->Script(ArboTest::kReportPath, {{200, R"({"act":1})"}});
  // The loop is left running here, because the test depends on the service fetching the pictures
  // and sending the reports by itself.
  PromoteManager& first = Service();
  PromoteManager::ReportAd("com.p", "show", "", "inner", "inter", "inner", "", "", "", "");
  PromoteManager::ReportAd("com.p", "click", "", "inner", "inter", "inner", "", "", "", "");
  EXPECT_EQ(first.sessionId(), 1);
  ASSERT_TRUE(Until([&] { return first.mCachedTextures.size() == 2; }));
  // Waits until the queue holds both reports and nothing is left to save, as the restart drops
  // whatever exists only in memory.
  ASSERT_TRUE(Until([] { return PromoteManager::mReportLog.Value().size() == 2 && !PromoteManager::mNeedToSave; }));
  EXPECT_TRUE(first.isMoreGameEnabled());
  Restart();

  // The server outlives the restart and keeps its report answer from the first run. This call
  // replaces the unreachable report address.
  UseServers();
  mServer->Script(ArboTest::kEntryPath, {{200, entry}});
  PromoteManager& second = Service();
  EXPECT_EQ(second.sessionId(), 2);
  // No frame has been stepped since the service was created, so the two entries can only come from
  // the stored index.
  EXPECT_EQ(second.mCachedTextures.size(), 2u);
  auto low = second.GetTexture(mServer->Url("/i/low.png"));
  ASSERT_TRUE(low);
  EXPECT_EQ(low->width(), 96);
  ASSERT_TRUE(Until([&] { return mServer->RequestCount(ArboTest::kReportPath) == 2; }));
  const auto bodies = mServer->RequestBodies(ArboTest::kReportPath);
  // The queue keeps its order across the restart: the show was reported first and is sent first.
  EXPECT_EQ(nlohmann::json::parse(bodies[0])["actionType"], "show");
  EXPECT_EQ(nlohmann::json::parse(bodies[1])["actionType"], "click");
  // A separate wait, because the server counts a request before the service has handled the answer
  // and taken the report off the queue.
  ASSERT_TRUE(Until([] { return PromoteManager::mReportLog.Value().empty(); }));
}

}  // namespace
