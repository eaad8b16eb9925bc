/*
 * Runs the fetch coroutines of AssetBundlePromiseLoads on a container manager that was first
 * launched from files, and checks which packages reach the manager's static table. A test launches
 * the manager, may drop its manifests or packages again, then passes a routine to Run, which steps
 * it to its end. Missing files, an unreachable network and the player's answer to the retry prompt
 * are set up by the tests themselves.
 */
#include "content/packages/AssetBundlePreloads.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <iostream>
#include <set>
#include <thread>

#include "content/packages/AssetBundleManager.h"
#include "content/packages/AssetBundleSubGameManager.h"
#include "content/packages/ContentPacker.h"
#include "engine/native/NativeBridge.h"
#include "engine/native/SimulatedPlugin.h"
#include "engine/net/Network.h"
#include "tests/content/ManagerFixture.h"
#include "tests/framework/BridgeFixture.h"

namespace ContentTest {
namespace {

namespace P = AssetBundlePromiseLoads;
using Engine::Network;
using Engine::NetworkReachability;
using nlohmann::json;

// The container's content installed in the writable folder; the manager is
// launched from files, then the preloads fetch from the same folder.
class PreloadsTest : public ManagerFixture {
 protected:
  void SetUp() override {
    ManagerFixture::SetUp();
    json table = {{"answers", {{ArboTest::kAndroidClass, {{"android_callaction_retstring", {{"18", "1.0"}}}}}}}};
    Engine::NativeBridge::SetPlugin(Engine::SimulatedPlugin::FromJson(table));
    // The same version 7 goes into both folders, so the launch from files has nothing to copy.
    Pack(Shipped() / "mainapp");
    Pack(Installed() / "mainapp");
  }
  void TearDown() override {
    // Reachability is static state; a test that switches the network off must not leave it off for
    // the next one.
    Network::SetInternetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
    Engine::NativeBridge::SetPlugin(nullptr);
    ManagerFixture::TearDown();
  }

  // common (embedded, order 0) <- scenes (order 1), extra (order 0), and a
  // package of another game that the preloads must pass over.
  void Pack(const fs::path& out) {
    const fs::path src = mRoot / "main-src";
    WriteFile(src / "Assets/MainApp/Common/words.txt", "words");
    WriteFile(src / "Assets/MainApp/Extra/more.txt", "more");
    WriteFile(src / "Assets/MainApp/Scenes/MainApp_Home.scene", R"({"name": "MainApp_Home", "objects": []})");
    WriteFile(src / "Assets/Other/x.txt", "x");
    // The package other/x is in this game's manifest, so it counts in the progress total of 4, but
    // its name keeps it out of the three that are fetched.
    json list = {{"game", "mainapp"},
                 {"version", 7},
                 {"packages",
                  {{{"name", "mainapp/common"}, {"assets", {"Assets/MainApp/Common"}}, {"loadOrder", 0},
                    {"embedded", true}},
                   {{"name", "mainapp/extra"}, {"assets", {"Assets/MainApp/Extra"}}, {"loadOrder", 0}},
                   {{"name", "mainapp/scenes"},
                    {"assets", {"Assets/MainApp/Scenes/MainApp_Home.scene"}},
                    {"dependencies", {"mainapp/common"}},
                    {"loadOrder", 1}},
                   {{"name", "other/x"}, {"assets", {"Assets/Other"}}, {"loadOrder", 0}}}}};
    WriteFile(src / "pack.json", list.dump());
    ASSERT_TRUE(Arbo::PackContent(src.string(), out.string()));
  }


  AssetBundleManager* Launched() {
    AssetBundleManager* m = AssetBundleManager::Instance();
    EXPECT_TRUE(Await([&] { return m->WaitForLaunch(); }));
    EXPECT_TRUE(m->IsReady);
    return m;
  }

