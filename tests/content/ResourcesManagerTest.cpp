/*
 * Loads text assets through ResourcesManager and checks which source answers: the sub-game's
 * packages, the main app's packages or the built-in resources. The packed texts name their origin,
 * so comparing strings tells where a load ended up. LaunchBoth packs the content, launches the
 * main manager, then names the game folder and launches the sub-game manager; tests then set the
 * static LoadPattern, which selects the sources. Synchronous loads go through Typed and Untyped,
 * and promise loads through Promise and Settle, which step frames until a worker's outcome
 * arrives. Several tests rely on one missing package file to exercise fallback and failure.
 */
#include "content/packages/ResourcesManager.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <iostream>
#include <thread>

#include "content/packages/AssetBundleManager.h"
#include "content/packages/AssetBundleSubGameManager.h"
#include "content/packages/ContentPacker.h"
#include "engine/assets/TextAsset.h"
#include "engine/native/NativeBridge.h"
#include "engine/native/SimulatedPlugin.h"
#include "tests/content/ManagerFixture.h"
#include "tests/framework/BridgeFixture.h"

namespace ContentTest {
namespace {

using nlohmann::json;
using Text = Engine::TextAsset;

// The container and one sub-game packed from source trees, plus built-in resources.
class FacadeTest : public ManagerFixture {
 protected:
  void SetUp() override {
    ManagerFixture::SetUp();
    json table = {{"answers", {{ArboTest::kAndroidClass, {{"android_callaction_retstring", {{"18", "1.0"}}}}}}}};
    Engine::NativeBridge::SetPlugin(Engine::SimulatedPlugin::FromJson(table));
  }
  void TearDown() override {
    Engine::NativeBridge::SetPlugin(nullptr);
    ManagerFixture::TearDown();
  }


  // shared.txt has no sub-game counterpart, while broken.txt has one in a package whose file is
  // removed. Together they separate a path the sub-game does not list from one it lists but cannot
  // load.
  void PackMain(const fs::path& out) {
    const fs::path src = mRoot / "main-src";
    WriteFile(src / "Assets/MainApp/Common/words.txt", "main words");
    WriteFile(src / "Assets/MainApp/UI/shared.txt", "main shared");
    WriteFile(src / "Assets/MainApp/UI/broken.txt", "main broken");
    json list = {{"game", "mainapp"},
                 {"version", 1},
                 {"packages", {{{"name", "mainapp/common"}, {"assets", {"Assets/MainApp/Common", "Assets/MainApp/UI"}}}}}};
    WriteFile(src / "pack.json", list.dump());
    ASSERT_TRUE(Arbo::PackContent(src.string(), out.string()));
  }

  // "game001/broken" is listed but, unless kept, its file is gone.
  void PackGame(const fs::path& out, bool keepBroken = false) {
    const fs::path src = mRoot / "game-src";
    WriteFile(src / "Assets/Game/Game001/UI/panel.txt", "game panel");
    WriteFile(src / "Assets/Game/Game001/UI/other.txt", "game other");
    WriteFile(src / "Assets/Game/Game001/UI/broken.txt", "game broken");
    WriteFile(src / "Assets/Game/Game001/UI/lost.txt", "game lost");
    // panel and other share one package; broken and lost share the one that is removed. lost.txt
    // has no main-app counterpart, so no fallback can supply it.
    json list = {{"game", "Game001"},
                 {"version", 1},
                 {"packages",
                  {{{"name", "game001/main"},
                    {"assets", {"Assets/Game/Game001/UI/panel.txt", "Assets/Game/Game001/UI/other.txt"}}},
                   {{"name", "game001/broken"},
                    {"assets", {"Assets/Game/Game001/UI/broken.txt", "Assets/Game/Game001/UI/lost.txt"}}}}}};
    WriteFile(src / "pack.json", list.dump());
    ASSERT_TRUE(Arbo::PackContent(src.string(), out.string()));
    // Removing the file after packing leaves its entry in the list, so lookups find the path and
    // the load itself fails.
    if (!keepBroken) fs::remove(out / "game001/broken");
  }

