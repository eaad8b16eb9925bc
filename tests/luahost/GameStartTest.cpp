/*
 * Exercises the way from a catalogue to a running sub-game, and the launch routine that brings up
 * the container around it. The first fixture publishes a catalogue and packs small Lua games, then
 * the tests read back Lua globals, callback counts and log lines to see what a start did. The
 * second builds on it with a root template and a launcher object, and ends with text posted over
 * HTTP to the debug console. Loading spreads over frames, so results are awaited before they are
 * checked. The catalogue and the address function are static state, cleared around each test.
 */
#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "content/paths/Common.h"
#include "content/packages/ILoadPattern.h"
#include "content/packages/SceneResourcesManager.h"
#include "content/catalogue/SummaryModel.h"
#include "engine/console/DebugConsole.h"
#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/core/Limits.h"
#include "framework/core/RuntimeDebug.h"
#include "framework/core/QVApplication.h"
#include "framework/core/SettingReader.h"
#include "luahost/ArboGameLauncher.h"
#include "luahost/GameLaunch.h"
#include "luahost/GameManager.h"
#include "tests/luahost/HostFixture.h"
#include "tests/support/HangGuard.h"

namespace LuaHostTest {
namespace {

class GameStartTest : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    // Both statics outlive a fixture object. WakeInstallsTheContentAddressRule expects the
    // function to be empty at its start, so one left over from an earlier test would make it fail.
    Common::GetAssetBundleDownloadURLBySubGameFunc = nullptr;
    MainApp::SummaryModel::Instance.reset();
  }
  void TearDown() override {
    // Cleared before the base class tears down its part, the reverse of the order in SetUp.
    MainApp::SummaryModel::Instance.reset();
    Common::GetAssetBundleDownloadURLBySubGameFunc = nullptr;
    HostFixture::TearDown();
  }
  // A catalogue with sub-game versions and the main app's version.
  static void Catalogue(int64_t mainVersion, const std::vector<std::pair<std::string, int64_t>>& games) {
    auto summary = std::make_shared<MainApp::SummaryModel>();
    summary->mainapp = std::make_shared<MainApp::MainAppResInfo>();
    summary->mainapp->version = mainVersion;
    // The game table starts out absent and has to be created before Set can be reached through it.
    // With an empty list it is still there, just without entries.
    summary->gameconfig.emplace();
    for (const auto& [name, version] : games) {
      auto entry = std::make_shared<MainApp::AppResInfo>();
      entry->version = version;
      summary->gameconfig->Set(name, entry);
    }
    MainApp::SummaryModel::Instance = summary;
  }
  // A sub-game whose GameMain says which game it is and counts its starts.
  void PackGame(const std::string& game) {
    // The counter lives in a Lua global, so it tells environments apart: the first start in a new
    // one gives 1, a second start in the same one would give 2.
    Pack(game, {{"Assets/Game/" + game + "/LuaScripts/GameMain.lua.txt",
                 "Which = '" + game + "'\nGameMain = {Start = function() Starts = (Starts or 0) + 1 end}"}});
  }
};

// Game g has its own entry and gets 12, while other has none and falls back to the main version 7.
// The second case shows that a trailing slash on the base does not become a double one.
TEST_F(GameStartTest, ContentAddressTakesTheCatalogueVersionOrTheMainApps) {
  Catalogue(7, {{"g", 12}});
  struct Case {
    const char* url;
    const char* game;
    const char* expected;
  } cases[] = {
      {"http://b/res", "g", "http://b/res/game/g/12/AssetBundle/"},
      {"http://b/res/", "g", "http://b/res/game/g/12/AssetBundle/"},
      {"http://b/res", "other", "http://b/res/game/other/7/AssetBundle/"},
  };
  for (const Case& c : cases) EXPECT_EQ(GameManager::CalcAssetBundleDownloadURLBySubGame(c.url, c.game), c.expected);
  // Without a base the result is an empty string, not a path that begins at /game, and the log
  // says why.
  EXPECT_EQ(GameManager::CalcAssetBundleDownloadURLBySubGame("", "g"), "");
  EXPECT_TRUE(LogContains("empty base address"));
}