  // Runs the routine on the manager to its end.
  bool Run(AssetBundleManager* m, Engine::Routine routine) {
    // The flag is shared with the coroutine, so it stays valid even if Await gives up while the
    // routine is still running.
    auto done = std::make_shared<bool>(false);
    // The lambda captures nothing and takes the routine and the flag as parameters. Parameters are
    // moved into the coroutine's frame, whereas captures would live in the lambda object, which is
    // gone after this statement while the coroutine is still suspended.
    m->StartCoroutine([](Engine::Routine r, std::shared_ptr<bool> d) -> Engine::Routine {
      co_await std::move(r);
      *d = true;
    }(std::move(routine), done));
    return Await([done] { return *done; });
  }

  // Gives an empty set for an unset table as well as for an empty one. Names come out sorted, so
  // comparisons say nothing about the order of loading.
  static std::set<std::string> Table() {
    std::set<std::string> names;
    if (AssetBundleManager::assetbundleDic)
      for (const auto& [name, bundle] : *AssetBundleManager::assetbundleDic) names.insert(name);
    return names;
  }

  // A loaded package stays loaded in the engine until unloaded.
  static void UnloadTable() {
    if (AssetBundleManager::assetbundleDic)
      for (const auto& [name, bundle] : *AssetBundleManager::assetbundleDic)
        if (bundle) bundle->Unload(false);
    AssetBundleManager::assetbundleDic.reset();
  }

