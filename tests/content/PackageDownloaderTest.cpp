/*
 * Runs package downloads from a test server into the container's installed folder and checks how
 * each one ends. The fixture packs the same content for the container and the server, Launch
 * brings the container manager up, and a test then removes or damages installed packages so that
 * there is something to fetch. Run starts a download and steps frames until it is done, while two
 * callbacks record the states and completions that the tests compare. Launch has to come before a
 * start, which is refused otherwise.
 */
#include "content/downloads/PackageDownloader.h"

#include "content/packages/AssetBundleManager.h"
#include "engine/core/GameObject.h"
#include "engine/native/NativeBridge.h"
#include "engine/native/SimulatedPlugin.h"
#include "tests/content/DownloadFixture.h"
#include "tests/framework/BridgeFixture.h"

namespace ContentTest {
namespace {

using AssetBundleBrowser::AssetBundlePacker::PackageDownloader;
using State = PackageDownloader::emState;

// The flag on b goes with its request name: the server is asked for mainapp/b.7z, while a and c
// are asked for under their own names.
const std::vector<FixturePackage> kMain = {
    {"mainapp/a", 20000, 1}, {"mainapp/b", 30000, 2, true}, {"mainapp/c", 10000, 3}};

class PackageDownloaderTest : public DownloadFixture {
 protected:
  void SetUp() override {
    DownloadFixture::SetUp();
    nlohmann::json table = {{"answers", {{ArboTest::kAndroidClass, {{"android_callaction_retstring", {{"18", "1.0"}}}}}}}};
    Engine::NativeBridge::SetPlugin(Engine::SimulatedPlugin::FromJson(table));
    // The container's content as shipped, and the same on the server.
    Pack("mainapp", 3, kMain, fs::path(Common::INITIAL_PATH()) / "mainapp");
    Pack("mainapp", 3, kMain, mWww / "pack/AssetBundle");
  }
  void TearDown() override {
    // The plugin is set through a static call, so it is cleared here rather than left in place for
    // the next test.
    Engine::NativeBridge::SetPlugin(nullptr);
    DownloadFixture::TearDown();
  }
  fs::path Main() const { return fs::path(Common::PATH()) / "mainapp"; }
  void Launch() {
    AssetBundleManager* m = AssetBundleManager::Instance();
    // A failed ASSERT in a helper returns from the helper alone; the calling test goes on.
    ASSERT_TRUE(Await([m] { return m->WaitForLaunch(); }));
    ASSERT_TRUE(m->IsReady);
  }
  PackageDownloader* NewDownloader() {
    auto* d = Engine::GameObject::Create("packages")->AddComponent<PackageDownloader>();
    // Updates can report the same state several times in a row, so a test collapses the runs
    // before comparing.
    d->OnUpdate.Add([this](PackageDownloader* p) { mStates.push_back(p->CurrentState()); });
    d->OnDone.Add([this](PackageDownloader*) { ++mDone; });
    return d;
  }
  PackageDownloader* Run(std::vector<std::string> urls, std::vector<std::string> packs = {"mainapp"}) {
    PackageDownloader* d = NewDownloader();
    // Bad URLs and folder names still start: they show up as a Failed state after the wait, not as
    // a false return here.
    EXPECT_TRUE(d->StartDownload(urls, packs));
    EXPECT_TRUE(Await([d] { return d->IsDone(); }));
    return d;
  }
  int Requests(const std::string& file) const { return mServer->RequestCount("/pack/AssetBundle/" + file); }