TEST_F(GameStartTest, WakeInstallsTheContentAddressRule) {
  EXPECT_FALSE(Common::GetAssetBundleDownloadURLBySubGameFunc);
  // The first Instance call in this test is what fills the function checked as empty above.
  ASSERT_NE(GameManager::Instance(), nullptr);
  ASSERT_TRUE(Common::GetAssetBundleDownloadURLBySubGameFunc);
  // Published after the rule was installed, so the 3 in the address shows that the catalogue is
  // read at each call and not captured at installation.
  Catalogue(3, {});
  EXPECT_EQ(Common::GetAssetBundleDownloadURLBySubGameFunc("http://s", "x"), "http://s/game/x/3/AssetBundle/");
}

TEST_F(GameStartTest, StartingAnotherGameRelaunchesAndRebuildsBeforeTheCallback) {
  LaunchQuietMain();
  PackGame("Game001");
  PackGame("Game002");
  GameManager* manager = GameManager::Instance();
  int callbacks = 0;
  // Added once and kept for both starts, so the count goes 1, then 2. The Lua globals are read
  // only after the callback has been seen, which is how the test knows the new environment is
  // ready by then.
  manager->onStartGameCallback.Add([&] { ++callbacks; });

  manager->StartGame("Game001");
  ASSERT_TRUE(Await([&] { return callbacks == 1; }));
  EXPECT_EQ(Get<XLuaManager>("Which").AsString(), "Game001");
  // The pack name is stored in lower case although the game was started as Game001.
  EXPECT_EQ(AssetBundleSubGameManager::Instance()->GamePackName, "game001");

  manager->StartGame("Game002");
  ASSERT_TRUE(Await([&] { return callbacks == 2; }));
  EXPECT_EQ(Get<XLuaManager>("Which").AsString(), "Game002");
  EXPECT_EQ(Get<XLuaManager>("Starts").AsInt(), 1);  // a fresh environment
  EXPECT_EQ(AssetBundleSubGameManager::Instance()->GamePackName, "game002");
}

TEST_F(GameStartTest, StartingTheRunningGameKeepsItsEnvironment) {
  LaunchQuietMain();
  // The content manager compares the stored lower-case name exactly.
  PackGame("game001");
  GameManager* manager = GameManager::Instance();
  int callbacks = 0;
  manager->onStartGameCallback.Add([&] { ++callbacks; });
  manager->StartGame("game001");
  ASSERT_TRUE(Await([&] { return callbacks == 1; }));
  // Set from outside GameMain, so a rebuilt environment would not have it.
  Run<XLuaManager>("Marker = 'kept'");

  manager->StartGame("game001");
  int frames = 0;
  // Steps by hand instead of using Await because the number of frames is part of the result: the
  // callback must come on the second one. The cap of 10 ends the loop if it never comes, and the
  // checks below then fail.
  while (callbacks < 2 && frames < 10) {
    Step();
    ++frames;
  }
  EXPECT_EQ(callbacks, 2);
  EXPECT_EQ(frames, 2);
  EXPECT_EQ(Get<XLuaManager>("Marker").AsString(), "kept");
  // Still 1, so GameMain.Start was not run a second time for the game already running.
  EXPECT_EQ(Get<XLuaManager>("Starts").AsInt(), 1);
}

TEST_F(GameStartTest, LuaReachesCatalogueEntriesAndLocalState) {
  Catalogue(1, {{"Game001", 5}});
  ASSERT_NE(GameManager::Instance(), nullptr);
  // The entry has version 5 and the main app 1, so the values read back show which was used. A
  // game without local state gives nil, whereas an unknown catalogue name raises an error, hence
  // the pcall.
  Run<XLuaManagerMain>(R"(
    local m = CS.GameManager.Instance
    Version = m:GetAppResInfo('Game001').version
    NoState = m:GetGameStateInfo('Game001') == nil
    Url = CS.GameManager.CalcAssetBundleDownloadURLBySubGame('http://s', 'Game001')
    Ok, Err = pcall(function() return m:GetAppResInfo('none') end))");
  EXPECT_EQ(Get<XLuaManagerMain>("Version").AsInt(), 5);
  EXPECT_TRUE(Get<XLuaManagerMain>("NoState").AsBool());
  EXPECT_EQ(Get<XLuaManagerMain>("Url").AsString(), "http://s/game/Game001/5/AssetBundle/");
  EXPECT_FALSE(Get<XLuaManagerMain>("Ok").AsBool());
  EXPECT_NE(Get<XLuaManagerMain>("Err").AsString().find("no catalogue entry"), std::string::npos);
}