  // Forgets what the file launch set up, as before a launch by web request.
  static void Forget(AssetBundleManager* m) {
    m->IsReady = false;
    m->Version = 0;
    m->MainManifest.reset();
    m->ResourcesManifest.reset();
    m->ResourcesPackages.reset();
    UnloadTable();
  }
};

TEST_F(PreloadsTest, WebLaunchReadsBothManifestsAndBecomesReady) {
  AssetBundleManager* m = Launched();
  // Ready state, version and manifests are cleared first, so the values checked below can only
  // come from the web launch.
  Forget(m);
  ASSERT_TRUE(Run(m, P::PreloadInitialFiles(m)));
  EXPECT_TRUE(m->IsReady);
  EXPECT_FALSE(m->IsFailed());
  EXPECT_EQ(m->Version, 7u);
  ASSERT_NE(m->MainManifest, nullptr);
  EXPECT_EQ(m->MainManifest->GetAllDependencies("mainapp/scenes"), std::vector<std::string>{"mainapp/common"});
  EXPECT_NE(m->ResourcesPackages, nullptr);
  // The manifest's package stays in the table, unloaded.
  ASSERT_EQ(Table().count("AssetBundle"), 1u);
  EXPECT_TRUE(AssetBundleManager::assetbundleDic->at("AssetBundle")->isUnloaded());
}

TEST_F(PreloadsTest, WebLaunchStopsNotReadyAndNotFailedWhenAFileIsMissing) {
  struct Case {
    const char* file;
    const char* error;
  };
  for (const Case& c : {Case{"AssetBundle", "Not Main AssetBundle Loaded"},
                        Case{"ResourcesManifest.cfg", "Not ResourcesManifest Loaded"}}) {
    SCOPED_TRACE(c.file);
    mLog.clear();
    // The previous row left the manager without manifests and not ready, so it is launched anew.
    if (AssetBundleManager::mInstance) AssetBundleManager::Instance()->Launch();
    AssetBundleManager* m = Launched();
    Forget(m);
    const fs::path file = Installed() / "mainapp" / c.file;
    // The file is moved after the launch from files, which needs it, and moved instead of deleted
    // so that it can be put back for the next row.
    fs::rename(file, mRoot / "aside");
    ASSERT_TRUE(Run(m, P::PreloadInitialFiles(m)));
    EXPECT_TRUE(HasError(c.error));
    EXPECT_FALSE(m->IsReady);
    // A missing file only stops the routine: the manager ends neither ready nor failed, and the
    // log line is the sign of what happened.
    EXPECT_FALSE(m->IsFailed());
    fs::rename(mRoot / "aside", file);
  }
}

TEST_F(PreloadsTest, ManifestLoadersRetryThroughThePromptAndEndWhenDeclined) {
  AssetBundleManager* m = Launched();
  Forget(m);
  const fs::path cfg = Installed() / "mainapp" / "ResourcesManifest.cfg";
  const fs::path aside = mRoot / "aside.cfg";
  fs::rename(cfg, aside);
  // First answer: put the file back and retry; the retry succeeds.
  int asked = 0;
  // The file is put back before next(true), since the retry may begin inside that call and has to
  // find it. One question is enough, so asked stays at 1.
  AssetBundleManager::OnClickRetry = [&](std::function<void(bool)> next) {
    ++asked;
    fs::rename(aside, cfg);
    next(true);
  };
  ASSERT_TRUE(Run(m, P::LoadResourcesManifest(m)));
  EXPECT_EQ(asked, 1);
  EXPECT_NE(m->ResourcesManifest, nullptr);
  EXPECT_TRUE(LogContains("Retry ---> :" + m->ResRoot() + "ResourcesManifest.cfg"));

  // A declined retry ends the loader instead of leaving it waiting.
  m->MainManifest.reset();
  fs::remove(Installed() / "mainapp" / "AssetBundle");
  asked = 0;
  AssetBundleManager::OnClickRetry = [&](std::function<void(bool)> next) {
    ++asked;
    next(false);
  };
  // Run returning true is itself part of the check: a loader still waiting for an answer would not
  // reach its end.
  ASSERT_TRUE(Run(m, P::LoadMainManifest(m)));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(m->MainManifest, nullptr);
}

TEST_F(PreloadsTest, AllPackagesOfTheGameAreFetchedInOrderWithProgress) {
  AssetBundleManager* m = Launched();
  // Collects progress and total of each call. The checks cover the range and not the number of
  // calls, which the test leaves open.
  std::vector<std::pair<float, float>> updates;
  ASSERT_TRUE(Run(m, P::PreloadAllAssetBundles(m, nullptr, [&](float i, float n, float) { updates.push_back({i, n}); })));
  EXPECT_EQ(Table(), (std::set<std::string>{"mainapp/common", "mainapp/extra", "mainapp/scenes"}));
  ASSERT_FALSE(updates.empty());
  for (const auto& [i, n] : updates) {
    EXPECT_EQ(n, 4.0f);  // the whole list, the other game's package included
    EXPECT_GE(i, 1.0f);
    EXPECT_LE(i, 4.0f);
  }
  // Fetched packages are not fetched again.
  EXPECT_TRUE(LogContains("DIG : ab cached ----> \n" + m->ResRoot() + "mainapp/extra"));
  // Without clearing, the lines of the first run would hide whether the second run fetched
  // something.
  mLog.clear();
  ASSERT_TRUE(Run(m, P::PreloadAllAssetBundles(m, nullptr, nullptr)));
  EXPECT_FALSE(LogContains("DIG : ab cached"));
}

TEST_F(PreloadsTest, PredicateLimitsTheFetchAndTheAsyncFormFetchesTheRest) {
  AssetBundleManager* m = Launched();
  ASSERT_TRUE(Run(m, P::PreloadAllAssetBundles(m, [](const std::string& n) { return n == "mainapp/extra"; }, nullptr)));
  EXPECT_EQ(Table(), (std::set<std::string>{"mainapp/extra"}));
  // This form hands back no routine to wait for, so the table is polled until it holds three
  // packages: extra from before, plus common and scenes.
  P::PreloadAllAssetBundlesAsync(m);
  ASSERT_TRUE(Await([] { return Table().size() == 3; }));
  EXPECT_EQ(Table(), (std::set<std::string>{"mainapp/common", "mainapp/extra", "mainapp/scenes"}));
}

TEST_F(PreloadsTest, SceneFetchFollowsTheLoadFromPackagesSwitch) {
  AssetBundleManager* m = Launched();
  // With the switch off the routine still runs to its end but fetches nothing.
  SettingReader::ScriptableObject()->isLoadFromAssetBundle = false;
  ASSERT_TRUE(Run(m, P::PreloadSceneAssetBundles(m, "MainApp_Home", nullptr)));
  EXPECT_TRUE(Table().empty());

  SettingReader::ScriptableObject()->isLoadFromAssetBundle = true;
  float last = 0;
  ASSERT_TRUE(Run(m, P::PreloadSceneAssetBundles(m, "MainApp_Home", [&](float p) { last = p; })));
  // The scene's package brings its dependency along; mainapp/extra has no part in the scene and
  // stays out.
  EXPECT_EQ(Table(), (std::set<std::string>{"mainapp/common", "mainapp/scenes"}));
  EXPECT_LE(last, 1.0f);
}

TEST_F(PreloadsTest, BothLoadOrderRoutinesFetchTheSamePackages) {
  struct Case {
    int32_t loadOrder;
    bool isGeneral;
    std::set<std::string> fetched;
  };
  // At order 0 both common and extra match, as does other/x. Without isGeneral the embedded common
  // and the other game's package drop out, which leaves extra; with it, common alone is fetched.
  const std::vector<Case> cases = {
      {0, false, {"mainapp/extra"}},  // not embedded, order 0, own game only
      {1, false, {"mainapp/scenes"}},
      {0, true, {"mainapp/common"}},  // the embedded ones
      {9, false, {}},
  };
  for (const Case& c : cases) {
    for (bool scene : {false, true}) {
      SCOPED_TRACE(Engine::Format::Int(c.loadOrder) + (c.isGeneral ? " general" : "") + (scene ? " scene" : ""));
      AssetBundleManager* m = Launched();
      // Packages already in the table would stay there and be counted in the result of the next
      // routine, so each run starts with none.
      UnloadTable();
      ASSERT_TRUE(Run(m, scene ? P::PreloadSameLoadOrderSceneAssetBunles(m, c.loadOrder, c.isGeneral, nullptr)
                               : P::PreloadSameLoadOrderAssetBundles(m, c.loadOrder, c.isGeneral, nullptr)));
      EXPECT_EQ(Table(), c.fetched);
    }
  }
}

TEST_F(PreloadsTest, EmbeddedCheckReadsTheManifestRecord) {
  AssetBundleManager* m = Launched();
  EXPECT_TRUE(P::CheckAssetBundleIsEmbedded(m, "mainapp/common"));
  EXPECT_FALSE(P::CheckAssetBundleIsEmbedded(m, "mainapp/extra"));
  EXPECT_FALSE(P::CheckAssetBundleIsEmbedded(m, "mainapp/none"));
  // Without a manifest there is no record to read, and the answer is false even for the embedded
  // package.
  m->ResourcesManifest.reset();
  EXPECT_FALSE(P::CheckAssetBundleIsEmbedded(m, "mainapp/common"));
}

TEST_F(PreloadsTest, NetworkWaitAsksUntilTheNetworkIsBack) {
  AssetBundleManager* m = Launched();
  // Reachable: nothing asked.
  ASSERT_TRUE(Run(m, P::CheckNetwork(m)));
  EXPECT_FALSE(m->hasInput);

  // Without a prompt nobody could end the wait: it ends at once.
  Network::SetInternetReachability(NetworkReachability::NotReachable);
  ASSERT_TRUE(Run(m, P::CheckNetwork(m)));
  EXPECT_TRUE(LogContains("no retry prompt"));

  // The network comes back after the second answer.
  int asked = 0;
  // First answer: asked is 1, the network is still down and next gets false, which makes the
  // routine ask again. Second answer: asked is 2, the network is back and next gets true, which
  // ends the wait. A declined answer thus does not end this wait, unlike in the manifest loaders.
  AssetBundleManager::OnClickRetry = [&](std::function<void(bool)> next) {
    if (++asked == 2) Network::SetInternetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
    next(asked == 2);
  };
  ASSERT_TRUE(Run(m, P::CheckNetwork(m)));
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(m->hasInput);
  EXPECT_TRUE(LogContains("Clicked: False"));
  EXPECT_TRUE(LogContains("Clicked: True"));
}

}  // namespace
}  // namespace ContentTest
