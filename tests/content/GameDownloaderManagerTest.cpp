#include "content/downloads/GameDownloaderManager.h"

#include <algorithm>

#include "content/ContentLua.h"
#include "engine/core/GameObject.h"
#include "engine/lua/LuaEnv.h"
#include "engine/lua/LuaExports.h"
#include "tests/content/DownloadFixture.h"

namespace ContentTest {
namespace {

using M = GameDownloaderManager;
using State = GameDownloader::emState;

class GameDownloaderManagerTest : public DownloadFixture {
 protected:
  void TearDown() override {
    mEnv.reset();
    DownloadFixture::TearDown();
  }
  static bool Started(const std::string& game) {
    GameDownloader* d = M::Instance()->GetDownloader(game);
    return d && d->CurrentState != State::None;
  }
  static std::vector<std::string> Games(int n) {
    std::vector<std::string> games;
    for (int i = 1; i <= n; ++i) games.push_back("Game00" + Engine::Format::Int(i));
    return games;
  }
  Engine::Lua::LuaValue Lua(const std::string& text) {
    if (!mEnv) {
      RegisterContentLua();
      mEnv = std::make_unique<Engine::Lua::LuaEnv>();
      Engine::Lua::LuaExports::InstallAll(*mEnv);
    }
    auto results = mEnv->DoString(text, "@test.lua");
    return results.empty() ? Engine::Lua::LuaValue() : results[0];
  }