  std::vector<State> mStates;
  int mDone = 0;
};

TEST_F(PackageDownloaderTest, StartsOnlyWhenTheContainerIsReadyAndNothingRuns) {
  PackageDownloader* d = NewDownloader();
  EXPECT_FALSE(d->StartDownload({mServer->Url("/pack")}, {"mainapp"}));
  EXPECT_EQ(d->CurrentState(), State::None);
  Launch();
  fs::remove(Main() / "mainapp/a");
  // The stall keeps the first download busy, so that the second start meets a running one and is
  // refused.
  mServer->Stall("/pack/AssetBundle/mainapp/a", 300);
  ASSERT_TRUE(d->StartDownload({mServer->Url("/pack")}, {"mainapp"}));
  EXPECT_FALSE(d->StartDownload({mServer->Url("/pack")}, {"mainapp"}));
  ASSERT_TRUE(Await([d] { return d->IsDone(); }));
  EXPECT_EQ(d->CurrentState(), State::Completed);
  EXPECT_TRUE(d->StartDownload({mServer->Url("/pack")}, {"mainapp"}));
}

// Missing packages and present ones that are not what the manifest describes
// are fetched into the one folder; the caller's lists stay as they were.
TEST_F(PackageDownloaderTest, FetchesMissingAndChangedPackages) {
  Launch();
  fs::remove(Main() / "mainapp/a");
  std::string c = ReadFile(Main() / "mainapp/c");
  // Flipping the bits of one byte keeps the length, so a size check alone would take the file as
  // unchanged.
  c[50] = static_cast<char>(~c[50]);
  WriteFile(Main() / "mainapp/c", c);
  const std::vector<std::string> urls = {mServer->Url("/pack")}, packs = {"MainApp"};
  PackageDownloader* d = Run(urls, packs);
  EXPECT_EQ(d->CurrentState(), State::Completed);
  EXPECT_FALSE(d->IsFailed());
  std::vector<State> states = mStates;
  states.erase(std::unique(states.begin(), states.end()), states.end());
  EXPECT_EQ(states, (std::vector<State>{State::VerifyURL, State::DownloadAssetBundle, State::Completed}));
  EXPECT_EQ(mDone, 1);
  EXPECT_EQ(Requests("mainapp/a"), 1);
  EXPECT_EQ(Requests("mainapp/c"), 1);
  // b is present and intact, so it is not requested.
  EXPECT_EQ(Requests("mainapp/b.7z"), 0);
  for (const auto& p : kMain) EXPECT_TRUE(SameBytes(Main() / p.name, mWww / "pack/AssetBundle" / p.name)) << p.name;
  EXPECT_EQ(urls, std::vector<std::string>{mServer->Url("/pack")});
  EXPECT_EQ(packs, std::vector<std::string>{"MainApp"});
  EXPECT_FALSE(fs::exists(fs::path(Common::CACHE_PATH()) / "mainapp"));
}

TEST_F(PackageDownloaderTest, EndsAsItsInputsSay) {
  Launch();
  struct Case {
    const char* label;
    std::function<void()> arrange;
    std::vector<std::string> urls;
    std::vector<std::string> packs;
    State state;
    emErrorCode code;
  };
  const std::string url = mServer->Url("/pack/");
  const std::vector<Case> cases = {
      {"all present", [] {}, {url}, {"mainapp"}, State::Completed, emErrorCode::None},
      {"all present, no list", [] {}, {url}, {}, State::Completed, emErrorCode::None},
      {"missing, no list", [&] { fs::remove(Main() / "mainapp/a"); }, {url}, {}, State::Failed,
       emErrorCode::InvalidPackageName},
      {"missing, refused folder", [&] { fs::remove(Main() / "mainapp/a"); }, {url}, {"../mainapp"}, State::Failed,
       emErrorCode::InvalidPackageName},
      {"plain http to another host", [] {}, {"http://cdn.example.com/"}, {"mainapp"}, State::Failed,
       emErrorCode::InvalidURL},
      {"no manifest", [&] { fs::remove(Main() / Common::MAIN_MANIFEST_FILE_NAME); }, {url}, {"mainapp"}, State::Failed,
       emErrorCode::NotFindAssetBundle},
      {"a package fails", [&] { fs::remove(Main() / "mainapp/a"); mServer->Fail("/pack/AssetBundle/mainapp/a", 404); },
       {url}, {"mainapp"}, State::Failed, emErrorCode::DownloadAssetBundleFailed},
  };
  // The cases share one container and one server. Only the last one gets as far as requesting
  // mainapp/a, which is why the count after the loop is 1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    c.arrange();
    mDone = 0;
    PackageDownloader* d = Run(c.urls, c.packs);
    EXPECT_EQ(d->CurrentState(), c.state);
    EXPECT_EQ(d->ErrorCode(), c.code);
    EXPECT_EQ(mDone, 1);
    // Put the container's folder back.
    mServer->Reset("/pack/AssetBundle/mainapp/a");
    Pack("mainapp", 3, kMain, Main());
  }
  // Entries get "/" only when they lack it, then "AssetBundle/".
  EXPECT_EQ(mServer->RequestCount("/pack/AssetBundle/mainapp/a"), 1);
  EXPECT_EQ(mServer->RequestCount("/pack//AssetBundle/mainapp/a"), 0);
}

TEST_F(PackageDownloaderTest, ACancelEndsTheDownload) {
  Launch();
  for (const auto& p : kMain) fs::remove(Main() / p.name);
  // The first two are set up at once; whichever takes the connection holds it.
  for (const char* file : {"mainapp/a", "mainapp/b.7z", "mainapp/c"})
    mServer->Stall(std::string("/pack/AssetBundle/") + file, 3000, 1000);
  PackageDownloader* d = NewDownloader();
  ASSERT_TRUE(d->StartDownload({mServer->Url("/pack")}, {"mainapp"}));
  // Waiting for one request makes the cancel land during a transfer rather than before any work
  // has begun.
  ASSERT_TRUE(Await([&] { return Requests("mainapp/a") + Requests("mainapp/b.7z") == 1; }));
  d->CancelDownload();
  // No frame is stepped after the cancel, so the state change and both callbacks must happen
  // inside CancelDownload itself.
  EXPECT_EQ(d->CurrentState(), State::Cancel);
  EXPECT_TRUE(d->IsDone());
  EXPECT_FALSE(d->IsFailed());
  EXPECT_EQ(mStates.back(), State::Cancel);
  EXPECT_EQ(mDone, 1);
  // Late worker outcomes get time to arrive before the files are checked, so a package written
  // after the cancel would be noticed.
  WorkersDone();
  Step(20);
  // Nothing after the two begun starts.
  EXPECT_EQ(Requests("mainapp/c"), 0);
  for (const auto& p : kMain) EXPECT_FALSE(fs::exists(Main() / p.name)) << p.name;
}

}  // namespace
}  // namespace ContentTest