// ---------------------------------------------------------------- the start routine

class GameLaunchTest : public GameStartTest {
 protected:
  // Writes the root template as an app file, separate from the main package. A test can therefore
  // leave out PackMain and still have the template in place.
  void SetUp() override {
    GameStartTest::SetUp();
    WriteAppFile("Resources/Prefabs/_TGLibraryArbo_.prefab",
                 R"({"name": "_TGLibraryArbo_", "components": [{"type": "QVApplication"}]})");
  }
  void PackMain() {
    Pack("mainapp", {{"Assets/MainApp/Prefabs/GameLaunch.prefab", R"({"name": "Launched"})"}});
  }
  // The launcher type is a parameter because the tests start both GameLaunch and ArboGameLauncher
  // in the same way.
  template <class L>
  void StartLauncher() {
    Engine::GameObject::Create("Launcher")->AddComponent<L>();
  }
};

TEST_F(GameLaunchTest, BringsUpContentTemplateLogSwitchAndCommands) {
  PackMain();
  StartLauncher<GameLaunch>();
  // The clone's name comes from the prefab that PackMain packed, so its appearance proves that the
  // main content was loaded and instantiated.
  ASSERT_TRUE(Await([] { return Engine::GameObject::Find("Launched(Clone)") != nullptr; }));
  Step();
  EXPECT_NE(QVApplication::AppInstance(), nullptr);
  EXPECT_TRUE(SettingReader::ScriptableObject()->IsNeedHotFix);
  EXPECT_EQ(ResourcesManager::LoadPattern->ResourcesLoadPatternEnum(), LoadPatternEnum::AssetBundle);
  EXPECT_EQ(SceneResourcesManager::LoadPattern->SceneLoadPatternEnum(), LoadPatternEnum::AssetBundle);
  // Both report AssetBundle, yet resources and scenes must each hold a pattern object of their
  // own.
  EXPECT_NE(ResourcesManager::LoadPattern, SceneResourcesManager::LoadPattern);
  // The notice comes before the switch turns logging off.
  EXPECT_TRUE(LogContains("SettingAsset中日志已关闭，需要调试请打开！！"));
  EXPECT_FALSE(Engine::Log::IsEnabled());
  const std::vector<CommandPosEnum> sequenceA = {CommandPosEnum::Right, CommandPosEnum::LeftBottom, CommandPosEnum::Right,
                                                 CommandPosEnum::LeftBottom, CommandPosEnum::Top};
  // Compares length and order too: the same five positions in another order would not match.
  EXPECT_EQ(SettingReader::ScriptableObject()->CommandPostions, sequenceA);
  EXPECT_NE(Engine::GameObject::Find("LogSwitcher"), nullptr);
  EXPECT_NE(Engine::GameObject::Find("ConsoleServerSwitcher"), nullptr);
}

TEST_F(GameLaunchTest, AnExistingRootAndAFailedContentLaunchDoNotStopTheRoutine) {
  // A root is made only if none exists yet. The pointer kept here is compared after the launch, to
  // show that the routine neither replaced it nor made a clone of the template.
  if (!QVApplication::AppInstance()) Engine::GameObject::Create("Root")->AddComponent<QVApplication>();
  QVApplication* root = QVApplication::AppInstance();
  ASSERT_NE(root, nullptr);
  StartLauncher<ArboGameLauncher>();  // no main content at all: the launch fails
  ASSERT_TRUE(Await([this] { return LogContains("Prefabs/GameLaunch.prefab could not be loaded"); }));
  EXPECT_EQ(QVApplication::AppInstance(), root);
  EXPECT_EQ(Engine::GameObject::Find("_TGLibraryArbo_(Clone)"), nullptr);
  EXPECT_EQ(Engine::GameObject::Find("LogSwitcher"), nullptr);  // the routine ended at the template
}