  std::unique_ptr<Engine::Lua::LuaEnv> mEnv;
};

// Runs that end at once (no URL rule): five start in the first turn that sees
// them; the sixth only once a finished downloader's object was removed, the
// seventh after the next removal.
TEST_F(GameDownloaderManagerTest, RunsAtMostFiveDownloadsAtATime) {
  Common::GetAssetBundleDownloadURLBySubGameFunc = nullptr;
  const auto games = Games(7);
  for (const auto& g : games) M::Instance()->StartDownload(mServer->Url("/"), g);
  ASSERT_TRUE(Await([&] { return Started(games[0]); }));
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(Started(games[i])) << games[i];
  EXPECT_FALSE(Started(games[5]));
  EXPECT_EQ(M::Instance()->DownloadingCount(), 5);
  // Each turn removes the first finished downloader, then starts one more.
  ASSERT_TRUE(Await([&] { return Started(games[5]); }));
  EXPECT_EQ(M::Instance()->GetDownloader(games[0]), nullptr);
  EXPECT_NE(M::Instance()->GetDownloader(games[1]), nullptr);
  EXPECT_FALSE(Started(games[6]));
  ASSERT_TRUE(Await([&] { return Started(games[6]); }));
  EXPECT_EQ(M::Instance()->GetDownloader(games[1]), nullptr);
  EXPECT_EQ(M::Instance()->GetDownloader(games[6])->ErrorCode, emErrorCode::PreprocessError);
}

TEST_F(GameDownloaderManagerTest, SizeChecksAreNotCountedButUseAStart) {
  Common::GetAssetBundleDownloadURLBySubGameFunc = nullptr;
  const auto games = Games(6);
  M::Instance()->StartCheckDownloadSize(mServer->Url("/"), games[0]);
  for (int i = 1; i < 6; ++i) M::Instance()->StartDownload(mServer->Url("/"), games[i]);
  ASSERT_TRUE(Await([&] { return Started(games[0]); }));
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(Started(games[i])) << games[i];
  EXPECT_FALSE(Started(games[5]));
  EXPECT_EQ(M::Instance()->DownloadingCount(), 4);
  // The next turn: four counted, one start left.
  ASSERT_TRUE(Await([&] { return Started(games[5]); }));
  EXPECT_NE(M::Instance()->GetDownloader(games[1]), nullptr);
}

// A second task for a running game cancels its run at once and runs the new one.
TEST_F(GameDownloaderManagerTest, ANewTaskForARunningGameReplacesItsRun) {
  Publish("Game001", 2, {{"game001/a", 60000, 1}});
  const std::string stalled = ServedUrlPath("Game001", "game001/a");
  mServer->Stall(stalled, 2000, 1000);
  M* m = M::Instance();
  std::vector<State> seen;
  int done = 0;
  m->OnUpdate.Add([&](GameDownloader* d) { seen.push_back(d->CurrentState); });
  m->OnDone.Add([&](GameDownloader*) { ++done; });
  m->StartDownload({mServer->Url("/")}, "Game001");
  GameDownloader* d = m->GetDownloader("Game001");
  ASSERT_TRUE(Await([&] { return mServer->RequestCount(stalled) == 1; }));
  EXPECT_EQ(done, 0);

  mServer->Reset(stalled);
  m->StartDownload({mServer->Url("/")}, "Game001");
  EXPECT_EQ(m->GetDownloader("game001"), d);
  ASSERT_GE(seen.size(), 1u);
  EXPECT_EQ(seen.back(), State::Cancel);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(d->CurrentState, State::None);
  EXPECT_EQ(m->QueuedCount(), 1u);
  ASSERT_TRUE(Await([&] { return done == 2; }));
  EXPECT_EQ(seen.back(), State::Completed);
  EXPECT_TRUE(SameBytes(fs::path(Common::PATH()) / "game001/game001/a", Served("Game001", 2) / "game001/a"));
}

// A task whose game was cancelled while it waited is dropped; its object goes.
TEST_F(GameDownloaderManagerTest, ACancelledWaitingTaskIsDropped) {
  Publish("Game001", 2, {{"game001/a", 1000, 1}});
  M* m = M::Instance();
  m->StartDownload({mServer->Url("/")}, "Game001");
  GameDownloader* d = m->GetDownloader("Game001");
  // Names differing only in case are one game: the newer task replaces the waiting one.
  m->StartCheckDownloadSize({mServer->Url("/")}, "GAME001");
  EXPECT_EQ(m->GetDownloader("game001"), d);
  EXPECT_EQ(m->QueuedCount(), 1u);
  m->CancelDownload("Game001");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->CurrentState, State::Cancel);
  ASSERT_TRUE(Await([&] { return m->GetDownloader("Game001") == nullptr; }));
  EXPECT_EQ(mServer->RequestCount(ServedUrlPath("Game001", Common::RESOURCES_MANIFEST_FILE_NAME)), 0);
  EXPECT_EQ(m->QueuedCount(), 0u);
}

// The loop turns while a run goes on, removes it once it ended, then stops; a
// later task starts it again.
TEST_F(GameDownloaderManagerTest, TheLoopStopsWhenIdleAndStartsAgain) {
  Publish("Game001", 2, {{"game001/a", 6000, 1}});
  mServer->Stall(ServedUrlPath("Game001", "game001/a"), 1500, 1000);
  M* m = M::Instance();
  m->StartDownload(mServer->Url("/"), "Game001");
  EXPECT_TRUE(m->isRunning());
  ASSERT_TRUE(Await([&] { return !m->isRunning(); }));
  EXPECT_EQ(m->GetDownloader("Game001"), nullptr);
  EXPECT_TRUE(fs::exists(fs::path(Common::PATH()) / "game001/game001/a"));
  // An idle downloader (reset, never started) does not keep the loop going.
  m->Reset("Game003");
  Common::GetAssetBundleDownloadURLBySubGameFunc = nullptr;
  m->StartDownload(mServer->Url("/"), "Game002");
  EXPECT_TRUE(m->isRunning());
  ASSERT_TRUE(Await([&] { return Started("Game002"); }));
  ASSERT_TRUE(Await([&] { return !m->isRunning(); }));
  EXPECT_NE(m->GetDownloader("Game003"), nullptr);
}

TEST_F(GameDownloaderManagerTest, RefusedGameNamesQueueNothing) {
  M* m = M::Instance();
  for (const char* name : {"", ".", "..", "a/b", "a\\b", "../game001"}) {
    m->StartDownload(mServer->Url("/"), name);
    m->CancelDownload(name);
    EXPECT_EQ(m->GetDownloader(name), nullptr) << name;
  }
  EXPECT_EQ(m->QueuedCount(), 0u);
  EXPECT_TRUE(HasError("GameDownloaderManager.AddTask: refused game name \"../game001\""));
  EXPECT_EQ(m->gameObject()->ChildCount(), 0);
}

// A game name from outside goes into log lines escaped: it cannot forge a line of its own,
// whether it is refused at once (a NUL) or taken and refused by the address check.
TEST_F(GameDownloaderManagerTest, AGameNameCannotForgeALogLine) {
  struct Case {
    std::string name;
    const char* ending;  // logged when the attempt ended
    const char* quoted;
  };
  const Case cases[] = {
      {std::string("game\n[Error] forged\r\0x", 22), "refused game name", "game\\n[Error] forged\\r\\0x"},
      {"game\n[Error] forged\r", "InvalidURL", "game\\n[Error] forged\\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ending);
    ClearLog();
    M::Instance()->StartDownload(mServer->Url("/"), c.name);
    ASSERT_TRUE(Await([&] { return HasError(c.ending); }));
    bool quoted = false;
    for (const auto level : {Engine::LogLevel::Info, Engine::LogLevel::Warning, Engine::LogLevel::Error})
      for (const std::string& line : LogOf(level)) {
        EXPECT_EQ(line.find("\n[Error] forged"), std::string::npos) << line;
        EXPECT_EQ(line.find('\r'), std::string::npos) << line;
        quoted = quoted || line.find(c.quoted) != std::string::npos;
      }
    EXPECT_TRUE(quoted);
  }
}

// The manager going takes its runs with it: no transfer goes on.
TEST_F(GameDownloaderManagerTest, DestroyingTheManagerEndsEveryRun) {
  for (const std::string game : {"Game001", "Game002"}) {
    const std::string lower = ContentPath::ToLower(game);
    Publish(game, 2, {{lower + "/a", 6000, 1}, {lower + "/b", 6000, 2}, {lower + "/c", 6000, 3}});
    // Whichever transfer takes the connection holds it.
    for (const std::string file : {"/a", "/b", "/c"}) mServer->Stall(ServedUrlPath(game, lower + file), 1500, 1000);
  }
  M* m = M::Instance();
  m->StartDownload(mServer->Url("/"), "Game001");
  m->StartDownload(mServer->Url("/"), "Game002");
  ASSERT_TRUE(Await([&] {
    int begun = 0;
    for (const std::string path : {"Game001/2/AssetBundle/game001/", "Game002/2/AssetBundle/game002/"})
      for (const char* file : {"a", "b"}) begun += mServer->RequestCount("/game/" + path + file);
    return begun > 0;
  }));
  Engine::Destroy(m->gameObject());
  Step(2);
  WorkersDone();
  Step(100);
  for (const std::string game : {"Game001", "Game002"}) {
    const std::string lower = ContentPath::ToLower(game);
    // Nothing after the two begun starts, and nothing arrived.
    EXPECT_EQ(mServer->RequestCount(ServedUrlPath(game, lower + "/c")), 0) << game;
    EXPECT_TRUE(FilesBelow(fs::path(Common::PATH()) / lower / lower).empty()) << game;
  }
  EXPECT_TRUE(M::applicationIsQuitting);
}

TEST_F(GameDownloaderManagerTest, ScriptsQueueDownloadsAndWatchThem) {
  Publish("Game001", 2, {{"game001/a", 2000, 1}});
  Lua("url = '" + mServer->Url("/") + "'");
  Lua(R"(
    local m = CS.GameDownloaderManager.Instance
    m:OnDone("+", function(d) finished = d end)
    m:OnError("+", function(d, code, message) failed = {d.GamePackName, code, message} end)
    m:StartDownload({url}, "Game001")
    m:StartDownload("http://cdn.example.com/", "Game002")
  )");
  ASSERT_TRUE(Await([&] { return Lua("return failed ~= nil and finished ~= nil and finished.IsDone").AsBool(); }));
  ASSERT_TRUE(Await([&] {
    return Lua("local d = CS.GameDownloaderManager.Instance:GetDownloader('Game001') return d.IsDone").AsBool();
  }));
  EXPECT_TRUE(Lua(R"(local d = CS.GameDownloaderManager.Instance:GetDownloader("game001")
                     return d.CurrentState == CS.GameDownloader.emState.Completed and d.CurrentProgress == 1
                        and d.ErrorCode == CS.emErrorCode.None and not d.IsFailed and d.IsDownload
                        and d.GamePackName == "Game001" and d.CurrentStateProgress == 1)")
                  .AsBool());
  EXPECT_EQ(Lua("return failed[1]").AsString(), "Game002");
  EXPECT_EQ(Lua("return failed[2]").AsInt(), static_cast<int64_t>(emErrorCode::InvalidURL));
  EXPECT_EQ(Lua("return failed[3]").AsString(), "Empty URL");
  EXPECT_EQ(Lua("return CS.GameDownloaderManager.MAX_WORKER").AsInt(), 5);
  EXPECT_EQ(Lua("return CS.GameDownloaderManager.Instance.DownloadingCount").AsInt(), M::Instance()->DownloadingCount());
  // Only getters: a script cannot set a run's state.
  EXPECT_FALSE(mEnv->TryDoString("CS.GameDownloaderManager.Instance:GetDownloader('Game001').IsDone = false").ok);
  auto bad = mEnv->TryDoString("CS.GameDownloaderManager.Instance:StartDownload(5, 'Game003')", "@test.lua");
  EXPECT_FALSE(bad.ok);
  EXPECT_NE(bad.message.find("a URL or a list of URLs expected, got number"), std::string::npos) << bad.message;
  Lua("CS.GameDownloaderManager.Instance:CancelDownload('Game001')");
  EXPECT_EQ(M::Instance()->GetDownloader("Game001")->CurrentState, State::Cancel);
}

// A listener that fails is logged, and the download still ends and says so.
TEST_F(GameDownloaderManagerTest, AFailingListenerIsLoggedAndTheDownloadGoesOn) {
  Publish("Game001", 2, {{"game001/a", 2000, 1}});
  Lua("url = '" + mServer->Url("/") + "'");
  Lua(R"(
    local m = CS.GameDownloaderManager.Instance
    m:OnUpdate("+", function(d) error("listener failed") end)
    m:OnDone("+", function(d) finished = d.IsDone end)
    m:StartDownload({url}, "Game001")
  )");
  ASSERT_TRUE(Await([&] { return Lua("return finished == true").AsBool(); }));
  EXPECT_EQ(M::Instance()->GetDownloader("Game001")->CurrentState, State::Completed);
  const auto errors = LogOf(Engine::LogLevel::Error);
  EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [](const std::string& line) {
    return line.rfind("GameDownloaderManager.OnUpdate: test.lua:3: listener failed", 0) == 0 &&
           line.find("stack traceback:") != std::string::npos;
  })) << errors.size();
}

}  // namespace
}  // namespace ContentTest