  // The container goes to both the shipped and the installed folder, the sub-game to the installed
  // one alone. Nothing is launched here, so a test can set up the files without creating a
  // manager.
  void InstallAll() {
    PackMain(Shipped() / "mainapp");
    PackMain(Installed() / "mainapp");
    PackGame(Installed() / "game001");
    WriteAppFile("Resources/Builtin/only.txt", "builtin only");
    // The same path as a package asset: tells the two sources apart.
    WriteAppFile("Resources/Assets/MainApp/Common/words.txt", "builtin words");
  }


  void LaunchBoth() {
    InstallAll();
    AssetBundleManager* main = AssetBundleManager::Instance();
    ASSERT_TRUE(Await([&] { return main->WaitForLaunch(); }));
    ASSERT_TRUE(main->IsReady);
    ResourcesManager::SetGameFolderName("Game001");
    AssetBundleSubGameManager* sub = AssetBundleSubGameManager::Instance();
    sub->Relaunch("Game001", false);
    ASSERT_TRUE(Await([&] { return sub->WaitForLaunch(); }));
    ASSERT_TRUE(sub->IsReady);
    // Cleared last, so that warnings seen later come from the test's own loads and not from
    // launching.
    ClearLog();
  }

  static std::string Of(const ResourcesManager::ObjectPtr& o) {
    auto t = std::dynamic_pointer_cast<Text>(o);
    return t ? t->text() : "<none>";
  }
  // Passes the type as an argument, where Untyped uses the template form. The two are kept apart
  // because they fall back differently when the sub-game lists a path whose package is gone.
  static std::string Typed(const std::string& asset, bool isMainApp = false) {
    return Of(ResourcesManager::Load(&Text::StaticType(), asset, isMainApp));
  }
  static std::string Untyped(const std::string& asset, bool isMainApp = false) {
    return Of(ResourcesManager::Load<Text>(asset, isMainApp));
  }

