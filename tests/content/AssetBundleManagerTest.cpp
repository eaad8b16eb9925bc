/*
 * Runs the container's and the sub-games' package managers from launch to loaded asset, against
 * small content trees packed on the spot into a shipped and a writable folder. A test lays out
 * packages, PlayerPrefs keys and settings, steps the launch through Await, then checks the
 * manager's fields, the files on disk, the log and the loaded text. The word in words.txt tells
 * which build was served: "shipped" by default, "old" for an outdated writable one. Managers and
 * their package tables are reached through static members and outlive a single launch, so folders
 * and keys must be in place before a launch starts.
 */
#include "content/packages/AssetBundleManager.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <iostream>
#include <thread>

#include "content/packages/AssetBundleSubGameManager.h"
#include "content/packages/ContentPacker.h"
#include "content/paths/ContentPath.h"
#include "content/paths/OrderedTable.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/Scene.h"
#include "engine/native/NativeBridge.h"
#include "engine/native/SimulatedPlugin.h"
#include "engine/storage/AppFolders.h"
#include "engine/storage/PlayerPrefs.h"
#include "tests/content/ManagerFixture.h"
#include "tests/framework/BridgeFixture.h"

namespace ContentTest {
namespace {

using Engine::PlayerPrefs;
using nlohmann::json;

// Content of the container and of two sub-games, packed from source trees.
class ManagerTest : public ManagerFixture {
 protected:
  void SetUp() override {
    ManagerFixture::SetUp();
    // The plugin answers "1.0" under "18". The tests find the same text again in
    // Copied_Version_mainapp and in the key IsCleared_1.0, so a change here has to be made there
    // too.
    json table = {{"answers", {{ArboTest::kAndroidClass, {{"android_callaction_retstring", {{"18", "1.0"}}}}}}}};
    Engine::NativeBridge::SetPlugin(Engine::SimulatedPlugin::FromJson(table));
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp: the plugin goes first, the base fixture last.
    Engine::NativeBridge::SetPlugin(nullptr);
    ManagerFixture::TearDown();
  }


  // The container: a text package and a scene package; words says which build it is.
  void PackMain(const fs::path& out, uint32_t version, const std::string& words = "shipped") {
    // Version and words are part of the folder name, so builds packed in one test keep separate
    // sources: 5 with "shipped" uses main-src-5shipped, 3 with "old" uses main-src-3old.
    const fs::path src = mRoot / ("main-src-" + Engine::Format::UInt(version) + words);
    WriteFile(src / "Assets/MainApp/Common/words.txt", words);
    // The scene carries the name of its file without the extension; the scene test asks for it by
    // that name.
    WriteFile(src / "Assets/MainApp/Scenes/MainApp_Home.scene", R"({"name": "MainApp_Home", "objects": []})");
    // The scene package names mainapp/common as a dependency. The scene test relies on this when
    // it expects the text package in the table after loading nothing but the scene.
    json list = {{"game", "mainapp"},
                 {"version", version},
                 {"packages",
                  {{{"name", "mainapp/common"}, {"assets", {"Assets/MainApp/Common"}}},
                   {{"name", "mainapp/scenes"}, {"assets", {"Assets/MainApp/Scenes/MainApp_Home.scene"}},
                    {"dependencies", {"mainapp/common"}}}}}};
    WriteFile(src / "pack.json", list.dump());
    // A fatal assertion leaves only this helper. The test is marked as failed, but its body goes
    // on after the call.
    ASSERT_TRUE(Arbo::PackContent(src.string(), out.string()));
  }

  // A sub-game whose package depends on the container's "mainapp/common".
  void PackGame(const std::string& game, const fs::path& out) {
    const fs::path src = mRoot / (game + "-src");
    WriteFile(src / ("Assets/Game/" + game + "/UI/panel.txt"), game + " panel");
    // The text differs from the container's, so a read served from the sub-game's own build would
    // show up as a wrong word.
    WriteFile(src / "Assets/MainApp/Common/words.txt", "not the container's");
    // Package names are lower case while the source paths keep the caller's spelling: "Game001"
    // gives the package "game001/main" over Assets/Game/Game001/UI.
    const std::string lower = ContentPath::ToLower(game);
    // The container's package is listed here too, so the dependency names a member of the same
    // list. Removing its built file after packing leaves the written manifests as they are.
    json list = {{"game", game},
                 {"version", 1},
                 {"packages",
                  {{{"name", lower + "/main"}, {"assets", {"Assets/Game/" + game + "/UI"}},
                    {"dependencies", {"mainapp/common"}}},
                   {{"name", "mainapp/common"}, {"assets", {"Assets/MainApp/Common"}}}}}};
    WriteFile(src / "pack.json", list.dump());
    ASSERT_TRUE(Arbo::PackContent(src.string(), out.string()));
    // The dependency is the container's own: only its folder holds it.
    fs::remove(out / "mainapp/common");
  }

