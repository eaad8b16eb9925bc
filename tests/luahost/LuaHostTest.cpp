/*
 * Drives two Lua hosts, XLuaManagerMain for the main app and XLuaManager for a sub-game, and
 * checks what scripts and the log show afterwards. Tests write scripts and content packs first,
 * because creating a host through Instance() already runs CommonMain, GameMain and GameMain.Start.
 * They then step frames or restart the host, and read Lua globals back through Get or count log
 * entries. HasGameStart, CurrentGameFolder and the Lua environment belong to the host classes, so
 * a test has to name the host class it asks.
 */
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "framework/core/SettingReader.h"
#include "luahost/LuaUpdater.h"
#include "tests/luahost/HostFixture.h"

namespace LuaHostTest {
namespace {

using Engine::Lua::LuaValue;

class LuaHostTest : public HostFixture {};

// What a require answers: the module's marker and where the loader found it.
template <class H>
std::string Required(const std::string& module) {
  // Lua 5.4's require returns the module's value and then the loader data, here the path. The
  // module has to return a string, as the two are joined with "..". The name is pasted into a
  // quoted Lua literal unescaped, so it must not hold a quote or a backslash.
  auto r = HostFixture::Run<H>("local m, where = require('" + module + "') return m .. ' @ ' .. where");
  // A run that fails or returns nothing gives "", so the caller sees a plain mismatch instead of
  // an index past the end.
  return r.empty() ? "" : r[0].AsString();
}

struct SearchCase {
  const char* module;
  const char* expected;  // marker @ rewritten path
};

TEST_F(LuaHostTest, ContainerModulesSearchBuiltInThenMainAppContent) {
  // "order" exists both here and in the pack below with different markers, so the marker in the
  // answer tells which copy won.
  WriteScript("order", "return 'builtin'");
  WriteScript("ui/main", "return 'builtin ui'");
  Pack("mainapp", {{"Assets/MainApp/LuaScripts/order.lua.txt", "return 'content'"},
                   {"Assets/MainApp/LuaScripts/packed.lua.txt", "return 'content'"},
                   {"Assets/MainApp/Extra/third.lua.txt", "return 'by path'"}});
  LaunchMain();
  const SearchCase cases[] = {
      {"order", "builtin @ order"},                   // 1: built-in before any content
      {"ui.main", "builtin ui @ ui/main"},            // dots are folders
      {"packed", "content @ packed.lua.txt"},         // 2: containerPathFolder
      {"Assets.MainApp.Extra.third", "by path @ Assets/MainApp/Extra/third.lua.txt"},  // 3: the path itself
  };
  // Lua caches a module under its name, so the cases use different names; a repeated name would be
  // answered from the cache without a search.
  for (const SearchCase& c : cases) EXPECT_EQ(Required<XLuaManagerMain>(c.module), c.expected) << c.module;
  // The loader itself, as Lua reaches it.
  auto r = Run<XLuaManagerMain>("return CS.XLuaManagerMain.CustomLoader('packed')");
  // The loader gives two values, the text and the rewritten path. The text is the source itself,
  // "return 'content'", and not the 'content' that running it would give. The size is asserted
  // because both entries are indexed below.
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].AsString(), "return 'content'");
  EXPECT_EQ(r[1].AsString(), "packed.lua.txt");
}

TEST_F(LuaHostTest, ContainerFolderComesFromLua) {
  Pack("mainapp", {{"Assets/MainApp/Other/moved.lua.txt", "return 'moved'"}});
  LaunchMain();
  // The folder changes after the launch, so the loader has to read the static field when it
  // searches and not keep the value it had at launch. The reported path is relative to that
  // folder: "moved.lua.txt", without "Assets/MainApp/Other/".
  Run<XLuaManagerMain>("CS.XLuaManagerMain.containerPathFolder = 'Assets/MainApp/Other/'");
  EXPECT_EQ(XLuaManagerMain::containerPathFolder, "Assets/MainApp/Other/");
  EXPECT_EQ(Required<XLuaManagerMain>("moved"), "moved @ moved.lua.txt");
}

