/*
 * Drives scene loading by name through the manager under four load patterns, against scene
 * packages packed on the spot and a plain scene file for the built-in case. The fixture writes the
 * packages, launches the container's manager and then the sub-game's, and clears the log. A test
 * then picks a pattern, starts a load and steps the engine until the callback or the async
 * operation reports the end. The pattern is static, so where the result depends on it, it has to
 * be set before the load starts.
 */
#include "content/packages/SceneResourcesManager.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <iostream>
#include <thread>
#include <vector>

#include "content/packages/AssetBundleManager.h"
#include "content/packages/AssetBundleSubGameManager.h"
#include "content/packages/ContentPacker.h"
#include "content/packages/CoroutineExecutor.h"
#include "engine/assets/Resources.h"
#include "engine/core/GameObject.h"
#include "engine/native/NativeBridge.h"
#include "engine/native/SimulatedPlugin.h"
#include "tests/content/ManagerFixture.h"
#include "tests/framework/BridgeFixture.h"

namespace ContentTest {
namespace {

using nlohmann::json;

// Scenes in the container's package, the sub-game's package and the build.
class SceneFacadeTest : public ManagerFixture {
 protected:
  void SetUp() override {
    ManagerFixture::SetUp();
    // The simulated plugin answers from this table: android_callaction_retstring with "18" gives
    // "1.0". It has to be in place before a test launches a manager.
    json table = {{"answers", {{ArboTest::kAndroidClass, {{"android_callaction_retstring", {{"18", "1.0"}}}}}}}};
    Engine::NativeBridge::SetPlugin(Engine::SimulatedPlugin::FromJson(table));
    Engine::Resources::InstallSceneSource();
  }
  void TearDown() override {
    // Undone before the base tear-down, the reverse of SetUp. The bridge holds the plugin
    // statically, so one left in would reach the next test.
    Engine::NativeBridge::SetPlugin(nullptr);
    ManagerFixture::TearDown();
  }


  // No root objects are needed, because the tests check only which scene was loaded, by its name.
  static std::string Scene() { return R"({"roots": []})"; }

  // Writes the scenes and a pack.json to a source folder, then packs them as one package into out.
  // Pack("Game001", {"Level1"}, out) lists Assets/Game/Game001/Scenes/Level1.scene in the package
  // game001/scenes. Packing a game twice reuses its source folder.
  void Pack(const std::string& game, const std::vector<std::string>& scenes, const fs::path& out) {
    const fs::path src = mRoot / (game + "-src");
    json assets = json::array();
    for (const std::string& scene : scenes) {
      const std::string path = (game == "mainapp" ? "Assets/MainApp/Scenes/" : "Assets/Game/" + game + "/Scenes/") + scene + ".scene";
      WriteFile(src / path, Scene());
      assets.push_back(path);
    }
    // Two prefixes are known here: "mainapp" for the container and "game001" for any other game.
    const std::string lower = game == "mainapp" ? "mainapp" : "game001";
    json list = {{"game", game}, {"version", 1}, {"packages", {{{"name", lower + "/scenes"}, {"assets", assets}}}}};
    WriteFile(src / "pack.json", list.dump());
    ASSERT_TRUE(Arbo::PackContent(src.string(), out.string()));
  }


  // The packages must be on disk before the managers launch, and the container must be ready
  // before the sub-game is relaunched. A failed ASSERT leaves only this helper; the calling test
  // goes on.
  void LaunchBoth() {
    // "Level1" is in the container's package too, where a sub-game scene is never looked for.
    Pack("mainapp", {"MainApp_Home", "Bonus_MainApp_Extra", "Level1"}, Shipped() / "mainapp");
    Pack("mainapp", {"MainApp_Home", "Bonus_MainApp_Extra", "Level1"}, Installed() / "mainapp");
    // "Level_MainApp_Fake" lies in the sub-game's package, though its name has the "MainApp_" part
    // of the container's scenes. The package pattern is expected to miss it, which shows that the
    // name decides where a scene is looked for.
    Pack("Game001", {"Level1", "Level_MainApp_Fake"}, Installed() / "game001");
    // In no package, so only a pattern that counts built-in scenes as a source can find it.
    WriteAppFile("Resources/Scenes/BuiltIn.scene", Scene());
    AssetBundleManager* main = AssetBundleManager::Instance();
    ASSERT_TRUE(Await([&] { return main->WaitForLaunch(); }));
    ASSERT_TRUE(main->IsReady);
    AssetBundleSubGameManager* sub = AssetBundleSubGameManager::Instance();
    sub->Relaunch("Game001", false);
    ASSERT_TRUE(Await([&] { return sub->WaitForLaunch(); }));
    ASSERT_TRUE(sub->IsReady);
    // Messages of the launch must not count in a test's log checks.
    ClearLog();
  }

