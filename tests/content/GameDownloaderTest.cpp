#include "content/downloads/GameDownloader.h"

#include <random>
#include <set>

#include "content/downloads/DownloadCache.h"
#include "content/catalogue/LocalGameStateInfo.h"
#include "content/paths/SimpleJsonReader.h"
#include "content/catalogue/SummaryModel.h"
#include "engine/core/GameObject.h"
#include "tests/content/DownloadFixture.h"

namespace ContentTest {
namespace {

using State = GameDownloader::emState;

// What a downloader reported.
struct Watch {
  std::vector<std::pair<State, float>> updates;  // state and CurrentProgress at each OnUpdate
  int done = 0;
  std::vector<std::pair<emErrorCode, std::string>> errors;

  void Attach(GameDownloader* d) {
    d->OnUpdate = [this](GameDownloader* g) { updates.emplace_back(g->CurrentState, g->CurrentProgress()); };
    d->OnDone = [this](GameDownloader*) { ++done; };
    d->OnError = [this](GameDownloader*, emErrorCode code, const std::string& message) { errors.emplace_back(code, message); };
  }
  std::vector<State> States() const {
    std::vector<State> states;
    for (auto& [state, progress] : updates)
      if (states.empty() || states.back() != state) states.push_back(state);
    return states;
  }
  std::vector<float> ProgressIn(State state) const {
    std::vector<float> values;
    for (auto& [s, progress] : updates)
      if (s == state) values.push_back(progress);
    return values;
  }
};

const std::vector<State> kDownloadStates = {State::VerifyURL,     State::DownloadManifeset, State::DownloadAssetBundle,
                                            State::CopyCacheFile, State::Dispose,           State::Completed};

class GameDownloaderTest : public DownloadFixture {
 protected:
  fs::path Game() const { return fs::path(Common::PATH()) / "game001"; }
  fs::path CacheFolder() const { return fs::path(Common::CACHE_PATH()) / "game001"; }