// The search order is the reverse of the main host's for its first two places: "order" is in both
// and the sub-game's copy wins here, whereas the main host takes the built-in one. The third
// place, the path itself, is the same for both.
TEST_F(LuaHostTest, SubGameModulesSearchItsContentThenBuiltIn) {
  WriteScript("order", "return 'builtin'");
  WriteScript("shared", "return 'builtin'");
  Pack("mainapp", {{"Assets/MainApp/LuaScripts/unused.lua.txt", "return 'main'"}});
  Pack("Game001", {{"Assets/Game/Game001/LuaScripts/order.lua.txt", "return 'game'"},
                   {"Assets/Game/Game001/LuaScripts/x/y.lua.txt", "return 'game xy'"},
                   {"Assets/Game/Game001/Extra/third.lua.txt", "return 'by path'"}});
  LaunchMain();
  LaunchSubGame();
  const SearchCase cases[] = {
      {"order", "game @ order.lua.txt"},  // 1: the sub-game's content before the built-in one
      {"x.y", "game xy @ x/y.lua.txt"},
      {"shared", "builtin @ shared.lua.txt"},  // 2: built-in; the path is rewritten all the same
      {"Assets.Game.Game001.Extra.third", "by path @ Assets/Game/Game001/Extra/third.lua.txt"},  // 3
  };
  for (const SearchCase& c : cases) EXPECT_EQ(Required<XLuaManager>(c.module), c.expected) << c.module;
  EXPECT_EQ(XLuaManager::CurrentGameFolder, "Game001");
  EXPECT_EQ(XLuaManager::gamePathFolder(), "Assets/Game/Game001/LuaScripts/");
}

TEST_F(LuaHostTest, AMissingModuleLogsEveryPathAndFailsTheRequire) {
  XLuaManagerMain* main = XLuaManagerMain::Instance();
  // Creating the host may log by itself, so the log is emptied first and the counts below belong
  // to the one LoadScript call.
  ClearLog();
  main->LoadScript("no.such");
  EXPECT_EQ(ErrorCount("Load lua script error with all paths:no/such.lua.txt"), 1);
  EXPECT_EQ(ErrorCount("xLua exception : "), 1);
  EXPECT_EQ(ErrorCount("module 'no.such' not found"), 1);
}

TEST_F(LuaHostTest, CreationRunsCommonMainThenGameMainStart) {
  // CommonMain runs before GameMain exists. tostring turns the unset global into the text "nil"; a
  // bare nil would end the list there and be missing from the joined trace.
  WriteScript("CommonMain", "Trace = {'common', tostring(GameMain)}");
  WriteScript("GameMain", R"(
    table.insert(Trace, 'gamemain')
    GameMain = {Start = function() table.insert(Trace, 'start') end})");
  XLuaManagerMain* main = XLuaManagerMain::Instance();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(Get<XLuaManagerMain>("table.concat(Trace, ',')").AsString(), "common,nil,gamemain,start");
  EXPECT_TRUE(XLuaManagerMain::HasGameStart);
  EXPECT_FALSE(XLuaManager::HasGameStart);  // each host class has its own
  // The starter installed the exports and leaves with its first frame.
  EXPECT_TRUE(Get<XLuaManagerMain>("CS.XLuaManagerMain ~= nil and CS.PromiseArbo ~= nil").AsBool());
  // This has to be asked before any frame is stepped, because the starter object is gone after the
  // steps below.
  ASSERT_NE(Engine::GameObject::Find("LuaEnvStarter(Clone)"), nullptr);
  Step(2);
  EXPECT_EQ(Engine::GameObject::Find("LuaEnvStarter(Clone)"), nullptr);
  EXPECT_EQ(main->gameObject()->GetParent(), Engine::GameObject::Find("Boot"));
}