// The console the hidden command switches on answers how each text ended, in
// the container's environment, and only to requests with its token. It listens
// on the fixed port, so on a loopback address of this process's own.
TEST_F(GameLaunchTest, TheConsoleSwitchedOnRunsTextWithItsTokenAndSaysHowItEnded) {
  ArboTest::HangGuard guard("the console case");
  // Keeps the endless loop among the cases short. The value also appears in the expected STOPPED
  // answer, so the two have to change together.
  Engine::Limits::luaCallSeconds = 0.3;
  // The process id picks the two middle parts, which stay within 1 to 250 and 0 to 249. For id
  // 1234 that is 1 + 234 = 235 and 1234 / 250 = 4, giving 127.235.4.9.
  const std::string address = "127." + Engine::Format::Int(1 + getpid() % 250) + "." +
                              Engine::Format::Int(getpid() / 250 % 250) + ".9";
  // Has to come before the switch is invoked, since that is when the console starts listening.
  Engine::DebugConsole::SetListenAddress(address);
  PackMain();
  StartLauncher<GameLaunch>();
  ASSERT_TRUE(Await([] { return Engine::GameObject::Find("ConsoleServerSwitcher") != nullptr; }));
  Engine::GameObject::Find("ConsoleServerSwitcher")->GetComponent<RuntimeDebug>()->OnEnableStateChanged.Invoke(true);
  ASSERT_TRUE(Engine::DebugConsole::IsRunning());
  std::string token;
  // The token is known only from the log. The marker text before it is 12 characters long, and the
  // 32 after it are taken. If no line matches, the token stays empty and the size check stops the
  // test.
  for (const std::string& line : LogOf(Engine::LogLevel::Info))
    if (line.rfind("DebugConsole: listening on " + address, 0) == 0) token = line.substr(line.find(" with token ") + 12, 32);
  ASSERT_EQ(token.size(), 32u);

  // The client call blocks until it is answered, so it runs on a thread of its own while this one
  // goes on in Await. A zero wait only asks whether the reply is there. A failed connection
  // becomes the text "no answer", which matches none of the expected replies.
  auto post = [&](const std::string& text, const std::string& withToken) {
    auto reply = std::async(std::launch::async, [&] {
      httplib::Client c(address, Engine::DebugConsole::kDefaultPort);
      c.set_read_timeout(std::chrono::seconds(60));
      auto r = c.Post("/run?runner=main", {{"X-Console-Request", "1"}, {"X-Console-Token", withToken}}, text, "text/plain");
      return r ? Engine::Format::Int(r->status) + " " + r->body : std::string("no answer");
    });
    EXPECT_TRUE(Await([&] { return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    return reply.get();
  };
  struct Case {
    const char* text;
    std::string answer;
  };
  const Case cases[] = {
      {"Ran = true", "200 DONE"},
      {"error('bad')", "200 FAILED: [string \"chunk\"]:1: bad"},
      {"while true do end", "200 STOPPED: Lua call stopped after 0.3 s: while true do end"},
  };
  for (const Case& c : cases) EXPECT_EQ(post(c.text, token), c.answer) << c.text;
  // Read after the failing and the stopped text, so it also shows that neither of them cost the
  // environment its globals.
  EXPECT_TRUE(Get<XLuaManagerMain>("Ran").AsBool());
  // With start position 0, rfind gives 0 only if the reply begins with the status 403. The nil
  // global below shows that the text was refused before it ran.
  EXPECT_EQ(post("Sneaked = true", "0").rfind("403 ", 0), 0u);
  EXPECT_TRUE(Get<XLuaManagerMain>("Sneaked").IsNil());
  Engine::GameObject::Find("ConsoleServerSwitcher")->GetComponent<RuntimeDebug>()->OnEnableStateChanged.Invoke(false);
  EXPECT_FALSE(Engine::DebugConsole::IsRunning());
  Engine::Limits::Reset();
}

}  // namespace
}  // namespace LuaHostTest