  GameDownloader* NewDownloader(Watch* watch = nullptr) {
    auto* d = Engine::GameObject::Create("Game001")->AddComponent<GameDownloader>();
    if (watch) watch->Attach(d);
    return d;
  }
  // A download run of Game001 from the test server, to its end.
  GameDownloader* Download(Watch* watch = nullptr, std::vector<std::string> urls = {}) {
    GameDownloader* d = NewDownloader(watch);
    if (urls.empty()) urls = {mServer->Url("/")};
    EXPECT_TRUE(d->StartDownload(urls, "Game001"));
    EXPECT_TRUE(Await([d] { return d->IsDone; }));
    return d;
  }
  int Requests(const std::string& file) const { return mServer->RequestCount(ServedUrlPath("Game001", file)); }
  // The catalogue names this version of the game; the URL rule follows it.
  void Catalogue(int64_t version) {
    mVersion = version;
    MainApp::SummaryModel::Instance = SimpleJsonReader::ReadFromString<MainApp::SummaryModel>(
        R"({"gameconfig": {"Game001": {"version": )" + Engine::Format::Int(version) + "}}}");
  }
  // As the container's script does after a run that completed: the game at the
  // catalogue's version, Latest, saved.
  static void MarkInstalled(int64_t version) {
    std::shared_ptr<MainApp::LocalGameStateInfo> state = MainApp::LocalGameStateInfo::Instance();
    std::shared_ptr<MainApp::GameStateInfo> entry = state->GetGameStateInfo("Game001");
    if (!entry) {
      entry = std::make_shared<MainApp::GameStateInfo>();
      entry->gameName = "Game001";
      if (!state->mLocalGameStateInfo) state->mLocalGameStateInfo.emplace();
      state->mLocalGameStateInfo->Set("Game001", entry);
    }
    entry->version = version;
    entry->SetGameState(MainApp::GameState::Latest);
    ASSERT_TRUE(state->Save());
  }
  // The version the saved state says is installed, as a new run reads it; 0: none.
  static int64_t ClaimedVersion() {
    MainApp::LocalGameStateInfo::Release();
    std::shared_ptr<MainApp::GameStateInfo> entry = MainApp::LocalGameStateInfo::Instance()->GetGameStateInfo("Game001");
    return entry && entry->GetGameState() == MainApp::GameState::Latest ? entry->version : 0;
  }
  testing::AssertionResult InstalledIs(uint32_t version, const std::vector<FixturePackage>& packages) const {
    for (const std::string& file : {Common::RESOURCES_MANIFEST_FILE_NAME, Common::MAIN_MANIFEST_FILE_NAME})
      if (!SameBytes(Game() / file, Served("Game001", version) / file))
        return testing::AssertionFailure() << file << " is not the one of version " << version;
    for (const FixturePackage& p : packages)
      if (!SameBytes(Game() / p.name, Served("Game001", version) / p.name))
        return testing::AssertionFailure() << p.name << " is not the one of version " << version;
    return testing::AssertionSuccess();
  }
};

// A game never installed: every package arrives (but one of the container's),
// the manifests follow, the cache folder goes; progress runs as documented.
TEST_F(GameDownloaderTest, InstallsAGameThatWasNeverInstalled) {
  const std::vector<FixturePackage> game = {
      {"game001/a", 30000, 1}, {"game001/b", 40000, 2, true}, {"game001/c", 500, 3}, {"game001/mainapp_shared", 700, 4}};
  Publish("Game001", 2, game);
  Watch watch;
  GameDownloader* d = Download(&watch);

  EXPECT_EQ(d->CurrentState, State::Completed);
  EXPECT_EQ(d->ErrorCode, emErrorCode::None);
  EXPECT_TRUE(d->IsDownload);
  EXPECT_EQ(d->CurrentProgress(), 1.0f);
  EXPECT_EQ(d->CurrentURL(), mServer->Url(ServedUrlPath("Game001", "")));
  EXPECT_EQ(watch.done, 1);
  EXPECT_TRUE(watch.errors.empty());
  EXPECT_EQ(watch.States(), kDownloadStates);
  EXPECT_TRUE(InstalledIs(2, {game[0], game[1], game[2]}));
  // A sub-game never downloads the container's packages.
  EXPECT_FALSE(fs::exists(Game() / "game001/mainapp_shared"));
  EXPECT_EQ(Requests("game001/mainapp_shared"), 0);
  EXPECT_FALSE(fs::exists(CacheFolder()));
  EXPECT_NE(AssetBundleSubGameManager::mInstance.Get(), nullptr);
  // The copy step reads 0.8 then 0.85, the clean-up 0.9 then 0.95.
  auto copy = watch.ProgressIn(State::CopyCacheFile), dispose = watch.ProgressIn(State::Dispose);
  ASSERT_GE(copy.size(), 2u);
  EXPECT_EQ(std::vector<float>(copy.end() - 2, copy.end()), (std::vector<float>{0.8f, 0.85f}));
  ASSERT_GE(dispose.size(), 2u);
  EXPECT_EQ(std::vector<float>(dispose.end() - 2, dispose.end()), (std::vector<float>{0.9f, 0.95f}));
  for (float p : watch.ProgressIn(State::DownloadAssetBundle)) EXPECT_LE(p, 0.8f);
  EXPECT_TRUE(LogContains("--> download_files count: 3"));
}

// Unchanged packages stay; changed, new and locally missing or damaged ones
// are fetched; packages the new version dropped go once everything arrived.
TEST_F(GameDownloaderTest, AnUpdateFetchesWhatChangedOrIsMissingAndDropsWhatWent) {
  Install("Game001", 1,
          {{"game001/same", 3000, 1}, {"game001/changed", 3000, 2}, {"game001/missing", 3000, 3},
           {"game001/damaged", 3000, 4}, {"game001/old", 3000, 5}});
  const std::vector<FixturePackage> v2 = {{"game001/same", 3000, 1},    {"game001/changed", 3000, 20, true},
                                       {"game001/missing", 3000, 3}, {"game001/damaged", 3000, 4},
                                       {"game001/new", 3000, 6}};
  Publish("Game001", 2, v2);
  fs::remove(Game() / "game001/missing");
  WriteFile(Game() / "game001/damaged", "cut short");

  Watch watch;
  GameDownloader* d = Download(&watch);
  EXPECT_EQ(d->CurrentState, State::Completed);
  EXPECT_EQ(Requests("game001/same"), 0);
  EXPECT_EQ(Requests("game001/changed.7z"), 1);
  EXPECT_EQ(Requests("game001/missing"), 1);
  EXPECT_EQ(Requests("game001/damaged"), 1);
  EXPECT_EQ(Requests("game001/new"), 1);
  EXPECT_FALSE(fs::exists(Game() / "game001/old"));
  EXPECT_TRUE(InstalledIs(2, v2));
}

// A package the new package manifest leaves out while the new content manifest
// still lists it is the new version's as much as any: deleting it would leave that
// version's assets without their package. It is fetched and stays.
TEST_F(GameDownloaderTest, APackageOnlyTheNewContentManifestStillListsStays) {
  const std::vector<FixturePackage> v1 = {{"game001/a", 3000, 1}, {"game001/x", 3000, 2}};
  Install("Game001", 1, v1);
  Publish("Game001", 2, {{"game001/a", 3000, 10}});
  // Version 2's content manifest lists x too, as version 1 packed it.
  const fs::path served = Served("Game001", 2);
  nlohmann::json manifest = nlohmann::json::parse(ReadFile(served / Common::RESOURCES_MANIFEST_FILE_NAME));
  const nlohmann::json old = nlohmann::json::parse(ReadFile(Game() / Common::RESOURCES_MANIFEST_FILE_NAME));
  manifest["AssetBundles"]["game001/x"] = old["AssetBundles"]["game001/x"];
  WriteFile(served / Common::RESOURCES_MANIFEST_FILE_NAME, manifest.dump());
  WriteFile(served / "game001/x", ReadFile(Game() / "game001/x"));
  GameDownloader* d = Download();
  EXPECT_EQ(d->CurrentState, State::Completed);
  EXPECT_TRUE(SameBytes(Game() / "game001/x", served / "game001/x"));
  EXPECT_TRUE(PresentOnesMatch(Game(), *ManifestAt(Game())));
}

// A failed update leaves the installed version whole (manifests and packages:
// what arrived waits in the cache folder), remembers what arrived, and the next
// run fetches only the rest; a remembered package that no longer matches is
// fetched again.
TEST_F(GameDownloaderTest, AFailedUpdateIsResumedByTheNextRun) {
  const std::vector<FixturePackage> v1 = {{"game001/a", 3000, 1}, {"game001/b", 3000, 2}, {"game001/old", 3000, 3}};
  Install("Game001", 1, v1);
  Pack("Game001", 1, v1, Served("Game001", 1));
  const std::vector<FixturePackage> v2 = {
      {"game001/a", 3000, 10}, {"game001/b", 3000, 20}, {"game001/new", 3000, 30}, {"game001/new2", 9000, 40, true}};
  Publish("Game001", 2, v2);
  mServer->Fail(ServedUrlPath("Game001", "game001/b"), 500);

  Watch watch;
  GameDownloader* d = Download(&watch);
  EXPECT_EQ(d->CurrentState, State::Failed);
  EXPECT_EQ(d->ErrorCode, emErrorCode::DownloadAssetBundleFailed);
  EXPECT_EQ(d->CurrentProgress(), 0.0f);
  ASSERT_EQ(watch.errors.size(), 1u);
  EXPECT_EQ(watch.errors[0].second, mServer->Url(ServedUrlPath("Game001", "")) + " failed!");
  EXPECT_TRUE(InstalledIs(1, v1));  // the manifests too
  const fs::path ready = CacheFolder() / GameDownloader::READY_FOLDER_NAME;
  EXPECT_TRUE(SameBytes(ready / "game001/a", Served("Game001", 2) / "game001/a"));
  EXPECT_FALSE(fs::exists(Game() / "game001/new"));
  EXPECT_TRUE(HasError("Cache content as Download Errors Happened:DownloadAssetBundleFailed"));
  DownloadCache cache;
  ASSERT_TRUE(cache.Load((CacheFolder() / "DownloadCache.cfg").string()));
  EXPECT_TRUE(cache.IsExist("game001/a"));
  EXPECT_TRUE(cache.IsExist("game001/new"));
  EXPECT_TRUE(cache.IsExist("game001/new2"));
  EXPECT_FALSE(cache.IsExist("game001/b"));

  // The next run: "new" was changed on the device since.
  mServer->Reset(ServedUrlPath("Game001", "game001/b"));
  std::string bytes = ReadFile(ready / "game001/new");
  bytes[100] = static_cast<char>(~bytes[100]);
  WriteFile(ready / "game001/new", bytes);
  GameDownloader* again = Download();
  EXPECT_EQ(again->CurrentState, State::Completed);
  EXPECT_EQ(Requests("game001/a"), 1);
  EXPECT_EQ(Requests("game001/new2.7z"), 1);
  EXPECT_EQ(Requests("game001/new"), 2);
  EXPECT_TRUE(InstalledIs(2, v2));
  EXPECT_FALSE(fs::exists(Game() / "game001/old"));
  EXPECT_FALSE(fs::exists(CacheFolder()));
}

// A run stopped while it moved the arrived packages in: the next one counts what is
// already in place, and never puts a left-over copy that no longer matches over it.
TEST_F(GameDownloaderTest, AnUpdateStoppedWhileMovingInGoesOnFromWhatIsInPlace) {
  const std::vector<FixturePackage> v1 = {{"game001/a", 3000, 1}, {"game001/b", 3000, 2}};
  Install("Game001", 1, v1);
  const std::vector<FixturePackage> v2 = {{"game001/a", 3000, 10}, {"game001/b", 3000, 20}};
  Publish("Game001", 2, v2);
  mServer->Fail(ServedUrlPath("Game001", "game001/b"), 500);
  EXPECT_EQ(Download()->CurrentState, State::Failed);
  const fs::path ready = CacheFolder() / GameDownloader::READY_FOLDER_NAME;
  ASSERT_TRUE(fs::exists(ready / "game001/a"));
  fs::rename(ready / "game001/a", Game() / "game001/a");
  WriteFile(ready / "game001/a", "a copy damaged since");

  mServer->Reset(ServedUrlPath("Game001", "game001/b"));
  GameDownloader* d = Download();
  EXPECT_EQ(d->CurrentState, State::Completed);
  EXPECT_EQ(Requests("game001/a"), 1);
  EXPECT_TRUE(InstalledIs(2, v2));
}

// Each failure ends the run Failed, passing through the states to Dispose.
TEST_F(GameDownloaderTest, FailuresEndTheRun) {
  Publish("Game001", 2, {{"game001/a", 1000, 1}});
  struct Case {
    const char* label;
    std::function<void()> arrange;
    std::vector<std::string> urls;
    emErrorCode code;
    const char* message;  // nullptr: no OnError
  };
  const std::string manifestPath = ServedUrlPath("Game001", Common::RESOURCES_MANIFEST_FILE_NAME);
  const std::string packagePath = ServedUrlPath("Game001", "game001/a");
  // A redirect off the content rule: to a copy of the file on this machine, under a name
  // the rule does not take.
  auto offTheRule = [this](const std::string& path) {
    fs::create_directories((mWww / ("moved" + path)).parent_path());
    fs::copy_file(mWww / path.substr(1), mWww / ("moved" + path), fs::copy_options::overwrite_existing);
    mServer->Redirect(path, "http://0.0.0.0:" + Engine::Format::Int(mServer->port()) + "/moved" + path);
  };
  const std::vector<Case> cases = {
      {"no URL rule", [] { Common::GetAssetBundleDownloadURLBySubGameFunc = nullptr; }, {}, emErrorCode::PreprocessError,
       nullptr},
      {"plain http to another host", [] {}, {"http://cdn.example.com/"}, emErrorCode::InvalidURL, "Empty URL"},
      {"no URL at all", [] {}, {""}, emErrorCode::InvalidURL, "Empty URL"},
      {"manifest missing", [&] { mServer->Fail(manifestPath, 404); }, {}, emErrorCode::DownloadMainConfigFileFailed,
       "ResourcesManifest.cfg download failed!"},
      {"manifest redirected off the rule", [&] { offTheRule(manifestPath); }, {},
       emErrorCode::DownloadMainConfigFileFailed, "ResourcesManifest.cfg download failed!"},
      {"package redirected off the rule", [&] { offTheRule(packagePath); }, {}, emErrorCode::DownloadAssetBundleFailed,
       " failed!"},
      {"content manifest unreadable",
       [&] { WriteFile(Served("Game001", 2) / Common::RESOURCES_MANIFEST_FILE_NAME, "not json"); }, {},
       emErrorCode::LoadNewResourcesManiFestFailed, "Can't load new verion ResourcesManifest!"},
      {"package manifest unreadable",
       [&] { WriteFile(Served("Game001", 2) / Common::MAIN_MANIFEST_FILE_NAME, "not a package"); }, {},
       emErrorCode::LoadNewMainManifestFailed, "Can't find new version MainManifest!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Publish("Game001", 2, {{"game001/a", 1000, 1}});
    mServer->Reset(manifestPath);
    mServer->Reset(packagePath);
    c.arrange();
    Watch watch;
    GameDownloader* d = Download(&watch, c.urls);
    EXPECT_EQ(d->CurrentState, State::Failed);
    EXPECT_EQ(d->ErrorCode, c.code);
    EXPECT_EQ(watch.done, 1);
    EXPECT_EQ(watch.States(), (std::vector<State>{State::VerifyURL, State::DownloadManifeset, State::DownloadAssetBundle,
                                                  State::CopyCacheFile, State::Dispose, State::Failed}));
    ASSERT_EQ(watch.errors.size(), c.message ? 1u : 0u);
    if (c.message) {
      EXPECT_NE(watch.errors[0].second.find(c.message), std::string::npos) << watch.errors[0].second;
    }
    EXPECT_FALSE(fs::exists(Game() / "game001/a"));
    Engine::Destroy(d->gameObject());
    InstallUrlRule();
  }
}

// Game names become folders: anything but one plain folder name is refused and
// nothing is fetched or written. The run still passes its states in order and
// reports the name at the package step, after what the URL step found.
TEST_F(GameDownloaderTest, RefusedGameNamesFetchNothing) {
  Publish("Game001", 2, {{"game001/a", 1000, 1}});
  const struct {
    const char* name;
    emErrorCode code;
  } cases[] = {{"", emErrorCode::InvalidPackageName},       {".", emErrorCode::InvalidPackageName},
               {"..", emErrorCode::InvalidPackageName},     {"a/b", emErrorCode::InvalidPackageName},
               {"a\\b", emErrorCode::InvalidURL},  // the verifier refuses a URL with a backslash first
               {"../Game001", emErrorCode::InvalidPackageName}, {"/Game001", emErrorCode::InvalidPackageName}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Watch watch;
    GameDownloader* d = NewDownloader(&watch);
    ASSERT_TRUE(d->StartDownload({mServer->Url("/")}, c.name));
    ASSERT_TRUE(Await([d] { return d->IsDone; }));
    EXPECT_EQ(d->ErrorCode, c.code);
    EXPECT_EQ(d->CurrentState, State::Failed);
    EXPECT_TRUE(d->DOWNLOADCACHE_FILE_PATH.empty());
    EXPECT_EQ(watch.States(), (std::vector<State>{State::VerifyURL, State::DownloadManifeset, State::DownloadAssetBundle,
                                                  State::CopyCacheFile, State::Dispose, State::Failed}));
    ASSERT_EQ(watch.errors.size(), 1u);
    if (c.code == emErrorCode::InvalidPackageName) {
      EXPECT_EQ(watch.errors[0].second, "");
    }
  }
  EXPECT_EQ(Requests(Common::RESOURCES_MANIFEST_FILE_NAME), 0);
  EXPECT_TRUE(FilesBelow(Common::PATH()).empty());
}

TEST_F(GameDownloaderTest, WithNothingToFetchTheManifestsStillMoveIntoPlace) {
  const std::vector<FixturePackage> game = {{"game001/a", 1000, 1}, {"game001/b", 1000, 2, true}};
  Install("Game001", 1, game);
  Publish("Game001", 2, game);
  Watch watch;
  GameDownloader* d = Download(&watch);
  EXPECT_EQ(d->CurrentState, State::Completed);
  EXPECT_TRUE(LogContains("local files are right, no need to download again"));
  EXPECT_EQ(Requests("game001/a") + Requests("game001/b.7z"), 0);
  EXPECT_TRUE(InstalledIs(2, game));
  // Values 0 of 0 in the package step: the copy step begins at 0.8.
  EXPECT_EQ(watch.ProgressIn(State::CopyCacheFile).front(), 0.8f);
}

TEST_F(GameDownloaderTest, ABusyDownloaderRefusesAStartAndACancelEndsItsRun) {
  Publish("Game001", 2, {{"game001/a", 6000, 1}, {"game001/b", 6000, 2}, {"game001/c", 6000, 3}});
  // The first two are set up at once; whichever takes the connection holds it.
  for (const char* file : {"game001/a", "game001/b", "game001/c"})
    mServer->Stall(ServedUrlPath("Game001", file), 3000, 1000);
  Watch watch;
  GameDownloader* d = NewDownloader(&watch);
  ASSERT_TRUE(d->StartDownload({mServer->Url("/")}, "Game001"));
  EXPECT_FALSE(d->StartDownload({mServer->Url("/")}, "Game001"));
  ASSERT_TRUE(Await([&] { return Requests("game001/a") + Requests("game001/b") == 1; }));
  EXPECT_EQ(d->CurrentState, State::DownloadAssetBundle);
  d->CancelDownload();
  EXPECT_EQ(d->CurrentState, State::Cancel);
  EXPECT_TRUE(d->IsDone);
  EXPECT_EQ(d->ErrorCode, emErrorCode::None);
  EXPECT_EQ(watch.done, 1);
  EXPECT_TRUE(watch.errors.empty());
  EXPECT_EQ(watch.updates.back().first, State::Cancel);
  WorkersDone();
  Step(20);
  // Nothing after the two begun starts.
  EXPECT_EQ(Requests("game001/c"), 0);
  EXPECT_TRUE(FilesBelow(Game()).empty());
  // Cancel and abort report at every call, also on an idle downloader.
  d->AbortDownload();
  EXPECT_EQ(d->CurrentState, State::Abort);
  EXPECT_EQ(watch.done, 2);
  // A new run is accepted once the last one ended.
  for (const char* file : {"game001/a", "game001/b", "game001/c"}) mServer->Reset(ServedUrlPath("Game001", file));
  ASSERT_TRUE(d->StartDownload({mServer->Url("/")}, "Game001"));
  ASSERT_TRUE(Await([d] { return d->IsDone; }));
  EXPECT_EQ(d->CurrentState, State::Completed);
}

TEST_F(GameDownloaderTest, ASizeCheckCountsWhatAnUpdateWouldFetch) {
  Install("Game001", 1, {{"game001/a", 1000, 1}, {"game001/b", 1000, 2}});
  const std::vector<FixturePackage> v2 = {{"game001/a", 1000, 1}, {"game001/b", 5000, 20, true}, {"game001/c", 3000, 3}};
  Publish("Game001", 2, v2);
  auto served = ManifestAt(Served("Game001", 2));
  Watch watch;
  GameDownloader* d = NewDownloader(&watch);
  ASSERT_TRUE(d->StartCheckDownloadSize({mServer->Url("/")}, "Game001"));
  ASSERT_TRUE(Await([d] { return d->IsDone; }));
  EXPECT_EQ(d->CurrentState, State::Completed);
  EXPECT_FALSE(d->IsDownload);
  EXPECT_EQ(d->TotalSize, served->Find("game001/b")->CompressSize + served->Find("game001/c")->Size);
  EXPECT_EQ(watch.States(), (std::vector<State>{State::VerifyURL, State::DownloadManifeset, State::Dispose,
                                                State::Completed}));
  EXPECT_EQ(Requests("game001/b.7z") + Requests("game001/c"), 0);
  EXPECT_TRUE(LogContains("GetTotalDownloadSize:" + Engine::Format::Int(d->TotalSize)));
  EXPECT_FALSE(SameBytes(Game() / Common::RESOURCES_MANIFEST_FILE_NAME,
                         Served("Game001", 2) / Common::RESOURCES_MANIFEST_FILE_NAME));
}

// A manifest that cannot be put in place fails the run; the installed pair is left as it was.
TEST_F(GameDownloaderTest, AManifestThatCannotBeCopiedIsAnError) {
  Publish("Game001", 2, {{"game001/a", 1000, 1}});
  fs::create_directories(Game() / Common::RESOURCES_MANIFEST_FILE_NAME / "in-the-way");
  Watch watch;
  GameDownloader* d = Download(&watch);
  EXPECT_EQ(d->CurrentState, State::Failed);
  EXPECT_EQ(d->ErrorCode, emErrorCode::DownloadMainConfigFileFailed);
  ASSERT_EQ(watch.errors.size(), 1u);
  EXPECT_FALSE(fs::exists(Game() / Common::MAIN_MANIFEST_FILE_NAME));
  EXPECT_FALSE(fs::exists(Game() / (Common::MAIN_MANIFEST_FILE_NAME + ".incoming")));
  // What arrived is remembered for the next run.
  DownloadCache cache;
  ASSERT_TRUE(cache.Load((CacheFolder() / "DownloadCache.cfg").string()));
  EXPECT_TRUE(cache.IsExist("game001/a"));
}

// Transfers cut at random points of every package, fifty runs in a row, each
// with a new downloader (some stopped half-way): no run leaves a package that
// does not match the manifest under its final name, and the update completes.
// Each completed install is wiped, so that every run has work.
TEST_F(GameDownloaderTest, SurvivesConnectionsCutAtRandomPoints) {
  const std::vector<FixturePackage> game = {{"game001/a", 70000, 1},  {"game001/b", 90000, 2, true},
                                         {"game001/c", 40000, 3},  {"game001/d", 120000, 4, true},
                                         {"game001/e", 20000, 5},  {"game001/f", 60000, 6},
                                         {"game001/g", 30000, 7, true}, {"game001/h", 50000, 8}};
  Publish("Game001", 2, game);
  auto served = ManifestAt(Served("Game001", 2));
  std::mt19937 random(2024);
  int completed = 0;
  for (int run = 0; run < 50; ++run) {
    SCOPED_TRACE(run);
    for (const FixturePackage& p : game) {
      const std::string file = p.compress ? p.name + ".7z" : p.name;
      const size_t size = static_cast<size_t>(fs::file_size(Served("Game001", 2) / file));
      // Now and then past the end: that transfer is not cut.
      mServer->CutAfter(ServedUrlPath("Game001", file), std::uniform_int_distribution<size_t>(0, size + size / 8)(random));
    }
    GameDownloader* d = NewDownloader();
    ASSERT_TRUE(d->StartDownload({mServer->Url("/")}, "Game001"));
    const bool stopped = run % 5 == 4;
    if (stopped) {
      Step(std::uniform_int_distribution<int>(1, 12)(random));
      if (run % 10 == 4)
        d->AbortDownload();
      else
        Engine::Destroy(d->gameObject());
      Step(1);
    } else {
      ASSERT_TRUE(Await([d] { return d->IsDone; }));
    }
    WorkersDone();
    EXPECT_TRUE(PresentOnesMatch(Game(), *served));
    if (!stopped && d->CurrentState == State::Completed) {
      ++completed;
      EXPECT_TRUE(InstalledIs(2, game));
      fs::remove_all(Game());
    }
    if (Engine::GameObject* go = Engine::GameObject::Find("Game001")) Engine::Destroy(go);
    Step(1);
  }
  EXPECT_GE(completed, 1);
  for (const FixturePackage& p : game) mServer->Reset(ServedUrlPath("Game001", p.compress ? p.name + ".7z" : p.name));
  GameDownloader* d = Download();
  EXPECT_EQ(d->CurrentState, State::Completed);
  EXPECT_TRUE(InstalledIs(2, game));
  EXPECT_FALSE(fs::exists(CacheFolder()));
}

// A manifest that does not hold the version the catalogue names, or does not parse,
// fails the update and is never installed: the installed pair stays.
TEST_F(GameDownloaderTest, ManifestsOfAnotherVersionOrUnreadableAreNotInstalled) {
  const std::vector<FixturePackage> v1 = {{"game001/a", 3000, 1}};
  Install("Game001", 1, v1);
  Pack("Game001", 1, v1, Served("Game001", 1));
  struct Case {
    const char* label;
    std::function<void()> publish;
    emErrorCode code;
  };
  const std::vector<Case> cases = {
      {"the content manifest of version 1 where the catalogue names 2",
       [&] { Pack("Game001", 1, {{"game001/a", 3000, 2}}, Served("Game001", 2)); },
       emErrorCode::LoadNewResourcesManiFestFailed},
      {"a package manifest that does not parse",
       [&] {
         Publish("Game001", 2, {{"game001/a", 3000, 2}});
         WriteFile(Served("Game001", 2) / Common::MAIN_MANIFEST_FILE_NAME, "half a zip");
       },
       emErrorCode::LoadNewMainManifestFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(Served("Game001", 2));
    c.publish();
    Catalogue(2);
    for (bool sizeCheck : {false, true}) {
      Watch watch;
      GameDownloader* d = NewDownloader(&watch);
      ASSERT_TRUE(sizeCheck ? d->StartCheckDownloadSize({mServer->Url("/")}, "Game001")
                            : d->StartDownload({mServer->Url("/")}, "Game001"));
      ASSERT_TRUE(Await([d] { return d->IsDone; }));
      EXPECT_EQ(d->CurrentState, State::Failed);
      EXPECT_EQ(d->ErrorCode, c.code);
      EXPECT_TRUE(InstalledIs(1, v1));
      Engine::Destroy(d->gameObject());
      Step(1);
    }
  }
  EXPECT_TRUE(HasError("GameDownloader: the new ResourcesManifest of Game001 holds version 1 where the catalogue names 2"));
}

// Against a server that cuts three answers in ten at a random point of their body,
// each version installs within one run, the transfers resuming what arrived; across
// versions, a failed update and a server whose manifest is of another version, the
// saved state never claims a version whose files differ from the installed ones.
TEST_F(GameDownloaderTest, AFlakyServerNeverLeavesAStateThatClaimsOtherFiles) {
  const std::vector<std::vector<FixturePackage>> versions = {
      {},
      {{"game001/a", 30000, 1}, {"game001/b", 40000, 2, true}, {"game001/c", 20000, 3}},
      {{"game001/a", 30000, 10}, {"game001/b", 40000, 2, true}, {"game001/d", 25000, 4}},
      {{"game001/a", 30000, 10}, {"game001/d", 25000, 40, true}, {"game001/e", 15000, 5}},
      {{"game001/a", 30000, 100}, {"game001/d", 25000, 40, true}, {"game001/e", 15000, 50}},
  };
  for (uint32_t v = 1; v < versions.size(); ++v) Publish("Game001", v, versions[v]);
  mServer->CutRate(0.3, 11);
  auto truthful = [&]() -> testing::AssertionResult {
    const int64_t claimed = ClaimedVersion();
    if (claimed == 0) return testing::AssertionSuccess();
    std::shared_ptr<ResourcesManifest> installed = ManifestAt(Game());
    if (!installed || static_cast<int64_t>(installed->RawData->Version) != claimed ||
        claimed >= static_cast<int64_t>(versions.size()))
      return testing::AssertionFailure() << "the state claims version " << claimed << " over other manifests";
    return InstalledIs(static_cast<uint32_t>(claimed), versions[static_cast<size_t>(claimed)]);
  };
  auto run = [&](int64_t version) {
    Catalogue(version);
    GameDownloader* d = Download();
    const State state = d->CurrentState;
    if (state == State::Completed) MarkInstalled(version);
    Engine::Destroy(d->gameObject());
    Step(1);
    return state;
  };

  for (int64_t v = 1; v <= 3; ++v) {
    SCOPED_TRACE(v);
    EXPECT_EQ(run(v), State::Completed);
    EXPECT_EQ(ClaimedVersion(), v);
    EXPECT_TRUE(truthful());
  }
  EXPECT_GT(mServer->CutCount(), 0);

  // Version 4 with a package the server cannot give: the update fails, version 3 stays whole.
  mVersion = 4;
  const std::string broken = ServedUrlPath("Game001", "game001/e");
  mServer->Fail(broken, 500);
  EXPECT_EQ(run(4), State::Failed);
  EXPECT_EQ(ClaimedVersion(), 3);
  EXPECT_TRUE(truthful());

  // A catalogue naming version 5 where the server holds version 4's content.
  Pack("Game001", 4, versions[4], Served("Game001", 5));
  EXPECT_EQ(run(5), State::Failed);
  EXPECT_TRUE(truthful());

  // The server is mended: version 4 arrives, the packages of the failed run included.
  mServer->Reset(broken);
  EXPECT_EQ(run(4), State::Completed);
  EXPECT_EQ(ClaimedVersion(), 4);
  EXPECT_TRUE(truthful());
  EXPECT_FALSE(fs::exists(Game() / "game001/b"));
  EXPECT_FALSE(fs::exists(CacheFolder()));
}

}  // namespace
}  // namespace ContentTest