TEST_F(LuaHostTest, WithoutTheStarterTemplateTheHostStillRuns) {
  // The template is looked for while the host is created, so it has to be removed before
  // Instance(). Its absence costs one logged error, and GameMain.Start still runs once.
  fs::remove(mAppDir / "Resources/LuaEnvStarter.prefab");
  XLuaManagerMain::Instance();
  EXPECT_EQ(ErrorCount("You haven't generated xlua wrap classes!!!"), 1);
  EXPECT_EQ(Get<XLuaManagerMain>("StartRuns").AsInt(), 1);
}

// HasGameStart says that the start was carried out, not that it succeeded: it is set even though
// GameMain.Start raised an error.
TEST_F(LuaHostTest, StartErrorsAreLoggedAndTheGameCountsAsStarted) {
  WriteScript("GameMain", "GameMain = {Start = function() error('start failed') end}");
  XLuaManagerMain::Instance();
  EXPECT_EQ(ErrorCount("start failed"), 1);
  EXPECT_TRUE(XLuaManagerMain::HasGameStart);
}

TEST_F(LuaHostTest, UpdateFunctionsAreTheGlobalsCommonMainLeft) {
  WriteScript("CommonMain", R"(
    Calls = {}
    function Update(dt, udt) table.insert(Calls, string.format('U %.4f %.4f', dt, udt)) end
    function FixedUpdate(fdt) table.insert(Calls, string.format('F %.2f', fdt)) end)");
  // Defined or replaced after CommonMain: never called.
  WriteScript("GameMain", R"(
    function Update() table.insert(Calls, 'replaced') end
    function LateUpdate() table.insert(Calls, 'late') end
    GameMain = {Start = function() end})");
  XLuaManagerMain::Instance();
  // Half speed makes the scaled and unscaled frame times differ, 0.0083 against 0.0167, so swapped
  // arguments would show in the recorded text.
  Engine::Time::SetTimeScale(0.5f);
  Step(3);
  std::vector<std::string> calls;
  auto table = Get<XLuaManagerMain>("Calls").AsTable();
  // Lua lists count from 1, so the loop runs up to and including Length().
  for (int64_t i = 1; i <= table.Length(); ++i) calls.push_back(table.Get(i).AsString());
  int updates = 0, fixed = 0;
  for (const std::string& c : calls) {
    EXPECT_NE(c, "replaced");
    EXPECT_NE(c, "late");
    if (c == "U 0.0083 0.0167") ++updates;
    if (c == "F 0.02") ++fixed;
  }
  EXPECT_EQ(updates, 3);
  // The two known forms have to account for every recorded call, so a call with any other time
  // value fails here.
  EXPECT_EQ(fixed + updates, static_cast<int>(calls.size()));
  // Three frames at half speed are 3 x 0.0083 = 0.025 s of scaled time, more than one fixed step
  // of 0.02 s. Only a lower bound is checked, since the exact number depends on the time already
  // accumulated.
  EXPECT_GE(fixed, 1);
}

// An ordinary error does not unhook a frame function. Count is raised before the error, so a value
// of 2 and the text "boom 2" prove that the second frame called Update again.
TEST_F(LuaHostTest, AFailingUpdateIsLoggedAndCalledAgain) {
  WriteScript("CommonMain", R"(
    Count = 0
    function Update() Count = Count + 1 error('boom ' .. Count) end
    function LateUpdate() error('late boom') end)");
  XLuaManagerMain::Instance();
  Step(2);
  EXPECT_EQ(Get<XLuaManagerMain>("Count").AsInt(), 2);
  EXPECT_EQ(ErrorCount("luaUpdate err : "), 2);
  EXPECT_EQ(ErrorCount("boom 2"), 1);
  EXPECT_EQ(ErrorCount("luaLateUpdate err : "), 2);
  // Two functions fail in each of two frames and each failure brings its own traceback, 2 x 2 = 4.
  EXPECT_EQ(ErrorCount("stack traceback"), 4);
}