  // Steps until the promise settles: "ok:<text>" or "error:<message>"; "pending" when it never does.
  std::string Settle(const ResourcesManager::ObjectPromise& p) {
    // The wait's result is ignored: on a timeout neither check below holds and the text is
    // "pending".
    Await([&] { return !p.IsPending(); });
    if (p.IsResolved()) return "ok:" + Of(p.GetValue());
    if (p.IsRejected()) return "error:" + p.GetError();
    return "pending";
  }
  std::string Promise(const std::string& asset, bool isMainApp = false,
                      ResourcesManager::OnClickRetry retry = nullptr) {
    return Settle(ResourcesManager::LoadPromise(&Text::StaticType(), asset, isMainApp, std::move(retry)));
  }
  bool Warned(const std::string& path) const {
    // The match is on the whole line, and path is the sub-game path that was asked for, not the
    // main-app path it was mapped to.
    for (const std::string& line : LogOf(Engine::LogLevel::Warning))
      if (line == "Subapp res loading from main: " + path) return true;
    return false;
  }
};

// panel.txt is in a sub-game package alone, words.txt is in both the main package and the built-in
// resources with different texts, only.txt is built in alone, and none.txt is nowhere.
constexpr const char* kPanel = "Assets/Game/Game001/UI/panel.txt";
constexpr const char* kWords = "Assets/MainApp/Common/words.txt";
constexpr const char* kBuiltin = "Assets/Resources/Builtin/only.txt";
constexpr const char* kMissing = "Assets/Game/Game001/UI/none.txt";

struct PatternCase {
  const char* name;
  std::shared_ptr<ILoadPattern> pattern;
  const char* panel;    // sub-game package asset
  const char* words;    // main package asset that is also built in
  const char* builtin;  // built-in only
};

// Under All, words.txt gives "main words" although a built-in copy exists: the synchronous forms
// prefer the package. The promise form prefers the built-in copy, as its own table below expects,
// so the two orders differ.
TEST_F(FacadeTest, EachPatternUsesItsSources) {
  LaunchBoth();
  const PatternCase cases[] = {
      {"AssetBundle", std::make_shared<AssetBundleLoadPattern>(), "game panel", "main words", "<none>"},
      {"All", std::make_shared<DefaultLoadPattern>(), "game panel", "main words", "builtin only"},
      {"Original", std::make_shared<OriginalResourcesLoadPattern>(), "<none>", "builtin words", "builtin only"},
      {"StreamingAssets", std::make_shared<StreamingResourcesLoadPattern>(), "<none>", "<none>", "<none>"},
  };
  for (const PatternCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResourcesManager::LoadPattern = c.pattern;
    EXPECT_EQ(Typed(kPanel), c.panel);
    EXPECT_EQ(Untyped(kPanel), c.panel);
    EXPECT_EQ(Typed(kWords), c.words);
    EXPECT_EQ(Untyped(kWords), c.words);
    EXPECT_EQ(Typed(kBuiltin), c.builtin);
    EXPECT_EQ(Untyped(kBuiltin), c.builtin);
    EXPECT_EQ(Typed(kMissing), "<none>");
    EXPECT_EQ(Untyped(kMissing), "<none>");
  }
}

// Streaming is the odd one out: it reports StreamingAssets for resources but All for scenes.
TEST_F(FacadeTest, PatternTypesReportTheirEnums) {
  const struct {
    std::shared_ptr<ILoadPattern> pattern;
    LoadPatternEnum resources, scenes;
  } cases[] = {
      {std::make_shared<AssetBundleLoadPattern>(), LoadPatternEnum::AssetBundle, LoadPatternEnum::AssetBundle},
      {std::make_shared<DefaultLoadPattern>(), LoadPatternEnum::All, LoadPatternEnum::All},
      {std::make_shared<OriginalResourcesLoadPattern>(), LoadPatternEnum::Original, LoadPatternEnum::Original},
      {std::make_shared<StreamingResourcesLoadPattern>(), LoadPatternEnum::StreamingAssets, LoadPatternEnum::All},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.pattern->ResourcesLoadPatternEnum(), c.resources);
    EXPECT_EQ(c.pattern->SceneLoadPatternEnum(), c.scenes);
  }
}

// Uses InstallAll rather than LaunchBoth, since launching creates both managers and the null
// checks at the end would then fail.
TEST_F(FacadeTest, OriginalNeverAsksTheManagers) {
  InstallAll();
  ResourcesManager::LoadPattern = std::make_shared<OriginalResourcesLoadPattern>();
  EXPECT_EQ(Typed(kBuiltin), "builtin only");
  EXPECT_EQ(Untyped(kWords), "builtin words");
  EXPECT_FALSE(AssetBundleManager::mInstance);
  EXPECT_FALSE(AssetBundleSubGameManager::mInstance);
}

TEST_F(FacadeTest, SubGameFallsBackToTheMainApp) {
  LaunchBoth();
  ResourcesManager::LoadPattern = std::make_shared<AssetBundleLoadPattern>();
  const std::string shared = "Assets/Game/Game001/UI/shared.txt";
  EXPECT_EQ(Typed(shared), "main shared");
  EXPECT_TRUE(Warned(shared));
  // Warned searches the whole log, so without clearing it the next check would pass on the line
  // from the typed load.
  ClearLog();
  EXPECT_EQ(Untyped(shared), "main shared");
  EXPECT_TRUE(Warned(shared));
  ClearLog();
  // The sub-game lists the path but its package is gone: only the typed form falls back.
  const std::string broken = "Assets/Game/Game001/UI/broken.txt";
  EXPECT_EQ(Typed(broken), "main broken");
  EXPECT_TRUE(Warned(broken));
  ClearLog();
  EXPECT_EQ(Untyped(broken), "<none>");
  EXPECT_FALSE(Warned(broken));
  // The main app has no lost.txt, so even the typed form ends with nothing.
  EXPECT_EQ(Typed("Assets/Game/Game001/UI/lost.txt"), "<none>");
  ClearLog();
  // The sub-game's own asset logs no warning.
  EXPECT_EQ(Typed(kPanel), "game panel");
  EXPECT_TRUE(LogOf(Engine::LogLevel::Warning).empty());
}

TEST_F(FacadeTest, UntypedFormSkipsTheMainAppWhenTheSubGameListsThePath) {
  LaunchBoth();
  ResourcesManager::LoadPattern = std::make_shared<AssetBundleLoadPattern>();
  // Both list UI/broken.txt, the sub-game's package is gone: typed falls back, untyped does not.
  EXPECT_EQ(Of(ResourcesManager::LoadByRelativePath(&Text::StaticType(), "UI/broken.txt")), "main broken");
  EXPECT_EQ(Of(ResourcesManager::LoadByRelativePath("UI/broken.txt")), "<none>");
  EXPECT_EQ(Of(ResourcesManager::LoadByRelativePath("UI/shared.txt")), "main shared");
  EXPECT_EQ(Of(ResourcesManager::LoadByRelativePath("UI/panel.txt")), "game panel");
  EXPECT_EQ(Of(ResourcesManager::LoadByRelativePath(&Text::StaticType(), "UI/other.txt")), "game other");
}

TEST_F(FacadeTest, FallbackNeedsTheGameFolder) {
  LaunchBoth();
  ResourcesManager::LoadPattern = std::make_shared<AssetBundleLoadPattern>();
  // An empty name makes the directory "Assets/Game//", which does not occur in the asset path.
  // Nothing is replaced, so the mapped path equals the original and there is no main-app asset to
  // try.
  ResourcesManager::SetGameFolderName("");
  EXPECT_EQ(ResourcesManager::SUBGAME_RESOURCES_DIRECTORY, "Assets/Game//");
  EXPECT_EQ(Typed("Assets/Game/Game001/UI/shared.txt"), "<none>");
  EXPECT_TRUE(LogOf(Engine::LogLevel::Warning).empty());
  EXPECT_EQ(ResourcesManager::MainAppPathOf("Assets/Game/Game001/UI/shared.txt"), "Assets/Game/Game001/UI/shared.txt");
}

TEST_F(FacadeTest, SetGameFolderNameKeepsTheCase) {
  ResourcesManager::SetGameFolderName("MyGame");
  EXPECT_EQ(ResourcesManager::GAME_FOLDER, "MyGame");
  EXPECT_EQ(ResourcesManager::SUBGAME_RESOURCES_DIRECTORY, "Assets/Game/MyGame/");
  // Both occurrences of the folder are replaced, not just the leading one.
  EXPECT_EQ(ResourcesManager::MainAppPathOf("Assets/Game/MyGame/a/Assets/Game/MyGame/b.txt"),
            "Assets/MainApp/a/Assets/MainApp/b.txt");
  // The match is case-sensitive: mygame is not MyGame, so the path comes back unchanged.
  EXPECT_EQ(ResourcesManager::MainAppPathOf("Assets/Game/mygame/a.txt"), "Assets/Game/mygame/a.txt");
}

TEST_F(FacadeTest, MainAppRequestsNeverGoToTheSubGame) {
  LaunchBoth();
  ResourcesManager::LoadPattern = std::make_shared<AssetBundleLoadPattern>();
  EXPECT_EQ(Of(ResourcesManager::LoadMainAppResource("Common/words.txt")), "main words");
  EXPECT_EQ(Of(ResourcesManager::LoadMainAppResource(&Text::StaticType(), "UI/shared.txt")), "main shared");
  // Marked as the main app's: the sub-game's own asset is not found.
  EXPECT_EQ(Typed(kPanel, true), "<none>");
  EXPECT_EQ(Untyped(kPanel, true), "<none>");
  EXPECT_EQ(Of(ResourcesManager::LoadMainAppResource("Nope.txt")), "<none>");
  // A path outside the sub-game folder still reaches the main package when the request is not
  // marked as the main app's.
  EXPECT_EQ(Of(ResourcesManager::Load(&Text::StaticType(), kWords, false)), "main words");
  EXPECT_EQ(ResourcesManager::Load(nullptr, kWords, false), nullptr);
}

TEST_F(FacadeTest, BuiltInResourcePathDropsPrefixAndExtension) {
  // The name has two dots, so it shows that the last extension alone is dropped, leaving
  // LuaScripts/Main.lua and not LuaScripts/Main.
  WriteAppFile("Resources/LuaScripts/Main.lua.txt", "lua");
  EXPECT_EQ(Of(ResourcesManager::LoadResources(&Text::StaticType(), "Assets/Resources/LuaScripts/Main.lua.txt")), "lua");
  EXPECT_EQ(ResourcesManager::LoadResources<Text>("Assets/Resources/LuaScripts/None.txt"), nullptr);
  EXPECT_EQ(ResourcesManager::LoadResources(nullptr, "Assets/Resources/LuaScripts/Main.lua.txt"), nullptr);
}

struct PromiseCase {
  const char* name;
  std::shared_ptr<ILoadPattern> pattern;
  const char* asset;
  bool isMainApp;
  const char* outcome;  // "ok:<text>" or the start of "error:<message>"
};

// The outcome column is compared as a prefix, so a bare "error:" accepts any message. The
// "nowhere" row gives the full text and so also fixes that the message carries the path in lower
// case.
TEST_F(FacadeTest, PromiseFormsSettleUnderEveryPattern) {
  LaunchBoth();
  auto bundles = std::make_shared<AssetBundleLoadPattern>();
  auto all = std::make_shared<DefaultLoadPattern>();
  auto original = std::make_shared<OriginalResourcesLoadPattern>();
  auto streaming = std::make_shared<StreamingResourcesLoadPattern>();
  const PromiseCase cases[] = {
      {"sub package", bundles, kPanel, false, "ok:game panel"},
      {"main package", bundles, kWords, false, "ok:main words"},
      {"built in first under All", all, kWords, false, "ok:builtin words"},
      {"package under All", all, kPanel, false, "ok:game panel"},
      {"built in under All", all, kBuiltin, false, "ok:builtin only"},
      {"no built in under AssetBundle", bundles, kBuiltin, false, "error:"},
      {"sub falls back to main", bundles, "Assets/Game/Game001/UI/shared.txt", false, "ok:main shared"},
      {"main-app request", bundles, kPanel, true, "error:can NOT find asset's assetbundles:"},
      {"nowhere", bundles, kMissing, false, "error:can NOT find asset's assetbundles:assets/game/game001/ui/none.txt"},
      {"nowhere under All", all, kMissing, false, "error:can NOT find asset's assetbundles:"},
      {"original built in", original, kBuiltin, false, "ok:builtin only"},
      {"original missing", original, kPanel, false, "error:"},
      {"streaming", streaming, kBuiltin, false, "error:"},
      {"empty path", all, "", false, "error:asset path is NullOrEmpty"},
  };
  for (const PromiseCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResourcesManager::LoadPattern = c.pattern;
    const std::string outcome = Promise(c.asset, c.isMainApp);
    EXPECT_EQ(outcome.rfind(c.outcome, 0), 0u) << outcome;
  }
  EXPECT_EQ(Settle(ResourcesManager::LoadPromise(nullptr, kPanel, false, nullptr)), "error:type is NULL: " + std::string(kPanel));
  // The promise form's fallback logs no warning.
  EXPECT_FALSE(Warned("Assets/Game/Game001/UI/shared.txt"));
}

// The sub-game manager is not relaunched here, so it is not ready. A path the main app can supply
// still resolves; panel.txt has no main-app copy, so its promise rejects with the sub-game
// manager's state as the reason.
TEST_F(FacadeTest, PromiseFallsBackWhenTheSubGameIsNotReady) {
  InstallAll();
  AssetBundleManager* main = AssetBundleManager::Instance();
  ASSERT_TRUE(Await([&] { return main->WaitForLaunch(); }));
  ResourcesManager::SetGameFolderName("Game001");
  ResourcesManager::LoadPattern = std::make_shared<AssetBundleLoadPattern>();
  EXPECT_EQ(Promise("Assets/Game/Game001/UI/shared.txt"), "ok:main shared");
  EXPECT_EQ(Promise(kPanel), "error:AssetBundleSubGameManager is NOT ready");
}

TEST_F(FacadeTest, FailedFetchRejectsAndCanBeTriedAgain) {
  LaunchBoth();
  ResourcesManager::LoadPattern = std::make_shared<AssetBundleLoadPattern>();
  // Listed by the sub-game only, and its package is gone.
  const std::string listed = "Assets/Game/Game001/UI/lost.txt";
  const std::string first = Promise(listed);
  EXPECT_EQ(first.rfind("error:", 0), 0u) << first;
  AssetBundleSubGameManager* sub = AssetBundleSubGameManager::Instance();
  // No request may stay cached after a failure, or a later load could join the finished one
  // instead of fetching again.
  EXPECT_TRUE(sub->mCacheRequests.empty());
  // The user is asked; declining ends the load with a clear message.
  int asked = 0;
  // The first answer is true, since 1 < 2, and causes a second fetch; that fails too, and the
  // second answer is false, which ends the load.
  const std::string declined = Promise(listed, false, [&](std::function<void(bool)> answer) {
    ++asked;
    answer(asked < 2);
  });
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(declined.rfind("error:retry declined: ", 0), 0u) << declined;
  EXPECT_TRUE(sub->mCacheRequests.empty());
  // With the package back in place the same call succeeds.
  PackGame(mRoot / "repacked", true);
  // The path repeats game001: the first is the sub-game's install folder, the second comes from
  // the package name game001/broken.
  fs::copy_file(mRoot / "repacked/game001/broken", Installed() / "game001/game001/broken",
                fs::copy_options::overwrite_existing);
  EXPECT_EQ(Promise(listed), "ok:game lost");
}

TEST_F(FacadeTest, RelaunchDuringAFetchStillSettlesThePromise) {
  LaunchBoth();
  ResourcesManager::LoadPattern = std::make_shared<AssetBundleLoadPattern>();
  // No frame is stepped between this load and the relaunch, so the promise is still pending when
  // the relaunch happens.
  auto p = ResourcesManager::LoadPromise(&Text::StaticType(), "Assets/Game/Game001/UI/lost.txt", false, nullptr);
  ASSERT_TRUE(p.IsPending());
  AssetBundleSubGameManager* sub = AssetBundleSubGameManager::Instance();
  sub->Relaunch("Game001", false);
  ASSERT_TRUE(Await([&] { return sub->WaitForLaunch(); }));
  // The relaunch must reject the old promise rather than leave it pending, and the message names
  // the package whose fetch was dropped.
  EXPECT_EQ(Settle(p), "error:package fetch stopped: game001/broken");
}

TEST_F(FacadeTest, PromiseAllKeepsOrderAndRejectsOnOneFailure) {
  LaunchBoth();
  ResourcesManager::LoadPattern = std::make_shared<AssetBundleLoadPattern>();
  // An empty list resolves at once, without a frame being stepped.
  auto empty = ResourcesManager::LoadByRelativePathPromiseAll({});
  ASSERT_TRUE(empty.IsResolved());
  EXPECT_TRUE(empty.GetValue().empty());
  // The three come from two sources, and results keep the order of the request, so index 2 is the
  // one that fell back to the main app.
  auto both = ResourcesManager::LoadByRelativePathPromiseAll({"UI/other.txt", "UI/panel.txt", "UI/shared.txt"});
  ASSERT_TRUE(Await([&] { return !both.IsPending(); }));
  ASSERT_TRUE(both.IsResolved()) << both.GetError();
  ASSERT_EQ(both.GetValue().size(), 3u);
  EXPECT_EQ(Of(both.GetValue()[0]), "game other");
  EXPECT_EQ(Of(both.GetValue()[1]), "game panel");
  EXPECT_EQ(Of(both.GetValue()[2]), "main shared");
  auto one = ResourcesManager::LoadByRelativePathPromiseAll({"UI/panel.txt", "UI/none.txt"});
  ASSERT_TRUE(Await([&] { return !one.IsPending(); }));
  EXPECT_TRUE(one.IsRejected());
  EXPECT_EQ(Settle(ResourcesManager::LoadMainAppResourcePromise(&Text::StaticType(), "UI/shared.txt")), "ok:main shared");
  EXPECT_EQ(Settle(ResourcesManager::LoadByRelativePathPromise(&Text::StaticType(), "UI/panel.txt", nullptr)),
            "ok:game panel");
}

TEST_F(FacadeTest, TextAndByteFiles) {
  const fs::path file = mRoot / "plain.txt";
  WriteFile(file, "hello");
  EXPECT_EQ(ResourcesManager::LoadTextFile(file.string()), "hello");
  EXPECT_EQ(ResourcesManager::LoadByteFile(file.string()), (std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}));
  EXPECT_EQ(ResourcesManager::LoadTextFile(""), std::nullopt);
  EXPECT_EQ(ResourcesManager::LoadTextFile((mRoot / "none.txt").string()), std::nullopt);
  // A directory exists but is not a readable file, so it gives no value, just like an empty or
  // missing path.
  EXPECT_EQ(ResourcesManager::LoadByteFile(mRoot.string()), std::nullopt);
}

}  // namespace
}  // namespace ContentTest