  // Loads the scene and steps until its callback: the names the callback got.
  std::vector<std::string> LoadAndWait(const std::string& name, bool& started) {
    // A list, so that a second call of the callback would show as a second entry. It is captured
    // by reference, so the callback has to come before this function returns.
    std::vector<std::string> got;
    Engine::AsyncOperationPtr ao;
    started = SceneResourcesManager::LoadSceneAsync(ao, name, [&got](const std::string& n) { got.push_back(n); },
                                                    Engine::LoadSceneMode::Single);
    // The returned flag and the operation must agree: a refused load leaves the operation null.
    EXPECT_EQ(started, ao != nullptr);
    if (started) {
      EXPECT_TRUE(Await([&] { return !got.empty(); }));
    }
    // Also stepped when nothing started, so a late or repeated callback still lands in the list
    // and the executor has time to go away.
    Step(2);
    return got;
  }
};

// One pattern and what it is expected to load; the flags follow the order of the scene list in the
// test, where "Nowhere" is false for all patterns.
struct SceneCase {
  const char* name;
  std::shared_ptr<ILoadPattern> pattern;
  bool home, extra, level, fake, builtin;
};

TEST_F(SceneFacadeTest, EachPatternLoadsFromItsSources) {
  LaunchBoth();
  // In this order: once a package is loaded the engine itself can load its
  // scenes by name, so "Level_MainApp_Fake" (not in the container's package)
  // comes from the loaded sub-game package as a built-in scene under All.
  const SceneCase cases[] = {
      {"Original", std::make_shared<OriginalResourcesLoadPattern>(), false, false, false, false, true},
      {"AssetBundle", std::make_shared<AssetBundleLoadPattern>(), true, true, true, false, false},
      {"All", std::make_shared<DefaultLoadPattern>(), true, true, true, true, true},
      {"StreamingAssets (scenes as All)", std::make_shared<StreamingResourcesLoadPattern>(), true, true, true, true, true},
  };
  for (const SceneCase& c : cases) {
    SCOPED_TRACE(c.name);
    SceneResourcesManager::LoadPattern = c.pattern;
    const std::pair<const char*, bool> scenes[] = {{"MainApp_Home", c.home},
                                                    {"Bonus_MainApp_Extra", c.extra},
                                                    {"Level1", c.level},
                                                    {"Level_MainApp_Fake", c.fake},
                                                    {"BuiltIn", c.builtin},
                                                    {"Nowhere", false}};
    for (const auto& [scene, loads] : scenes) {
      SCOPED_TRACE(scene);
      bool started = false;
      const std::vector<std::string> got = LoadAndWait(scene, started);
      EXPECT_EQ(started, loads);
      if (loads) {
        // Exactly one entry: the callback ran once, with the name that was asked for.
        EXPECT_EQ(got, std::vector<std::string>{scene});
        ASSERT_NE(Engine::SceneManager::GetActiveScene(), nullptr);
        EXPECT_EQ(Engine::SceneManager::GetActiveScene()->name(), scene);
      } else {
        EXPECT_TRUE(got.empty());
      }
      // The executor is gone once the load is done.
      EXPECT_TRUE(Engine::GameObject::FindObjectsOfType<CoroutineExecutor>().empty());
    }
  }
}

TEST_F(SceneFacadeTest, MissingBuiltInSceneLogsOnlyWhereBuiltInsAreASource) {
  LaunchBoth();
  const std::string error = "Editor Mode.Loading Scene Fail:Nowhere.Please Add the scene in building setting";
  const struct {
    std::shared_ptr<ILoadPattern> pattern;
    bool logs;
  } cases[] = {{std::make_shared<AssetBundleLoadPattern>(), false},
               {std::make_shared<DefaultLoadPattern>(), true},
               {std::make_shared<OriginalResourcesLoadPattern>(), true}};
  for (const auto& c : cases) {
    // Cleared for each case, or the error logged under the default pattern would satisfy the check
    // for the original one after it.
    ClearLog();
    SceneResourcesManager::LoadPattern = c.pattern;
    // A null callback is accepted, and the refusal shows in the return value alone.
    EXPECT_FALSE(SceneResourcesManager::LoadSceneAsync("Nowhere", nullptr, Engine::LoadSceneMode::Single));
    EXPECT_EQ(HasError(error), c.logs);
  }
}

// No pattern is set here, so the one in force has to take both a built-in scene and a packaged
// one.
TEST_F(SceneFacadeTest, ShortFormsStartTheLoadWithoutACallback) {
  LaunchBoth();
  // The form without a callback returns the operation itself, or null when no load starts, as for
  // "Nowhere" below.
  Engine::AsyncOperationPtr op = SceneResourcesManager::LoadSceneAsync("BuiltIn", Engine::LoadSceneMode::Single);
  ASSERT_NE(op, nullptr);
  // The executor object exists while the load runs; two steps after the operation is done it must
  // be gone.
  EXPECT_FALSE(Engine::GameObject::FindObjectsOfType<CoroutineExecutor>().empty());
  ASSERT_TRUE(Await([&] { return op->isDone(); }));
  Step(2);
  EXPECT_TRUE(Engine::GameObject::FindObjectsOfType<CoroutineExecutor>().empty());
  EXPECT_EQ(SceneResourcesManager::LoadSceneAsync("Nowhere", Engine::LoadSceneMode::Single), nullptr);
  std::string got;
  // Additive leaves the scene loaded before in place, so "BuiltIn" can still be found at the end.
  EXPECT_TRUE(SceneResourcesManager::LoadSceneAsync("Level1", [&](const std::string& n) { got = n; },
                                                    Engine::LoadSceneMode::Additive));
  ASSERT_TRUE(Await([&] { return !got.empty(); }));
  EXPECT_EQ(got, "Level1");
  EXPECT_NE(Engine::SceneManager::GetSceneByName("BuiltIn"), nullptr);
}

TEST_F(SceneFacadeTest, WithoutManagersOnlyBuiltInScenesLoad) {
  WriteAppFile("Resources/Scenes/BuiltIn.scene", Scene());
  SceneResourcesManager::LoadPattern = std::make_shared<OriginalResourcesLoadPattern>();
  bool started = false;
  EXPECT_EQ(LoadAndWait("BuiltIn", started), std::vector<std::string>{"BuiltIn"});
  // Reads the static pointers directly, not through Instance(), to show that the load created
  // neither manager.
  EXPECT_FALSE(AssetBundleManager::mInstance);
  EXPECT_FALSE(AssetBundleSubGameManager::mInstance);
}

}  // namespace
}  // namespace ContentTest