// An unreachable table carries a finalizer that notes the current frame and arms the next such
// table, so Collected lists the frames in which a collection reached it. The collection before
// Arm() clears what the set-up left behind. With 250 frames the list has to be exactly 100 and
// 200; a collection in any other frame would add an entry.
TEST_F(LuaHostTest, AFullCollectionRunsOnEveryHundredthFrame) {
  // One basic collector step per tick and 50,000 live tables: a cycle cannot
  // end through the ticks within these frames, only through a full collection.
  WriteScript("CommonMain", R"(
    collectgarbage('incremental', 0, 1, 1)
    Keep = {} for i = 1, 50000 do Keep[i] = {} end
    Collected = {}
    function Arm()
      setmetatable({}, {__gc = function() table.insert(Collected, CS.Engine.Time.frameCount) Arm() end})
    end
    collectgarbage()
    Arm())");
  XLuaManagerMain::Instance();
  Step(250);
  EXPECT_EQ(Get<XLuaManagerMain>("table.concat(Collected, ',')").AsString(), "100,200");
}

TEST_F(LuaHostTest, SafeDoStringLogsOnlyWhenAsked) {
  XLuaManagerMain* main = XLuaManagerMain::Instance();
  ClearLog();
  // One text fails to compile and the other fails while running; with the flag off neither may
  // reach the error log.
  main->SafeDoString("this is not lua", false);
  main->SafeDoString("error('quiet')", false);
  EXPECT_TRUE(LogOf(Engine::LogLevel::Error).empty());
  main->SafeDoString("this is not lua", true);
  auto errors = LogOf(Engine::LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("xLua exception : [string \"chunk\"]:1:", 0), 0u) << errors[0];
  // Text runs in the global scope.
  main->SafeDoString("Shared = 7", true);
  EXPECT_EQ(Get<XLuaManagerMain>("Shared").AsInt(), 7);
}

// LoadScript goes through the module cache, so the second call does not run the text and Loads
// stays 1. ReloadScript has to get past the cached entry, which brings Loads to 2.
TEST_F(LuaHostTest, ReloadScriptRunsTheModuleAgain) {
  WriteScript("counted", "Loads = (Loads or 0) + 1 return true");
  XLuaManagerMain* main = XLuaManagerMain::Instance();
  main->LoadScript("counted");
  main->LoadScript("counted");
  EXPECT_EQ(Get<XLuaManagerMain>("Loads").AsInt(), 1);
  main->ReloadScript("counted");
  EXPECT_EQ(Get<XLuaManagerMain>("Loads").AsInt(), 2);
}

TEST_F(LuaHostTest, SceneLoadsReachGameMainWithTheNameAsIs) {
  WriteScript("GameMain", R"(
    Levels = {}
    GameMain = {Start = function() end, OnLevelWasLoaded = function(name) table.insert(Levels, name) end})");
  // The scene source has to be in place before the loads below, which find their scenes as files
  // in Resources/Scenes.
  Engine::Resources::InstallSceneSource();
  // Put in unescaped, the first would end the literal and run the rest as code.
  const std::vector<std::string> names = {"Plain", "x\") Hacked = true --", "two\nlines\t'q' \x01"};
  // The names are file names too, so the file system has to accept quotes, a newline and a control
  // character.
  for (const std::string& name : names) WriteAppFile("Resources/Scenes/" + name + ".scene", R"({"roots": []})");
  XLuaManagerMain::Instance();
  for (const std::string& name : names) {
    // Additive loading keeps what is already loaded. The step after each request lets that load
    // finish, so the names arrive in the order of the list.
    Engine::SceneManager::LoadSceneAsync(name, Engine::LoadSceneMode::Additive);
    Step();
  }
  auto levels = Get<XLuaManagerMain>("Levels").AsTable();
  ASSERT_EQ(levels.Length(), 3);
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(levels.Get(static_cast<int64_t>(i + 1)).AsString(), names[i]);
  // If the second name had been run as code, this global would be true.
  EXPECT_TRUE(Get<XLuaManagerMain>("Hacked").IsNil());
}

