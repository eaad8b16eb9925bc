#include "content/downloads/ExtendResManager.h"

#include <thread>

#include "engine/core/Runtime.h"
#include "tests/content/DownloadFixture.h"

namespace ContentTest {
namespace {

using AssetBundleBrowser::AssetBundlePacker::ExtendResInfo;
using AssetBundleBrowser::AssetBundlePacker::ExtendResManager;

class ExtendResManagerTest : public DownloadFixture {
 protected:
  void SetUp() override {
    DownloadFixture::SetUp();
    WriteFile(mWww / "extra/sound.pack", Bytes(30000, 7));
  }
  static void Add(const std::string& id, const std::string& url, const std::string& localPath) {
    auto info = std::make_shared<ExtendResInfo>();
    info->url = url;
    info->localPath = localPath;
    ExtendResManager::Instance()->ExtendResInfoDic[id] = info;
  }
  // Runs DownloadOne on the manager to its end.
  bool Download(const std::string& id, WebRequestDownload::DownloadUpdateCallback notify = nullptr) {
    auto done = std::make_shared<bool>(false);
    ExtendResManager* m = ExtendResManager::Instance();
    m->StartCoroutine([](Engine::Routine r, std::shared_ptr<bool> d) -> Engine::Routine {
      co_await r;
      *d = true;
    }(m->DownloadOne(id, std::move(notify)), done));
    return Await([done] { return *done; });
  }
  static fs::path Root() { return ExtendResManager::ROOT(); }
};

// The record's url names the server folder; the file lands at its local path
// below the fixed root, and the progress comes on the main thread, all of it
// before the routine ends.
TEST_F(ExtendResManagerTest, FetchesAFileToItsPlaceBelowTheRoot) {
  Add("sound", mServer->Url("/extra/"), "audio/sound.pack/sound.pack");
  const std::thread::id main = std::this_thread::get_id();
  std::vector<float> progress;
  bool offMain = false;
  ASSERT_TRUE(Download("sound", [&](WebRequestDownload* d, int64_t, float, float p) {
    offMain = offMain || std::this_thread::get_id() != main || !d;
    progress.push_back(p);
  }));
  EXPECT_TRUE(SameBytes(Root() / "audio/sound.pack/sound.pack", mWww / "extra/sound.pack"));
  EXPECT_EQ(mServer->RequestCount("/extra/sound.pack"), 1);
  EXPECT_FALSE(offMain);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), 1.0f);

  // A full path below the root names the same place.
  fs::remove_all(Root());
  Add("full", mServer->Url("/extra/"), (Root() / "sound.pack").string());
  ASSERT_TRUE(Download("full"));
  EXPECT_TRUE(SameBytes(Root() / "sound.pack", mWww / "extra/sound.pack"));
}

TEST_F(ExtendResManagerTest, RefusesWhatWouldLeaveTheRootOrReadLocalFiles) {
  const struct {
    const char* id;
    std::string url;
    std::string localPath;
    const char* log;
  } cases[] = {
      {"climb", mServer->Url("/extra/"), "../outside/sound.pack", "ContentPath.Join: refused name"},
      {"absolute", mServer->Url("/extra/"), (mRoot / "elsewhere/sound.pack").string(), "ContentPath.Join: refused name"},
      {"local file", (mWww / "extra/").string(), "sound.pack", "not http or https"},
      {"file url", "file://" + (mWww / "extra/").string(), "sound.pack", "not http or https"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Add(c.id, c.url, c.localPath);
    ASSERT_TRUE(Download(c.id));
    EXPECT_TRUE(HasError(c.log));
  }
  EXPECT_EQ(mServer->RequestCount("/extra/sound.pack"), 0);
  EXPECT_TRUE(FilesBelow(mDataDir / "outside").empty());
  EXPECT_FALSE(fs::exists(mRoot / "elsewhere"));
  EXPECT_TRUE(FilesBelow(Root()).empty());
  // An id the table does not hold ends at once.
  ASSERT_TRUE(Download("nothing"));
}

}  // namespace
}  // namespace ContentTest