  // Shipped and writable container content are both version 5, so with the marker key absent a
  // launch finds nothing to copy. The sub-games exist in the writable folder alone, under lower
  // case folder names.
  void InstallAll() {
    PackMain(Shipped() / "mainapp", 5);
    PackMain(Installed() / "mainapp", 5);
    PackGame("Game001", Installed() / "game001");
    PackGame("Game002", Installed() / "game002");
  }


  // The container's manager, launched and stepped to its end.
  AssetBundleManager* LaunchMain() {
    // Instance() starts the first launch when it creates the manager. A true result from
    // WaitForLaunch means that the launch has ended, not that it worked, so callers check IsReady
    // themselves. EXPECT is used because ASSERT cannot stand in a function that returns a value.
    AssetBundleManager* main = AssetBundleManager::Instance();
    EXPECT_TRUE(Await([&] { return main->WaitForLaunch(); }));
    return main;
  }
  AssetBundleSubGameManager* LaunchGame(const std::string& game) {
    AssetBundleSubGameManager* sub = AssetBundleSubGameManager::Instance();
    // The result is dropped on purpose of reuse: Relaunch answers false when this very game is
    // already ready, and the manager then simply stays on it.
    sub->Relaunch(game, false);
    EXPECT_TRUE(Await([&] { return sub->WaitForLaunch(); }));
    return sub;
  }
  static std::string Text(const std::shared_ptr<Engine::TextAsset>& t) { return t ? t->text() : "<none>"; }
  // Tells from the log that the copy stage was entered, not that files were written: without hot
  // fix it is true although the shipped data stays untouched. A line from an earlier launch counts
  // as well, so clear the log between launches.
  bool Copied() const { return LogContains("mainapp  Start => CopyAllInitialFiles"); }
};

// Equal versions and no marker key: the launch goes straight to the writable content and logs no
// copy.
TEST_F(ManagerTest, MainAppWithNothingToCopyBecomesReady) {
  InstallAll();
  AssetBundleManager* main = LaunchMain();
  ASSERT_TRUE(main->IsReady);
  EXPECT_FALSE(main->IsFailed());
  EXPECT_EQ(main->ErrorCode, emErrorCode::None);
  EXPECT_EQ(main->GamePackName, "mainapp");
  EXPECT_EQ(main->Version, 5u);
  EXPECT_NE(main->MainManifest, nullptr);
  EXPECT_NE(main->ResourcesPackages, nullptr);
  EXPECT_FALSE(Copied());
  EXPECT_TRUE(LogContains("mainapp AssetbundleSubGameManager launch finish:mainapp"));
  // The file was packed as words.txt; asking for WORDS.txt shows that the lookup ignores case.
  EXPECT_EQ(Text(main->LoadAsset<Engine::TextAsset>("Assets/MainApp/Common/WORDS.txt")), "shipped");
  EXPECT_TRUE(main->IsExist("mainapp/common"));
  EXPECT_FALSE(main->IsExist("mainapp/none"));
  // The cache copy of the shipped manifest is gone again.
  EXPECT_FALSE(fs::exists(Common::GetCacheFileFullName("ResourcesManifest.cfg", "mainapp")));
  EXPECT_TRUE(LogOf(Engine::LogLevel::Error).empty());
}

// One row of the decision table. The values 0, -1 and null mean that the matching setup step is
// skipped, which leaves the content or the key absent. The shipped version is 5 in every row.
struct CopyCase {
  const char* name;
  int writableVersion;  // 0: no writable content
  int marker;           // -1: key absent
  bool singleGame;
  const char* copiedVersion;  // null: key absent
  bool realtime;
  // Also steers the setup: together with singleGame it switches hot fix off before the launch.
  bool expectCopy;
};

TEST_F(ManagerTest, CopyDecisionsByVersionAndMarker) {
  // Shipped 5 against writable 3 copies, against 7 it does not. At 5 against 5 the marker decides:
  // 0 copies, 1 or an absent key does not. A single-game app also compares the recorded app
  // version with the plugin's "1.0", so "0.9" forces a copy even though the writable 7 is newer
  // than 5.
  const CopyCase cases[] = {
      {"missing", 0, -1, false, nullptr, false, true},
      {"newer shipped", 3, -1, false, nullptr, false, true},
      {"equal, unfinished marker", 5, 0, false, nullptr, false, true},
      {"equal, finished marker", 5, 1, false, nullptr, false, false},
      {"equal, marker absent", 5, -1, false, nullptr, false, false},
      {"writable newer", 7, -1, false, nullptr, false, false},
      {"single game, app version changed", 7, 1, true, "0.9", false, true},
      {"single game, same app version", 7, 1, true, "1.0", false, false},
      {"missing, realtime hot fix", 0, -1, false, nullptr, true, true},
  };
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh folders, settings and store for every case, and no package loaded.
    ClearLog();
    // A row that copied leaves marker 1 and a recorded app version behind. Without this the rows
    // that need absent keys would start with those values.
    PlayerPrefs::DeleteAll();
    fs::remove_all(Installed());
    fs::remove_all(Shipped() / "mainapp");
    // The single-game copy row switches hot fix off further down, so each row has to switch it on
    // again.
    SetHotFix(true);
    // Unload comes before clear, because dropping the table entry does not unload the package in
    // the engine, and this row is about to pack new files under the same names. The table itself
    // can still be unset here.
    if (AssetBundleManager::assetbundleDic) {
      for (auto& [name, bundle] : *AssetBundleManager::assetbundleDic) bundle->Unload(false);
      AssetBundleManager::assetbundleDic->clear();
    }
    PackMain(Shipped() / "mainapp", 5);
    if (c.writableVersion) PackMain(Installed() / "mainapp", static_cast<uint32_t>(c.writableVersion), "old");
    if (c.marker >= 0) PlayerPrefs::SetInt("mainapp_CopyAllInitialFiles_IsFinished", c.marker);
    if (c.copiedVersion) PlayerPrefs::SetString("Copied_Version_mainapp", c.copiedVersion);
    SettingReader::ScriptableObject()->isSingleGameApp = c.singleGame;
    SettingReader::ScriptableObject()->IsRealtimeHotFix = c.realtime;
    // This row starts with hot fix off; the launch is expected to turn IsNeedHotFix on, which is
    // checked at the end of the row.
    if (c.singleGame && c.expectCopy) SetHotFix(false);

    // A manager left by an earlier row has to be told to launch again. Without one, Instance()
    // inside LaunchMain creates and launches it, by now with this row's folders and keys in place.
    if (AssetBundleManager::mInstance) AssetBundleManager::Instance()->Launch();
    AssetBundleManager* main = LaunchMain();
    ASSERT_TRUE(main->IsReady);
    EXPECT_EQ(Copied(), c.expectCopy);
    if (!c.expectCopy) {
      // The default -1 equals the row's code for an absent key, so one comparison covers both a
      // marker left at its value and a key that is still missing.
      EXPECT_EQ(PlayerPrefs::GetInt("mainapp_CopyAllInitialFiles_IsFinished", -1), c.marker);
    }
    // The load has to come before the log check for realtime rows: there the package is copied at
    // its first load, and that is what writes the line.
    const std::string words = Text(main->LoadAsset<Engine::TextAsset>("assets/mainapp/common/words.txt"));
    if (c.expectCopy) {
      // The manager serves the manifest it just copied.
      EXPECT_EQ(main->Version, 5u);
      // The default 0 differs from the expected 1, so a key that was not written fails the check.
      EXPECT_EQ(PlayerPrefs::GetInt("mainapp_CopyAllInitialFiles_IsFinished", 0), 1);
      EXPECT_EQ(PlayerPrefs::GetString("Copied_Version_mainapp", ""), "1.0");
      EXPECT_EQ(words, "shipped");
      EXPECT_TRUE(fs::is_regular_file(Installed() / "mainapp/ResourcesManifest.cfg"));
    } else {
      EXPECT_EQ(main->Version, static_cast<uint32_t>(c.writableVersion));
      EXPECT_EQ(words, "old");
    }
    if (c.singleGame && c.expectCopy) {
      EXPECT_TRUE(SettingReader::ScriptableObject()->IsNeedHotFix);
    }
    if (c.realtime) {
      EXPECT_TRUE(LogContains("mainapp    => CopyAllInitialFiles : mainapp/common"));
    }
  }
}

// A launch that keeps the data folder's copy says so once, naming both versions;
// a launch that copies says nothing of the kind.
TEST_F(ManagerTest, ALaunchThatKeepsTheDataFoldersCopyLogsOneLineNamingBothVersions) {
  // The null in line does two jobs: it says that no message is expected and that the launch must
  // copy instead. A text is searched for inside the log line, so a row may spell out just the part
  // that carries the two versions.
  const struct {
    const char* name;
    int writableVersion;  // 0: no writable content
    int marker;           // -1: key absent
    const char* line;     // nullptr: none
  } cases[] = {
      {"equal", 5, -1, "mainapp  COPY FALSE: the shipped version 5 is not newer than the data folder's version 5: "
                       "the shipped content is not copied"},
      {"equal, finished marker", 5, 1, "the shipped version 5 is not newer than the data folder's version 5"},
      {"writable newer", 7, -1, "the shipped version 5 is not newer than the data folder's version 7"},
      {"newer shipped", 3, -1, nullptr},
      {"equal, unfinished marker", 5, 0, nullptr},
      {"missing", 0, -1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The same reset as in the copy decision test, without the settings, since no row here changes
    // them.
    ClearLog();
    PlayerPrefs::DeleteAll();
    fs::remove_all(Installed());
    fs::remove_all(Shipped() / "mainapp");
    if (AssetBundleManager::assetbundleDic) {
      for (auto& [name, bundle] : *AssetBundleManager::assetbundleDic) bundle->Unload(false);
      AssetBundleManager::assetbundleDic->clear();
    }
    PackMain(Shipped() / "mainapp", 5);
    if (c.writableVersion) PackMain(Installed() / "mainapp", static_cast<uint32_t>(c.writableVersion), "old");
    if (c.marker >= 0) PlayerPrefs::SetInt("mainapp_CopyAllInitialFiles_IsFinished", c.marker);
    if (AssetBundleManager::mInstance) AssetBundleManager::Instance()->Launch();
    ASSERT_TRUE(LaunchMain()->IsReady);
    std::vector<std::string> lines;
    for (const std::string& line : LogOf(Engine::LogLevel::Info))
      if (line.find("COPY FALSE") != std::string::npos) lines.push_back(line);
    EXPECT_EQ(Copied(), c.line == nullptr);
    if (!c.line) {
      EXPECT_TRUE(lines.empty());
      continue;
    }
    // Fatal, because the next check reads lines[0]. It also rejects a launch that logs its
    // decision twice.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(c.line), std::string::npos) << lines[0];
  }
}

TEST_F(ManagerTest, RealtimeHotFixLeavesPackagesForTheirFirstLoad) {
  // Shipped 5 over writable 3 asks for a copy. With realtime hot fix the launch just clears the
  // old package, and the file arrives when an asset of it is wanted.
  PackMain(Shipped() / "mainapp", 5);
  PackMain(Installed() / "mainapp", 3, "old");
  SettingReader::ScriptableObject()->IsRealtimeHotFix = true;
  AssetBundleManager* main = AssetBundleManager::Instance();
  ASSERT_TRUE(Await([&] { return main->WaitForLaunch(); }));
  ASSERT_TRUE(main->IsReady);
  // The stale package is cleared away, the folder kept, nothing copied.
  EXPECT_TRUE(fs::is_directory(Installed() / "mainapp/mainapp"));
  EXPECT_FALSE(fs::exists(Installed() / "mainapp/mainapp/common"));
  // This load brings the package file into the writable folder, so the check for its absence has
  // to stay before it and the check for its presence after it.
  EXPECT_EQ(Text(main->LoadAsset<Engine::TextAsset>("assets/mainapp/common/words.txt")), "shipped");
  EXPECT_TRUE(fs::is_regular_file(Installed() / "mainapp/mainapp/common"));
}

// Two packages share the folder "mainapp/" and one lies at the game folder's
// top. A copy over an older version clears each place once, before any file is
// copied: a delete per package would take the package copied just before it
// in the shared folder, and for the top one the whole game folder with the
// configuration files copied first.
TEST_F(ManagerTest, ACopyKeepsEveryPackageOfASharedFolder) {
  // Like PackMain with a third package, mainapp_top, whose file lies beside the folder mainapp/
  // rather than inside it. The version goes into the texts so that the files of builds 3 and 5
  // differ.
  auto pack = [&](const fs::path& out, uint32_t version) {
    const fs::path src = mRoot / ("shared-src-" + Engine::Format::UInt(version));
    WriteFile(src / "Assets/MainApp/Common/words.txt", "words " + Engine::Format::UInt(version));
    WriteFile(src / "Assets/MainApp/Top/top.txt", "top " + Engine::Format::UInt(version));
    WriteFile(src / "Assets/MainApp/Scenes/MainApp_Home.scene", R"({"name": "MainApp_Home", "objects": []})");
    json list = {{"game", "mainapp"},
                 {"version", version},
                 {"packages",
                  {{{"name", "mainapp/common"}, {"assets", {"Assets/MainApp/Common"}}},
                   {{"name", "mainapp/scenes"}, {"assets", {"Assets/MainApp/Scenes"}}},
                   {{"name", "mainapp_top"}, {"assets", {"Assets/MainApp/Top"}}}}}};
    WriteFile(src / "pack.json", list.dump());
    ASSERT_TRUE(Arbo::PackContent(src.string(), out.string()));
  };
  pack(Shipped() / "mainapp", 5);
  pack(Installed() / "mainapp", 3);
  // No manifest lists this file, so it disappears only if the folder is cleared as a whole and not
  // package by package.
  WriteFile(Installed() / "mainapp/mainapp/stale", "left by an older layout");
  AssetBundleManager* main = LaunchMain();
  ASSERT_TRUE(main->IsReady);
  ASSERT_TRUE(Copied());
  std::vector<std::string> deletes;
  for (const std::string& line : LogOf(Engine::LogLevel::Info))
    if (line.find("Delete directory:") != std::string::npos) deletes.push_back(line);
  const std::string prefix = "mainapp   Delete directory:" + (Installed() / "mainapp").string();
  // Three packages give two deletes: mainapp/common and mainapp/scenes share the folder mainapp,
  // which is cleared once, while mainapp_top is removed by its own path and not by its parent, the
  // game folder.
  EXPECT_EQ(deletes, (std::vector<std::string>{prefix + "/mainapp", prefix + "/mainapp_top"}));
  EXPECT_FALSE(fs::exists(Installed() / "mainapp/mainapp/stale"));
  // Every file is the shipped one before anything loads.
  for (const char* file : {"AssetBundle", "ResourcesManifest.cfg", "mainapp/common", "mainapp/scenes", "mainapp_top"})
    EXPECT_EQ(ReadFile(Installed() / "mainapp" / file), ReadFile(Shipped() / "mainapp" / file)) << file;
  EXPECT_EQ(main->Version, 5u);
  EXPECT_EQ(Text(main->LoadAsset<Engine::TextAsset>("assets/mainapp/common/words.txt")), "words 5");
}

TEST_F(ManagerTest, WithoutHotFixNothingIsWrittenOntoTheShippedData) {
  PackMain(Shipped() / "mainapp", 5);
  // Marker 0 stands for an unfinished copy, the state that asks for a copy even when the versions
  // are equal.
  PlayerPrefs::SetInt("mainapp_CopyAllInitialFiles_IsFinished", 0);
  SetHotFix(false);
  // The write time is compared instead of the content, because rewriting the file with the same
  // bytes would go unnoticed otherwise.
  const auto before = fs::last_write_time(Shipped() / "mainapp/ResourcesManifest.cfg");
  AssetBundleManager* main = LaunchMain();
  ASSERT_TRUE(main->IsReady);
  EXPECT_TRUE(Copied());
  EXPECT_EQ(fs::last_write_time(Shipped() / "mainapp/ResourcesManifest.cfg"), before);
  EXPECT_EQ(PlayerPrefs::GetInt("mainapp_CopyAllInitialFiles_IsFinished", 0), 1);
  // The default "none" shows that the key was not written. With hot fix on, a finished copy
  // records "1.0" here.
  EXPECT_EQ(PlayerPrefs::GetString("Copied_Version_mainapp", "none"), "none");
  EXPECT_EQ(Text(main->LoadAsset<Engine::TextAsset>("assets/mainapp/common/words.txt")), "shipped");
}

TEST_F(ManagerTest, AFailedCopyLeavesTheMarkerAtZero) {
  PackMain(Shipped() / "mainapp", 5);
  // The shipped manifest lists a package the shipped data lacks.
  auto manifest = Common::LoadResourcesManifestByPath((Shipped() / "mainapp/ResourcesManifest.cfg").string());
  ASSERT_NE(manifest, nullptr);
  // The record exists in the manifest only; no file mainapp/lost is ever packed, so the copy
  // cannot complete.
  auto record = std::make_shared<ResourcesManifest::AssetBundle>();
  record->AssetBundleName = "mainapp/lost";
  manifest->RawData->AssetBundles->Set("mainapp/lost", record);
  // Written where writes may go, then put in the shipped place.
  ASSERT_TRUE(manifest->Save((Installed() / "lost.cfg").string()));
  // The target is already there from PackMain, and copy_file refuses an existing target without
  // this option.
  fs::copy_file(Installed() / "lost.cfg", Shipped() / "mainapp/ResourcesManifest.cfg", fs::copy_options::overwrite_existing);
  fs::remove(Installed() / "lost.cfg");

  AssetBundleManager* main = LaunchMain();
  EXPECT_TRUE(main->IsReady);
  // With the default 1, reading 0 proves that the marker was written. The next launch then sees an
  // unfinished copy and tries again, as the row with marker 0 in the decision table shows.
  EXPECT_EQ(PlayerPrefs::GetInt("mainapp_CopyAllInitialFiles_IsFinished", 1), 0);
  EXPECT_EQ(PlayerPrefs::GetString("Copied_Version_mainapp", "none"), "none");
  EXPECT_FALSE(LogContains("mainapp => CopyAllInitialFiles End"));
}

TEST_F(ManagerTest, TraversalNameInAWritableManifestIsRefused) {
  PackMain(Shipped() / "mainapp", 5);
  // An older writable version makes the launch clear the packages that the writable manifest
  // names, which is where the names added below come into play.
  PackMain(Installed() / "mainapp", 3, "old");
  WriteFile(Installed() / "victim/keep.txt", "keep");
  WriteFile(mRoot / "victim/keep.txt", "keep");
  const std::string path = (Installed() / "mainapp/ResourcesManifest.cfg").string();
  auto manifest = Common::LoadResourcesManifestByPath(path);
  ASSERT_NE(manifest, nullptr);
  // Package names are resolved below Installed()/mainapp. From there
  // "mainapp/../../victim/keep.txt" would reach Installed()/victim/keep.txt, and the second name
  // climbs one level more, above Installed(). The third tries the same with backslashes.
  for (const char* name : {"mainapp/../../victim/keep.txt", "mainapp/../../../victim", "mainapp\\..\\x"}) {
    auto record = std::make_shared<ResourcesManifest::AssetBundle>();
    record->AssetBundleName = name;
    manifest->RawData->AssetBundles->Set(name, record);
  }
  // Saving keeps version 3, so the shipped 5 still counts as newer and the copy does run.
  ASSERT_TRUE(manifest->Save(path));

  AssetBundleManager* main = LaunchMain();
  ASSERT_TRUE(main->IsReady);
  EXPECT_TRUE(fs::exists(Installed() / "victim/keep.txt"));
  EXPECT_TRUE(fs::exists(mRoot / "victim/keep.txt"));
  EXPECT_FALSE(LogOf(Engine::LogLevel::Error).empty());
  // The refused names serve only to clear: the shipped packages are in place.
  EXPECT_EQ(Text(main->LoadAsset<Engine::TextAsset>("assets/mainapp/common/words.txt")), "shipped");
  EXPECT_TRUE(fs::exists(Installed() / "mainapp/ResourcesManifest.cfg"));
}

TEST_F(ManagerTest, SubGamePackageLoadsItsContainerDependency) {
  InstallAll();
  AssetBundleManager* main = LaunchMain();
  // The mixed case name is accepted and stored in lower case as GamePackName.
  AssetBundleSubGameManager* sub = LaunchGame("Game001");
  ASSERT_TRUE(sub->IsReady);
  EXPECT_EQ(sub->GamePackName, "game001");
  EXPECT_EQ(Text(sub->LoadAsset<Engine::TextAsset>("Assets/Game/Game001/UI/panel.txt")), "Game001 panel");
  ASSERT_TRUE(AssetBundleManager::assetbundleDic);
  // Nothing has been loaded through main yet, so this entry comes from the sub-game's load. A
  // dependency of the container goes into the container's table, not into the sub-game's.
  EXPECT_EQ(AssetBundleManager::assetbundleDic->count("mainapp/common"), 1u);
  EXPECT_EQ(AssetBundleSubGameManager::assetbundleDic->count("game001/main"), 1u);
  EXPECT_EQ(AssetBundleSubGameManager::assetbundleDic->count("mainapp/common"), 0u);
  // The container's asset through the container's manager, and the fallback question.
  EXPECT_EQ(Text(main->LoadAsset<Engine::TextAsset>("assets/mainapp/common/words.txt")), "shipped");
  // Here the container holds the first path and Game001 has nothing at the second. In the next
  // check the container has no such asset, so there is nothing to fall back to.
  EXPECT_TRUE(AssetBundleSubGameManager::ShouldFallbackFromMain("assets/mainapp/common/words.txt",
                                                                "assets/game/game001/common/words.txt"));
  EXPECT_FALSE(AssetBundleSubGameManager::ShouldFallbackFromMain("assets/mainapp/none.txt", "x"));
  EXPECT_TRUE(sub->HasAsset("Assets/Game/Game001/UI/PANEL.txt"));
  // A manager answers for its own assets only: the container does not know the sub-game's panel,
  // even while both are ready.
  EXPECT_FALSE(main->HasAsset("assets/game/game001/ui/panel.txt"));
  // The sub-game's own folder answers IsExist.
  EXPECT_TRUE(sub->IsExist("game001/main"));
  EXPECT_FALSE(sub->IsExist("mainapp/common"));
}

TEST_F(ManagerTest, MissingDependencyFailsTheWholeLoad) {
  InstallAll();
  // The file goes from the writable and from the shipped folder, so it can be found in neither.
  // The versions stay equal, so the launch copies nothing and does not run into the gap.
  fs::remove(Installed() / "mainapp/mainapp/common");
  fs::remove(Shipped() / "mainapp/mainapp/common");
  LaunchMain();
  AssetBundleSubGameManager* sub = LaunchGame("game001");
  ASSERT_TRUE(sub->IsReady);
  EXPECT_EQ(sub->LoadAsset<Engine::TextAsset>("assets/game/game001/ui/panel.txt"), nullptr);
  EXPECT_TRUE(HasError("game001/main's Dependencie AssetBundle can't find. Name is mainapp/common!"));
  // The panel's own package is intact, yet it must not stay in the table after its dependency
  // failed, or a later load would find it there without what it needs.
  EXPECT_EQ(AssetBundleSubGameManager::assetbundleDic->count("game001/main"), 0u);
}

TEST_F(ManagerTest, AssetListedInTwoPackagesIsFoundInTheSecond) {
  InstallAll();
  const std::string path = (Installed() / "mainapp/ResourcesManifest.cfg").string();
  auto manifest = Common::LoadResourcesManifestByPath(path);
  ASSERT_NE(manifest, nullptr);
  // The scene package claims the text first, but does not hold it.
  auto* scenes = manifest->RawData->AssetBundles->Find("mainapp/scenes");
  auto* common = manifest->RawData->AssetBundles->Find("mainapp/common");
  ASSERT_TRUE(scenes && common);
  (*scenes)->Assets->push_back("assets/mainapp/common/words.txt");
  // The order of the table decides which package is asked first, so a new table is filled with the
  // scene package in front.
  OrderedTable<std::shared_ptr<ResourcesManifest::AssetBundle>> reordered;
  reordered.Set("mainapp/scenes", *scenes);
  reordered.Set("mainapp/common", *common);
  // The pointers scenes and common were obtained from the table replaced here, so they must not be
  // used after this line.
  manifest->RawData->AssetBundles = reordered;
  // The version is still 5 on both sides, so the launch keeps this edited manifest instead of
  // copying the shipped one over it.
  ASSERT_TRUE(manifest->Save(path));
  AssetBundleManager* main = LaunchMain();
  ASSERT_TRUE(main->IsReady);
  ASSERT_EQ(main->FindAllAssetBundleNameByAsset("assets/mainapp/common/words.txt"),
            (std::vector<std::string>{"mainapp/scenes", "mainapp/common"}));
  // The first package in the list has no such asset; the load must go on to the second instead of
  // giving up.
  EXPECT_EQ(Text(main->LoadAsset<Engine::TextAsset>("assets/mainapp/common/words.txt")), "shipped");
}

TEST_F(ManagerTest, SceneFromAPackageLoads) {
  InstallAll();
  AssetBundleManager* main = LaunchMain();
  ASSERT_TRUE(main->IsReady);
  EXPECT_TRUE(main->IsSceneExist("MainApp_Home"));
  EXPECT_TRUE(main->CheckIsSceneReady("MainApp_Home"));
  auto op = main->LoadSceneAsync("MainApp_Home", Engine::LoadSceneMode::Single);
  ASSERT_NE(op, nullptr);
  // The scene becomes active over several steps, so the operation is polled until it is done
  // before the active scene is read.
  ASSERT_TRUE(StepUntil([&] { return op->isDone(); }, 10));
  ASSERT_NE(Engine::SceneManager::GetActiveScene(), nullptr);
  EXPECT_EQ(Engine::SceneManager::GetActiveScene()->name(), "MainApp_Home");
  // Its dependency came with it.
  EXPECT_EQ(AssetBundleManager::assetbundleDic->count("mainapp/common"), 1u);
  // An unknown scene gives null at once, not an operation that a caller would wait on.
  EXPECT_EQ(main->LoadSceneAsync("Nowhere", Engine::LoadSceneMode::Single), nullptr);
}

TEST_F(ManagerTest, RelaunchForAnotherSubGameUnloadsThePreviousPackages) {
  InstallAll();
  LaunchMain();
  AssetBundleSubGameManager* sub = LaunchGame("game001");
  auto panel = sub->LoadAsset<Engine::TextAsset>("assets/game/game001/ui/panel.txt");
  ASSERT_NE(panel, nullptr);
  // The entry is copied out of the table so that the package can still be asked for its state
  // after the table has been emptied.
  auto bundle = AssetBundleSubGameManager::assetbundleDic->at("game001/main");

  EXPECT_FALSE(sub->Relaunch("game001", false));  // ready for the same name
  EXPECT_TRUE(sub->IsReady);
  EXPECT_TRUE(sub->Relaunch("Game002", false));
  EXPECT_FALSE(sub->IsReady);
  // The old packages go inside Relaunch itself, before the new launch has been stepped.
  EXPECT_TRUE(AssetBundleSubGameManager::assetbundleDic->empty());
  EXPECT_TRUE(bundle->isUnloaded());
  EXPECT_EQ(panel->text(), "Game001 panel");  // what was loaded stays
  ASSERT_TRUE(Await([&] { return sub->WaitForLaunch(); }));
  EXPECT_EQ(Text(sub->LoadAsset<Engine::TextAsset>("assets/game/game002/ui/panel.txt")), "Game002 panel");
  EXPECT_EQ(sub->LoadAsset<Engine::TextAsset>("assets/game/game001/ui/panel.txt"), nullptr);
  // The container keeps its packages for the whole run.
  EXPECT_EQ(AssetBundleManager::assetbundleDic->count("mainapp/common"), 1u);
  // The stored name is lower case and compared exactly.
  EXPECT_TRUE(sub->Relaunch("GAME002", false));
}

TEST_F(ManagerTest, ContainerRelaunchRefusesWhileLaunching) {
  InstallAll();
  AssetBundleManager* main = AssetBundleManager::Instance();
  // Creating the manager has already started a launch, so a relaunch is refused until that one has
  // ended.
  EXPECT_FALSE(main->Relaunch());
  ASSERT_TRUE(Await([&] { return main->WaitForLaunch(); }));
  main->LoadAsset<Engine::TextAsset>("assets/mainapp/common/words.txt");
  EXPECT_TRUE(main->Relaunch());
  EXPECT_FALSE(main->IsReady);
  // Unlike the sub-game manager, the container keeps its loaded packages across a relaunch; the
  // load before it put this entry there.
  EXPECT_EQ(AssetBundleManager::assetbundleDic->count("mainapp/common"), 1u);
  ASSERT_TRUE(Await([&] { return main->WaitForLaunch(); }));
  EXPECT_TRUE(main->IsReady);
}

TEST_F(ManagerTest, FailedLaunchesSetTheirCodes) {
  InstallAll();
  LaunchMain();
  AssetBundleSubGameManager* sub = AssetBundleSubGameManager::Instance();
  // Before its first launch the manager answers a load with null.
  EXPECT_EQ(sub->LoadAsset<Engine::TextAsset>("assets/game/game001/ui/panel.txt"), nullptr);  // never launched

  // No content at all: the engine manifest is missing.
  sub->Relaunch("nogame", true);
  ASSERT_TRUE(Await([&] { return sub->WaitForLaunch(); }));
  EXPECT_TRUE(sub->IsFailed());
  EXPECT_FALSE(sub->IsReady);
  EXPECT_EQ(sub->ErrorCode, emErrorCode::LoadMainManifestFailed);
  EXPECT_TRUE(LogContains("[AssetBundleError] - LoadMainManifestFailed\nnogame Can't load MainManifest file!"));
  EXPECT_TRUE(HasError("nogame  assetbundle manager Launch Fail!"));
  EXPECT_EQ(sub->LoadAsset<Engine::TextAsset>("x"), nullptr);
  EXPECT_FALSE(sub->CheckIsSceneReady("x"));
  EXPECT_TRUE(HasError("AssetBundleSubGameManager is not ready"));

  // The engine manifest without "ResourcesManifest.cfg".
  fs::remove(Installed() / "game001/ResourcesManifest.cfg");
  ClearLog();
  EXPECT_TRUE(sub->Relaunch("game001", false));
  ASSERT_TRUE(Await([&] { return sub->WaitForLaunch(); }));
  // The engine manifest was read and kept, and the launch failed at the second file. The code
  // therefore differs from the case above, where the first file was missing.
  EXPECT_EQ(sub->ErrorCode, emErrorCode::LoadResourcesManiFestFailed);
  EXPECT_NE(sub->MainManifest, nullptr);
  EXPECT_TRUE(LogContains("[AssetBundleError] - LoadResourcesManiFestFailed\ngame001 Can't load ResourcesInfo file!"));
  // Packages still load by name from the manifest that did load.
  EXPECT_NE(sub->LoadAssetBundle("game001/main"), nullptr);

  // A game name that leaves the content folder: refused, nothing created outside.
  ClearLog();
  EXPECT_TRUE(sub->Relaunch("../escape", false));
  ASSERT_TRUE(Await([&] { return sub->WaitForLaunch(); }));
  EXPECT_TRUE(sub->IsFailed());
  // The log was cleared just before, so the error belongs to this launch.
  EXPECT_FALSE(LogOf(Engine::LogLevel::Error).empty());
  EXPECT_FALSE(fs::exists(fs::path(Common::PATH()).parent_path() / "escape"));
}

TEST_F(ManagerTest, OneTimeCacheWipePerAppVersion) {
  InstallAll();
  SettingReader::ScriptableObject()->IsClearCache = true;
  WriteFile(Installed() / "game001/extra.txt", "x");
  const fs::path pictures = fs::path(Engine::AppFolders::temporaryCachePath()) / "game001/icon/a.png";
  WriteFile(pictures, "png");
  // The second name would lead out of the content folder; mDataDir still existing afterwards shows
  // that it was not followed.
  AssetBundleManager::GetGameListFunc = [] { return std::vector<std::string>{"game001", "../.."}; };
  AssetBundleManager* main = LaunchMain();
  // The hook is static and outlives the test, so it is taken back before a fatal assertion could
  // end the body.
  AssetBundleManager::GetGameListFunc = nullptr;
  EXPECT_TRUE(LogContains("Delete cached assetbundle: True"));
  EXPECT_FALSE(fs::exists(Installed() / "game001"));
  EXPECT_FALSE(fs::exists(pictures));
  EXPECT_TRUE(fs::exists(mDataDir));
  // The app version is part of the key, so the wipe is done once for "1.0" and a different version
  // would have its own key.
  EXPECT_EQ(PlayerPrefs::GetInt("IsCleared_1.0", 0), 1);
  // The container's content came back from the shipped data.
  ASSERT_TRUE(main->IsReady);
  // The wipe took the container's writable content too, which makes this launch the case of
  // missing content: it copies.
  EXPECT_TRUE(Copied());
  // The line of the first wipe has to go, or the check after the relaunch would find it.
  ClearLog();
  WriteFile(Installed() / "game001/extra.txt", "x");
  EXPECT_TRUE(main->Relaunch());
  EXPECT_FALSE(LogContains("Delete cached assetbundle"));
  EXPECT_TRUE(fs::exists(Installed() / "game001/extra.txt"));
}

}  // namespace
}  // namespace ContentTest