TEST_F(LuaHostTest, ADestroyedHostIsNotCalledOnSceneLoads) {
  Engine::Resources::InstallSceneSource();
  WriteAppFile("Resources/Scenes/Next.scene", R"({"roots": []})");
  XLuaManagerMain* main = XLuaManagerMain::Instance();
  main->DestroySelf();
  // The destruction takes effect with the frame, so it has to pass before the scene load;
  // otherwise the load could still meet a living host.
  Step();
  Engine::SceneManager::LoadSceneAsync("Next");
  Step(2);
  // The field is read directly because Instance() would create a new host and hide the result.
  EXPECT_EQ(XLuaManagerMain::mInstance.Get(), nullptr);
}

TEST_F(LuaHostTest, QuitReachesGameMainOnce) {
  // The script reports through the engine's log and not through a global, so the check needs no
  // Lua environment after the quit.
  WriteScript("GameMain", R"(
    GameMain = {Start = function() end,
                OnApplicationQuit = function() CS.Engine.Debug.Log('quit seen') end})");
  XLuaManagerMain::Instance();
  Engine::Application::Quit();
  Step();
  EXPECT_EQ(LogCount("quit seen"), 1);
}

TEST_F(LuaHostTest, ASecondHostComponentIsDroppedWithoutRunningTheScripts) {
  XLuaManagerMain* first = XLuaManagerMain::Instance();
  Engine::GameObject::Create("extra")->AddComponent<XLuaManagerMain>();
  EXPECT_EQ(LogCount("Destroy unused instances of XLuaManagerMain"), 1);
  EXPECT_EQ(Get<XLuaManagerMain>("StartRuns").AsInt(), 1);
  EXPECT_EQ(Get<XLuaManagerMain>("CommonMainRuns").AsInt(), 1);
  Step();
  // The dropped component must not clear the shared instance when it goes, so the first host is
  // asked for again after a frame.
  EXPECT_EQ(XLuaManagerMain::Instance(), first);
}

TEST_F(LuaHostTest, TheFirstSubGameHostTakesTheSettingsGameName) {
  // The name is taken when the first sub-game host is created, so it has to be set before
  // Instance(). Creation then passes it on to both ResourcesManager::GAME_FOLDER and
  // CurrentGameFolder.
  SettingReader::ScriptableObject()->GameName = "Game042";
  XLuaManager::Instance();
  EXPECT_EQ(ResourcesManager::GAME_FOLDER, "Game042");
  EXPECT_EQ(XLuaManager::CurrentGameFolder, "Game042");
}

TEST_F(LuaHostTest, RestartGameRebuildsOnlyForAnotherFolder) {
  Pack("mainapp", {{"Assets/MainApp/LuaScripts/unused.lua.txt", "return 1"}});
  Pack("Game001", {{"Assets/Game/Game001/LuaScripts/GameMain.lua.txt",
                    "GameMain = {Start = function() StartRuns = (StartRuns or 0) + 1 end}"}});
  LaunchMain();
  LaunchSubGame();
  XLuaManager* sub = XLuaManager::Instance();
  // Kept so that the old environment can still be compared and asked whether it is closed after
  // the host has let go of it.
  auto before = sub->luaEnv;
  Engine::MonoBehaviour* runner = Host();

  // The current folder is already the wanted one, "Game001", so the routine ends after one frame
  // and leaves the environment alone.
  Engine::RoutineHandle same = runner->StartCoroutine(sub->RestartGame());
  EXPECT_TRUE(same.IsRunning());
  Step();
  EXPECT_FALSE(same.IsRunning());  // one frame
  EXPECT_EQ(sub->luaEnv, before);

  // Quitting only empties CurrentGameFolder. That makes it differ from the wanted "Game001", which
  // is what turns the next restart into a rebuild.
  sub->QuitGame();
  EXPECT_EQ(XLuaManager::CurrentGameFolder, "");
  EXPECT_EQ(sub->luaEnv, before);  // still running until the restart
  Engine::RoutineHandle rebuilt = runner->StartCoroutine(sub->RestartGame());
  EXPECT_EQ(sub->luaEnv, nullptr);  // disposed at once, rebuilt after the content launch
  EXPECT_TRUE(before->IsClosed());
  ASSERT_TRUE(Await([&] { return !rebuilt.IsRunning(); }));
  ASSERT_NE(sub->luaEnv, nullptr);
  EXPECT_NE(sub->luaEnv, before);
  // The script adds to StartRuns, so 1 and not 2 shows that the globals began afresh in the new
  // environment.
  EXPECT_EQ(Get<XLuaManager>("StartRuns").AsInt(), 1);
  EXPECT_TRUE(XLuaManager::HasGameStart);
  EXPECT_EQ(XLuaManager::CurrentGameFolder, "Game001");
}

TEST_F(LuaHostTest, RestartGameWaitsForTheSubGameContent) {
  XLuaManager* sub = XLuaManager::Instance();  // folder "GameTemplate", content not launched
  // Only the wanted folder changes here; the restart below sees that it differs from the host's
  // own and drops the environment before it waits for the content.
  ResourcesManager::SetGameFolderName("Game001");
  Engine::RoutineHandle restart = Host()->StartCoroutine(sub->RestartGame());
  Step(5);
  EXPECT_TRUE(restart.IsRunning());
  EXPECT_EQ(sub->luaEnv, nullptr);
  // No scene call and no tick without an environment.
  sub->SafeDoString("error('never')", true);
  EXPECT_EQ(ErrorCount("never"), 0);
  // A launch that fails ends the wait like one that succeeds.
  AssetBundleSubGameManager::Instance()->Relaunch("Game001", false);
  ASSERT_TRUE(Await([&] { return !restart.IsRunning(); }));
  EXPECT_TRUE(AssetBundleSubGameManager::Instance()->IsFailed());
  ASSERT_NE(sub->luaEnv, nullptr);
  EXPECT_EQ(Get<XLuaManager>("StartRuns").AsInt(), 1);
}

// Closing the environment in the middle of the call would pull the Lua state from under the
// running script, so the closing has to wait until the text has ended. The assignment after
// RestartGame() still has to run, and the empty error log shows that nothing broke on the way.
TEST_F(LuaHostTest, AScriptMayRestartItsOwnHost) {
  XLuaManager* sub = XLuaManager::Instance();
  auto before = sub->luaEnv;
  ClearLog();
  // QuitGame() comes first because a restart with an unchanged folder would keep the environment.
  sub->SafeDoString("local host = CS.XLuaManager.Instance host:QuitGame() host:RestartGame() Went = 'on'", true);
  EXPECT_TRUE(before->IsClosed());  // once the text had run to its end
  EXPECT_EQ(sub->luaEnv, nullptr);
  EXPECT_TRUE(LogOf(Engine::LogLevel::Error).empty());
  AssetBundleSubGameManager::Instance()->Relaunch(XLuaManager::CurrentGameFolder, false);
  ASSERT_TRUE(Await([&] { return sub->luaEnv != nullptr; }));
  EXPECT_EQ(Get<XLuaManager>("StartRuns").AsInt(), 1);
}

// Unlike RestartGame, this works within the call: the new environment is there as soon as Restart
// returns. Ticks is 1 after one frame only if the host fetched Update anew; a function kept from
// the closed environment could not raise it.
TEST_F(LuaHostTest, RestartRebuildsTheEnvironmentInPlace) {
  WriteScript("CommonMain", "Builds = 1 function Update() Ticks = (Ticks or 0) + 1 end");
  XLuaManagerMain* main = XLuaManagerMain::Instance();
  auto before = main->luaEnv;
  main->Restart();
  EXPECT_TRUE(before->IsClosed());
  ASSERT_NE(main->luaEnv, nullptr);
  Step();
  EXPECT_EQ(Get<XLuaManagerMain>("Ticks").AsInt(), 1);
  EXPECT_EQ(Get<XLuaManagerMain>("StartRuns").AsInt(), 1);
}

}  // namespace
}  // namespace LuaHostTest
