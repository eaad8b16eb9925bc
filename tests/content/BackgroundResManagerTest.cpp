// Background hot-fix packages: queueing, the pass over the tasks, the task file,
// the deploy at the next start with its Lua command, and what a stop at any
// point leaves behind.
#include "content/hotfix/BackgroundResManager.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/paths/Common.h"
#include "content/downloads/WebRequestDownload.h"
#include "engine/core/Format.h"
#include "engine/lua/LuaEnv.h"
#include "framework/files/CryptUtils.h"
#include "framework/core/G.h"
#include "framework/core/LocalClock.h"
#include "tests/content/CatalogueFixture.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/ZipFixture.h"

namespace {

using ContentTest::CatalogueFixture;
using Engine::LogLevel;
using TAVRO::BackgroundResManager;
using Task = BackgroundResManager::BackgroundDownloadTask;
using TaskPtr = BackgroundResManager::TaskPtr;
using State = Task::TaskState;
using Entries = std::vector<std::pair<std::string, std::string>>;
namespace fs = std::filesystem;

const char* const kNow = "20240305060708";

class BackgroundResManagerTest : public CatalogueFixture {
 protected:
  void SetUp() override {
    CatalogueFixture::SetUp();
    fs::create_directories(mRoot / "server" / "p");
    mServer = std::make_unique<ArboTest::TestHttpServer>(mRoot / "server");
    FixClock();
  }
  void TearDown() override {
    LocalClock::NowForTests = nullptr;
    mServer.reset();
    CatalogueFixture::TearDown();
    mLua.reset();
  }

  // The app's next start: a new runtime over the same data folder.
  void Restart() {
    mHost = nullptr;
    mRuntime.reset();
    mRuntime = std::make_unique<Engine::Runtime>();
    FixClock();  // a test clock lasts one run
  }
  static void FixClock() {
    LocalClock::NowForTests = [] { return LocalClock::FromLocal(2024, 3, 5, 6, 7, 8); };
  }

  static BackgroundResManager& Manager() { return *BackgroundResManager::Instance(); }
  static const BackgroundResManager::BGDTasks& Tasks() { return Manager().GetTasks(); }
  static TaskPtr TaskOf(const std::string& fullUrl) {
    for (const TaskPtr& task : Tasks())
      if (task->FullUrl() == fullUrl) return task;
    return nullptr;
  }
  static fs::path Content() { return Common::PATH(); }
  static std::string TaskFile() { return (Content() / "background/task_info.json").string(); }

  std::string Url(const std::string& file) const { return mServer->Url("/p/" + file); }
  void Publish(const std::string& file, const Entries& entries) {
    ArboTest::WriteZip(mRoot / "server" / "p" / file, entries, true);
  }

  // Runs a pass to its end.
  void Pass() {
    BackgroundResManager::Run();
    ASSERT_TRUE(ArboTest::StepUntil(*mRuntime, [] { return !Manager().IsPassRunning(); }));
  }
  // What the start-up routine does: a Lua executor on a real environment, then
  // the deploy of what an earlier run left ready.
  void StartUp() {
    InstallLua();
    Run(BackgroundResManager::CheckTaskFinished());
  }
  void InstallLua() {
    mLua = std::make_unique<Engine::Lua::LuaEnv>();
    Engine::Lua::LuaEnv* env = mLua.get();
    BackgroundResManager::SetLuaExecutor([env](const std::string& text) {
      const Engine::Lua::LuaRunResult result = env->TryDoString(text, "chunk");
      if (!result.ok) Engine::Log::Error(result.message + "\n" + result.traceback);
    });
  }
  int64_t LuaInt(const std::string& name) const { return mLua->GetGlobal(name).AsInt(-1); }

  // The inode of the task file: a save replaces it.
  static ino_t TaskFileInode() {
    struct stat st {};
    return ::stat(TaskFile().c_str(), &st) == 0 ? st.st_ino : 0;
  }

  // A catalogue naming a hot-fix package, accepted as the app accepts one.
  void AcceptCatalogue(const std::string& url, const std::string& luaCmd) {
    MainApp::SummaryModel::AddHotfixTaskForTests = nullptr;
    MainApp::SummaryModel::RunHotfixTasksForTests = nullptr;
    nlohmann::json catalogue = {{"appver", "1"}, {"mainapp", {{"version", 5}}},
                                {"hotfixInfo", {{"url", url}, {"luaCmd", luaCmd}}}};
    Ship("summary_en.json", catalogue.dump());
    LoadCatalogue();
  }

  std::unique_ptr<ArboTest::TestHttpServer> mServer;
  std::unique_ptr<Engine::Lua::LuaEnv> mLua;
};

// ---------------------------------------------------------------- queueing

TEST_F(BackgroundResManagerTest, AddTaskCutsTheUrlAtItsLastSlashAndTakesOnlySafeSources) {
  struct Case {
    std::string url;
    std::string folder;  // the task's url; "" when nothing is queued
    std::string file;
    bool logged;  // a refusal is logged
  };
  const std::vector<Case> cases = {
      {"https://h.example/p/pack.zip", "https://h.example/p/", "pack.zip", false},
      // A file name that also names a folder stays in the folder.
      {"https://h.example/fix.zip/v2/fix.zip", "https://h.example/fix.zip/v2/", "fix.zip", false},
      {"http://127.0.0.1:8080/p/a.zip", "http://127.0.0.1:8080/p/", "a.zip", false},
      {"HTTP://LocalHost/a.zip", "HTTP://LocalHost/", "a.zip", false},
      {"http://[::1]:9/q/a.zip", "http://[::1]:9/q/", "a.zip", false},
      {"http://h.example/p/b.zip", "", "", true},
      {"http://127.0.0.1.evil.example/b.zip", "", "", true},
      {"http://127.0.0.1@evil.example/b.zip", "", "", true},
      {"http://localhost:80x/b.zip", "", "", true},
      {"http://[::1/b.zip", "", "", true},
      {"ftp://h.example/b.zip", "", "", true},
      {"file:///etc/b.zip", "", "", true},
      {"/data/b.zip", "", "", true},
      {"https://h.example/p/..", "", "", true},
      {"https://h.example/p/", "", "", false},
      {"", "", "", false},
  };
  for (const Case& c : cases) {
    ClearLog();
    const size_t before = Tasks().Count();
    BackgroundResManager::AddTask(c.url, "Cmd()");
    if (c.folder.empty()) {
      EXPECT_EQ(Tasks().Count(), before) << c.url;
      EXPECT_EQ(!LogOf(LogLevel::Error).empty(), c.logged) << c.url;
      continue;
    }
    ASSERT_EQ(Tasks().Count(), before + 1) << c.url;
    const Task& task = *Tasks()[before];
    EXPECT_EQ(task.url, c.folder);
    EXPECT_EQ(task.fileName, c.file);
    EXPECT_EQ(task.luaCmd, "Cmd()");
    EXPECT_EQ(task.state(), State::ToBeDownloaded);
    EXPECT_TRUE(LogOf(LogLevel::Error).empty()) << c.url;
  }
  // Queueing writes nothing.
  EXPECT_FALSE(fs::exists(TaskFile()));
}

TEST_F(BackgroundResManagerTest, TasksAreToldApartByTheirFullUrl) {
  BackgroundResManager::AddTask("https://h.example/p/fix1.zip", "One()");
  BackgroundResManager::AddTask("https://h.example/p/fix1.zip", "Again()");
  ASSERT_EQ(Tasks().Count(), 1u);
  EXPECT_EQ(Tasks()[0]->luaCmd, "One()");
  // A later hot-fix in the same server folder is a task of its own, with its own folders.
  BackgroundResManager::AddTask("https://h.example/p/fix2.zip", "Two()");
  BackgroundResManager::AddTask("https://other.example/p/fix1.zip", "Three()");
  ASSERT_EQ(Tasks().Count(), 3u);
  EXPECT_NE(Tasks()[0]->WaitingFolder(), Tasks()[1]->WaitingFolder());
  EXPECT_NE(Tasks()[0]->FileFullName(), Tasks()[2]->FileFullName());
  EXPECT_EQ(fs::path(Tasks()[0]->FileFullName()).filename(), "fix1.zip");
  for (const TaskPtr& task : Tasks()) {
    EXPECT_EQ(fs::path(task->WaitingFolder()).parent_path(),
              fs::path(BackgroundResManager::BG_RES_ROOT.Value()) / BackgroundResManager::UNZIPPED_FOLDER_NAME);
  }
}

// ---------------------------------------------------------------- the pass

TEST_F(BackgroundResManagerTest, APassFetchesAndUnpacksIntoTheTasksWaitingFolderAndStopsThere) {
  Publish("fix.zip", {{"mainapp/hot.txt", "hot"}, {"Docs/readme.txt", "read me"}});
  BackgroundResManager::AddTask(Url("fix.zip"), "Fix()");
  Pass();
  const TaskPtr task = TaskOf(Url("fix.zip"));
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->state(), State::ToBeCopied);
  EXPECT_EQ(ReadFile(fs::path(task->WaitingFolder()) / "mainapp/hot.txt"), "hot");
  EXPECT_EQ(ReadFile(fs::path(task->WaitingFolder()) / "Docs/readme.txt"), "read me");
  EXPECT_EQ(task->md5, CryptUtils::Md5FromFile((mRoot / "server/p/fix.zip").string()).value());
  EXPECT_TRUE(fs::exists(task->FileFullName()));
  EXPECT_FALSE(fs::exists(Content() / "mainapp/hot.txt"));  // in place only at the next start
  EXPECT_EQ(LogCount("ToBeDownloaded -> ToBeUncompressed"), 1);
  EXPECT_EQ(LogCount("ToBeUncompressed -> ToBeCopied"), 1);
  EXPECT_EQ(mServer->RequestCount("/p/fix.zip"), 1);

  // The task file: compact, keys in order, every text written.
  const std::string expected = R"({"tasks":[{"url":")" + mServer->Url("/p/") + R"(","md5":")" + task->md5 +
                               R"j(","luaCmd":"Fix()","fileName":"fix.zip","downloadedTime":")j" + kNow +
                               R"(","deployedTime":"","_state":2}]})";
  EXPECT_EQ(ReadFile(TaskFile()), expected);
  EXPECT_TRUE(NoTemporaries(BackgroundResManager::BG_RES_ROOT.Value()));

  // Only waiting tasks: a pass ends at once, asks nothing and saves nothing.
  const ino_t inode = TaskFileInode();
  EXPECT_FALSE(Manager().HasTaskToRun());
  BackgroundResManager::Run();
  EXPECT_FALSE(Manager().IsPassRunning());
  Step(2);
  EXPECT_EQ(mServer->RequestCount("/p/fix.zip"), 1);
  EXPECT_EQ(TaskFileInode(), inode);
}

TEST_F(BackgroundResManagerTest, OnePassRunsAtATimeAndReachesTasksQueuedMeanwhile) {
  Publish("a.zip", {{"a.txt", "a"}});
  Publish("b.zip", {{"b.txt", "b"}});
  // An empty list: the pass ends at once.
  BackgroundResManager::Run();
  EXPECT_FALSE(Manager().IsPassRunning());

  BackgroundResManager::AddTask(Url("a.zip"), "");
  BackgroundResManager::Run();
  BackgroundResManager::Run();
  ASSERT_TRUE(Manager().IsPassRunning());
  BackgroundResManager::AddTask(Url("b.zip"), "");
  BackgroundResManager::Run();
  ASSERT_TRUE(ArboTest::StepUntil(*mRuntime, [] { return !Manager().IsPassRunning(); }));
  EXPECT_EQ(mServer->RequestCount("/p/a.zip"), 1);
  EXPECT_EQ(mServer->RequestCount("/p/b.zip"), 1);
  EXPECT_EQ(LogCount("ToBeUncompressed -> ToBeCopied"), 2);
  for (const TaskPtr& task : Tasks()) EXPECT_EQ(task->state(), State::ToBeCopied) << task->FullUrl();
}

TEST_F(BackgroundResManagerTest, AFailedFetchWaitsForTheNextRoundAndRestsAfterItsAttempts) {
  Publish("good.zip", {{"good.txt", "good"}});
  mServer->Fail("/p/bad.zip", 503);
  // Each attempt's fetch asks again after a 5xx itself, a little later each time.
  WebRequestDownload::retryDelayMilliseconds = 10;
  const int requestsPerAttempt = 1 + WebRequestDownload::MAX_RETRIES;
  BackgroundResManager::AddTask(Url("bad.zip"), "");
  BackgroundResManager::AddTask(Url("good.zip"), "");
  BackgroundResManager::Run();
  // The failing task does not hold up the one after it.
  ASSERT_TRUE(ArboTest::StepUntil(*mRuntime, [] { return Tasks()[1]->state() == State::ToBeCopied; }));
  EXPECT_EQ(mServer->RequestCount("/p/bad.zip"), requestsPerAttempt);
  // No new attempt before the five seconds (300 frames) of the next round.
  Step(250);
  EXPECT_EQ(mServer->RequestCount("/p/bad.zip"), requestsPerAttempt);
  ASSERT_TRUE(ArboTest::StepUntil(*mRuntime, [] { return !Manager().IsPassRunning(); }));
  EXPECT_EQ(mServer->RequestCount("/p/bad.zip"), BackgroundResManager::MAX_ATTEMPTS_PER_RUN * requestsPerAttempt);
  const TaskPtr bad = Tasks()[0];
  EXPECT_EQ(bad->state(), State::ToBeDownloaded);
  EXPECT_FALSE(Manager().HasTaskToRun());
  // Rested until the next run: another catalogue does not wake it.
  BackgroundResManager::Run();
  Step(400);
  EXPECT_EQ(mServer->RequestCount("/p/bad.zip"), BackgroundResManager::MAX_ATTEMPTS_PER_RUN * requestsPerAttempt);

  // The next run tries again, and a server that is back brings the package.
  Restart();
  mServer->Reset("/p/bad.zip");
  Publish("bad.zip", {{"bad.txt", "fixed"}});
  Pass();
  EXPECT_EQ(TaskOf(Url("bad.zip"))->state(), State::ToBeCopied);
}

TEST_F(BackgroundResManagerTest, APackageThatWouldWriteOutsideItsPlaceIsNeverUnpacked) {
  struct Case {
    std::string file;
    Entries entries;
  };
  const std::vector<Case> cases = {
      {"climb.zip", {{"ok.txt", "ok"}, {"../escape.txt", "out"}}},
      {"deep.zip", {{"a/../../../escape.txt", "out"}}},
      {"absolute.zip", {{"/escape.txt", "out"}}},
      {"background.zip", {{"ok.txt", "ok"}, {"background/task_info.json", "pwned"}}},
      {"hidden.zip", {{"x/../background/escape.txt", "out"}}},
  };
  for (const Case& c : cases) {
    Publish(c.file, c.entries);
    BackgroundResManager::AddTask(Url(c.file), "NeverRan = 1");
  }
  // Not a zip at all.
  WriteFile(mRoot / "server/p/garbage.zip", "this is no archive");
  BackgroundResManager::AddTask(Url("garbage.zip"), "NeverRan = 1");
  Pass();

  for (const TaskPtr& task : Tasks()) {
    EXPECT_EQ(task->state(), State::ToBeUncompressed) << task->fileName;
    EXPECT_TRUE(task->isErrorExist) << task->fileName;
    EXPECT_FALSE(fs::exists(task->WaitingFolder())) << task->fileName;  // cleared
    EXPECT_TRUE(fs::exists(task->FileFullName())) << task->fileName;    // unchanged, kept
  }
  std::error_code ec;
  for (fs::recursive_directory_iterator it(mRoot, ec), end; !ec && it != end; it.increment(ec))
    EXPECT_NE(it->path().filename(), "escape.txt") << it->path();
  // The task file is the manager's own.
  const nlohmann::json saved = nlohmann::json::parse(ReadFile(TaskFile()));
  EXPECT_EQ(saved["tasks"].size(), cases.size() + 1);

  // The next start has nothing to deploy; no command runs.
  Restart();
  StartUp();
  EXPECT_EQ(LuaInt("NeverRan"), -1);
  EXPECT_FALSE(fs::exists(Content() / "ok.txt"));
}

TEST_F(BackgroundResManagerTest, CheckFileStateRightComparesThePackageWithItsRecordedDigest) {
  struct Case {
    const char* name;
    const char* content;  // nullptr: no file
    bool right;
  };
  const std::vector<Case> cases = {
      {"same", "package", true}, {"changed", "other bytes", false}, {"missing", nullptr, false}};
  for (const Case& c : cases) {
    BackgroundResManager::AddTask("https://h.example/p/" + std::string(c.name) + ".zip", "");
    const TaskPtr task = Tasks()[Tasks().Count() - 1];
    task->_state = State::ToBeUncompressed;
    task->md5 = CryptUtils::Md5(std::string("package"));
    if (c.content) WriteFile(task->FileFullName(), c.content);
    EXPECT_EQ(task->CheckFileStateRight(), c.right) << c.name;
    EXPECT_EQ(task->state(), c.right ? State::ToBeUncompressed : State::ToBeDownloaded) << c.name;
    EXPECT_EQ(fs::exists(task->FileFullName()), c.right) << c.name;
  }
}

// ---------------------------------------------------------------- across runs

TEST_F(BackgroundResManagerTest, APackageFetchedInOneRunIsDeployedAndItsCommandRunsAtTheNext) {
  Publish("fix.zip", {{"mainapp/hot.txt", "hot v1"}, {"game001/data/level.txt", "level"}});
  const std::string hot = (Content() / "mainapp/hot.txt").string();
  const std::string command = "Applied = (Applied or 0) + 1; local f = io.open([[" + hot +
                              "]], 'rb'); SeenText = f and f:read('a'); if f then f:close() end";

  // Run 1: the catalogue queues the package; the pass fetches and unpacks it.
  AcceptCatalogue(Url("fix.zip"), command);
  ASSERT_TRUE(ArboTest::StepUntil(*mRuntime, [] { return !Manager().IsPassRunning(); }));
  ASSERT_EQ(Tasks().Count(), 1u);
  EXPECT_EQ(Tasks()[0]->state(), State::ToBeCopied);
  const std::string package = Tasks()[0]->FileFullName();

  // Run 2: read back from the file, deployed, the command run in the Lua environment.
  Restart();
  ASSERT_EQ(Tasks().Count(), 1u);
  EXPECT_EQ(Tasks()[0]->state(), State::ToBeCopied);
  StartUp();
  EXPECT_EQ(ReadFile(hot), "hot v1");
  EXPECT_EQ(ReadFile(Content() / "game001/data/level.txt"), "level");
  EXPECT_EQ(LuaInt("Applied"), 1);
  EXPECT_EQ(mLua->GetGlobal("SeenText").AsString(), "hot v1");  // in place when the command ran
  EXPECT_FALSE(fs::exists(package));
  EXPECT_FALSE(fs::exists(Tasks()[0]->WaitingFolder()));
  EXPECT_FALSE(fs::exists(Tasks()[0]->DeployMarker()));
  EXPECT_EQ(LogCount("ToBeCopied -> ToBeExecuted"), 1);
  EXPECT_EQ(LogCount("ToBeExecuted -> Finished"), 1);
  const nlohmann::json saved = nlohmann::json::parse(ReadFile(TaskFile()));
  EXPECT_EQ(saved["tasks"][0]["_state"], 4);
  EXPECT_EQ(saved["tasks"][0]["deployedTime"], kNow);

  // The same catalogue again: nothing queued, nothing fetched, nothing saved.
  const ino_t inode = TaskFileInode();
  AcceptCatalogue(Url("fix.zip"), command);
  Step(400);
  EXPECT_FALSE(Manager().IsPassRunning());
  EXPECT_EQ(Tasks().Count(), 1u);
  EXPECT_EQ(mServer->RequestCount("/p/fix.zip"), 1);
  EXPECT_EQ(TaskFileInode(), inode);
  EXPECT_EQ(LuaInt("Applied"), 1);

  // A later hot-fix with a new name in the same server folder is fetched.
  Publish("fix2.zip", {{"mainapp/hot.txt", "hot v2"}});
  AcceptCatalogue(Url("fix2.zip"), "Applied2 = true");
  ASSERT_TRUE(ArboTest::StepUntil(*mRuntime, [] { return !Manager().IsPassRunning(); }));
  ASSERT_EQ(Tasks().Count(), 2u);
  EXPECT_EQ(Tasks()[1]->state(), State::ToBeCopied);
  Restart();
  StartUp();
  EXPECT_EQ(ReadFile(hot), "hot v2");
  EXPECT_TRUE(mLua->GetGlobal("Applied2").AsBool());
  EXPECT_EQ(LuaInt("Applied"), -1);  // a new environment; the first command is not run again
}

TEST_F(BackgroundResManagerTest, TasksReadyTogetherEachDeployTheirOwnFiles) {
  Publish("one.zip", {{"mainapp/one.txt", "1"}, {"mainapp/shared.txt", "from one"}});
  Publish("two.zip", {{"mainapp/two.txt", "2"}, {"mainapp/shared.txt", "from two"}});
  BackgroundResManager::AddTask(Url("one.zip"), "Order = (Order or '') .. 'one'");
  BackgroundResManager::AddTask(Url("two.zip"), "Order = (Order or '') .. 'two'");
  Pass();
  Restart();
  StartUp();
  EXPECT_EQ(ReadFile(Content() / "mainapp/one.txt"), "1");
  EXPECT_EQ(ReadFile(Content() / "mainapp/two.txt"), "2");
  EXPECT_EQ(ReadFile(Content() / "mainapp/shared.txt"), "from two");  // in list order
  EXPECT_EQ(mLua->GetGlobal("Order").AsString(), "onetwo");
  for (const TaskPtr& task : Tasks()) {
    EXPECT_EQ(task->state(), State::Finished) << task->fileName;
    EXPECT_FALSE(fs::exists(task->WaitingFolder())) << task->fileName;
  }
}

TEST_F(BackgroundResManagerTest, ACommandRunsOnlyOnceItsPackageIsWhollyInPlace) {
  Publish("fix.zip", {{"mainapp/a.txt", "a"}, {"mainapp/b.txt", "b"}, {"mainapp/c.txt", "c"}});
  BackgroundResManager::AddTask(Url("fix.zip"), "Ran = (Ran or 0) + 1");
  Pass();
  const TaskPtr task = Tasks()[0];
  const fs::path waiting = task->WaitingFolder();

  // A start stopped half-way through the move: some files in place, the rest waiting.
  WriteFile(task->DeployMarker(), "");
  fs::create_directories(Content() / "mainapp");
  fs::rename(waiting / "mainapp/a.txt", Content() / "mainapp/a.txt");
  Restart();
  StartUp();
  EXPECT_EQ(ReadFile(Content() / "mainapp/b.txt"), "b");
  EXPECT_EQ(ReadFile(Content() / "mainapp/c.txt"), "c");
  EXPECT_EQ(LuaInt("Ran"), 1);
  EXPECT_EQ(Tasks()[0]->state(), State::Finished);
}

TEST_F(BackgroundResManagerTest, ADeployWhoseMoveEndedBeforeTheStopIsTakenAsDone) {
  Publish("fix.zip", {{"mainapp/a.txt", "a"}});
  BackgroundResManager::AddTask(Url("fix.zip"), "Ran = (Ran or 0) + 1");
  Pass();
  const TaskPtr task = Tasks()[0];
  // Every file moved and the waiting folder gone, but the stop came before the save.
  WriteFile(task->DeployMarker(), "");
  fs::create_directories(Content() / "mainapp");
  fs::rename(fs::path(task->WaitingFolder()) / "mainapp/a.txt", Content() / "mainapp/a.txt");
  fs::remove_all(task->WaitingFolder());
  Restart();
  StartUp();
  EXPECT_EQ(LuaInt("Ran"), 1);
  EXPECT_EQ(Tasks()[0]->state(), State::Finished);
  EXPECT_FALSE(fs::exists(task->DeployMarker()));
}

TEST_F(BackgroundResManagerTest, AReadyTaskWithoutItsWaitingFolderIsFetchedAgainAndRunsNothing) {
  Publish("fix.zip", {{"mainapp/a.txt", "a"}});
  BackgroundResManager::AddTask(Url("fix.zip"), "Ran = true");
  Pass();
  fs::remove_all(Tasks()[0]->WaitingFolder());
  Restart();
  StartUp();
  const TaskPtr task = Tasks()[0];
  EXPECT_EQ(task->state(), State::ToBeUncompressed);
  EXPECT_TRUE(task->isErrorExist);
  EXPECT_FALSE(fs::exists(task->FileFullName()));
  EXPECT_FALSE(mLua->GetGlobal("Ran").AsBool());
  // The next pass finds no package, goes back to the fetch and brings it again.
  Pass();
  EXPECT_EQ(task->state(), State::ToBeCopied);
  EXPECT_EQ(mServer->RequestCount("/p/fix.zip"), 2);
}

TEST_F(BackgroundResManagerTest, ADeployIsHeldToTheContentFolderWhenALinkLeadsOut) {
  Publish("fix.zip", {{"mainapp/a.txt", "a"}});
  BackgroundResManager::AddTask(Url("fix.zip"), "Ran = true");
  Pass();
  // The content folder's "mainapp" is a link to a folder outside it.
  const fs::path outside = mRoot / "outside";
  fs::create_directories(outside);
  fs::create_directories(Content());
  fs::create_directory_symlink(outside, Content() / "mainapp");
  Restart();
  StartUp();
  EXPECT_FALSE(fs::exists(outside / "a.txt"));
  EXPECT_FALSE(mLua->GetGlobal("Ran").AsBool());
  EXPECT_NE(Tasks()[0]->state(), State::Finished);
  EXPECT_TRUE(HasError("resolves outside the folder"));
}

TEST_F(BackgroundResManagerTest, ACommandLeftAtToBeExecutedRunsInTheNextPass) {
  Publish("fix.zip", {{"mainapp/a.txt", "a"}});
  BackgroundResManager::AddTask(Url("fix.zip"), "Ran = (Ran or 0) + 1");
  Pass();
  // The start-up without an executor deploys, but the command cannot run.
  Restart();
  Run(BackgroundResManager::CheckTaskFinished());
  EXPECT_EQ(Tasks()[0]->state(), State::ToBeExecuted);
  EXPECT_TRUE(ReadFile(TaskFile()).find(R"("_state":3)") != std::string::npos);
  EXPECT_TRUE(LogContains("no Lua executor"));

  // The next start leaves it, and saves nothing for it.
  Restart();
  const ino_t inode = TaskFileInode();
  StartUp();
  EXPECT_EQ(Tasks()[0]->state(), State::ToBeExecuted);
  EXPECT_EQ(LuaInt("Ran"), -1);
  EXPECT_EQ(TaskFileInode(), inode);
  // The pass runs it.
  Pass();
  EXPECT_EQ(LuaInt("Ran"), 1);
  EXPECT_EQ(Tasks()[0]->state(), State::Finished);
}

TEST_F(BackgroundResManagerTest, ExecutorFailuresAreHeldBackAndLuaErrorsStillCountAsDone) {
  const std::string file =
      R"j({"tasks":[{"url":"https://h.example/p/","fileName":"a.zip","luaCmd":"error('boom')","_state":3},)j"
      R"j({"url":"https://h.example/p/","fileName":"b.zip","luaCmd":"Thrown()","_state":3}]})j";
  WriteFile(Installed() / "background/task_info.json", file);
  InstallLua();
  ASSERT_EQ(Tasks().Count(), 2u);
  // b's executor throws: the command does not count as done, and is retried a bounded number of times.
  Engine::Lua::LuaEnv* env = mLua.get();
  int thrown = 0;
  BackgroundResManager::SetLuaExecutor([env, &thrown](const std::string& text) {
    if (text == "Thrown()") {
      ++thrown;
      throw std::runtime_error("executor down");
    }
    const Engine::Lua::LuaRunResult result = env->TryDoString(text, "chunk");
    if (!result.ok) Engine::Log::Error(result.message);
  });
  Pass();
  EXPECT_EQ(Tasks()[0]->state(), State::Finished);
  EXPECT_TRUE(HasError("boom"));
  EXPECT_EQ(Tasks()[1]->state(), State::ToBeExecuted);
  EXPECT_TRUE(Tasks()[1]->isErrorExist);
  EXPECT_EQ(thrown, BackgroundResManager::MAX_ATTEMPTS_PER_RUN);
  EXPECT_TRUE(HasError("executor down"));
}

TEST_F(BackgroundResManagerTest, APackageFromAnUnsafeSourceInTheTaskFileIsNeverFetched) {
  WriteFile(Installed() / "background/task_info.json",
            R"({"tasks":[{"url":"http://h.example/p/","fileName":"a.zip","luaCmd":"","_state":0}]})");
  Pass();
  EXPECT_EQ(Tasks()[0]->state(), State::ToBeDownloaded);
  EXPECT_TRUE(HasError("plain http to h.example; hot-fix packages come only over https"));
  EXPECT_FALSE(fs::exists(Tasks()[0]->FileFullName()));
}

TEST_F(BackgroundResManagerTest, APlantedCommandOfAnUnsafeSourceNeverRuns) {
  // Written into the task file by hand, as if deployed: the source is judged again before the command runs.
  const std::string file =
      R"j({"tasks":[{"url":"http://h.example/p/","fileName":"a.zip","luaCmd":"Ran = 1","_state":3},)j"
      R"j({"url":"http://127.0.0.1@h.example/p/","fileName":"b.zip","luaCmd":"Ran = 2","_state":3},)j"
      R"j({"url":"http://127.0.0.1:1/p/","fileName":"c.zip","luaCmd":"Loopback = 1","_state":3}]})j";
  WriteFile(Installed() / "background/task_info.json", file);
  StartUp();
  Pass();
  EXPECT_EQ(LuaInt("Ran"), -1);
  EXPECT_EQ(Tasks()[0]->state(), State::ToBeExecuted);
  EXPECT_EQ(Tasks()[1]->state(), State::ToBeExecuted);
  EXPECT_TRUE(HasError("refused the command of http://h.example/p/a.zip: plain http to h.example"));
  EXPECT_TRUE(HasError("refused the command of http://127.0.0.1@h.example/p/b.zip: plain http to h.example"));
  EXPECT_EQ(LuaInt("Loopback"), 1);
  EXPECT_EQ(Tasks()[2]->state(), State::Finished);
}

// ---------------------------------------------------------------- the task file

TEST_F(BackgroundResManagerTest, MissingKeysKeepTheirStartValues) {
  WriteFile(Installed() / "background/task_info.json",
            "\xEF\xBB\xBF" R"({"tasks":[{"url":"https://h.example/p/","fileName":"a.zip"},null,)"
            R"({"_state":9,"url":"u/","fileName":"n"}]})");
  ASSERT_EQ(Tasks().Count(), 2u);
  const Task& task = *Tasks()[0];
  EXPECT_EQ(task.state(), State::ToBeDownloaded);
  EXPECT_EQ(task.md5, "");
  EXPECT_EQ(task.luaCmd, "");
  EXPECT_EQ(task.deployedTime, "");
  EXPECT_FALSE(task.isErrorExist);
  // A state this version does not know is left alone.
  EXPECT_EQ(static_cast<int>(Tasks()[1]->state()), 9);
  EXPECT_TRUE(LogContains("has the unknown state 9"));
  ASSERT_TRUE(Manager().Save());
  EXPECT_EQ(nlohmann::json::parse(ReadFile(TaskFile()))["tasks"][1]["_state"], 9);
}

TEST_F(BackgroundResManagerTest, ATaskFileThatIsNoTaskListIsKeptAsideAndTheListStartsEmpty) {
  const std::vector<std::string> bad = {"{\"tasks\": [", "[1, 2]", R"({"tasks": 5})", R"({"tasks":[{"_state":"x"}]})",
                                        R"({"tasks":[{"url":null}]})"};
  for (const std::string& text : bad) {
    Restart();
    ClearLog();
    fs::remove(TaskFile() + ".corrupt");
    WriteFile(Installed() / "background/task_info.json", text);
    EXPECT_EQ(Tasks().Count(), 0u) << text;
    EXPECT_EQ(ReadFile(TaskFile() + ".corrupt"), text);
    EXPECT_FALSE(fs::exists(TaskFile())) << text;
    EXPECT_TRUE(HasError("kept as " + TaskFile() + ".corrupt")) << text;
  }
  // The next save writes a fresh file; the kept one stays.
  BackgroundResManager::AddTask("https://h.example/p/a.zip", "");
  ASSERT_TRUE(Manager().Save());
  EXPECT_EQ(nlohmann::json::parse(ReadFile(TaskFile()))["tasks"].size(), 1u);
  EXPECT_TRUE(fs::exists(TaskFile() + ".corrupt"));
}

TEST_F(BackgroundResManagerTest, AFailedSaveEndsThePass) {
  Publish("fix.zip", {{"a.txt", "a"}});
  BackgroundResManager::AddTask(Url("fix.zip"), "");
  ASSERT_TRUE(Manager().Save());
  EXPECT_EQ(BackgroundResManager::TASK_INFO_FILE, TaskFile());
  // Something that cannot be replaced now stands where the task file was.
  fs::remove(TaskFile());
  WriteFile(fs::path(TaskFile()) / "in the way", "");
  Pass();
  EXPECT_TRUE(HasError("BackgroundResManager.Save"));
  // The fetch was done; the pass ended at the failed save instead of unpacking.
  EXPECT_EQ(Tasks()[0]->state(), State::ToBeUncompressed);
  EXPECT_EQ(LogCount("ToBeUncompressed -> ToBeCopied"), 0);
  EXPECT_TRUE(NoTemporaries(BackgroundResManager::BG_RES_ROOT.Value()));
}

// ---------------------------------------------------------------- stops at any point

// Version v of the package: every file says "v<v> f<i>".
Entries Version(int v, int files) {
  Entries entries;
  for (int i = 1; i <= files; ++i) {
    const std::string n = Engine::Format::Int(i);
    entries.emplace_back("mainapp/hot/f" + n + ".txt", "v" + Engine::Format::Int(v) + " f" + n + std::string(600, '.'));
  }
  return entries;
}

// The command of version v: checks, from Lua, that every file of v is in place
// and appends "<v> whole" or "<v> torn" to the report.
std::string CheckCommand(int v, int files, const std::string& report) {
  const std::string version = Engine::Format::Int(v);
  return "local ok = true\n"
         "for i = 1, " + Engine::Format::Int(files) + " do\n"
         "  local f = io.open([[" + (fs::path(Common::PATH()) / "mainapp/hot/f").string() + "]] .. i .. '.txt', 'rb')\n"
         "  if not f then ok = false else\n"
         "    if f:read('a') ~= 'v" + version + " f' .. i .. string.rep('.', 600) then ok = false end\n"
         "    f:close()\n"
         "  end\n"
         "end\n"
         "local out = io.open([[" + report + "]], 'a')\n"
         "out:write('" + version + " ' .. (ok and 'whole' or 'torn') .. '\\n')\n"
         "out:close()";
}

TEST_F(BackgroundResManagerTest, AStopAtAnyPointNeverTearsTheTaskFileNorRunsACommandEarly) {
  constexpr int kVersions = 10, kFiles = 80;
  for (int v = 1; v <= kVersions; ++v) Publish("fix" + Engine::Format::Int(v) + ".zip", Version(v, kFiles));
  // In the app's folders: the commands' Lua may write nowhere else.
  const std::string report = (mDataDir / "cache" / "report.txt").string();

  // One app run: the start-up deploy, then the catalogue's next hot-fix and a pass.
  // True once every version is in place.
  auto cycle = [&] {
    Restart();
    InstallLua();
    Engine::RoutineHandle start = Host()->StartCoroutine(BackgroundResManager::CheckTaskFinished());
    if (!ArboTest::StepUntil(*mRuntime, [&] { return !start.IsRunning(); })) return false;
    int finished = 0;
    for (const TaskPtr& task : Tasks()) finished += task->state() == State::Finished;
    if (finished == kVersions) return true;
    BackgroundResManager::AddTask(Url("fix" + Engine::Format::Int(finished + 1) + ".zip"),
                                  CheckCommand(finished + 1, kFiles, report));
    BackgroundResManager::Run();
    ArboTest::StepUntil(*mRuntime, [] { return !Manager().IsPassRunning(); });
    return false;
  };

  // Unthrottled, so that the stops fall in every step rather than mostly in the fetch.
  const int64_t limit = G::SPEED_LIMITATION;
  G::SPEED_LIMITATION = 0;
  // The children make their own runtimes.
  mRuntime.reset();
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> delay(0, 80000);  // microseconds
  for (int round = 0; round < 50; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      while (!cycle()) {
      }
      _exit(0);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);

    // The task file, once written, is always a whole list.
    if (fs::exists(TaskFile())) {
      const nlohmann::json saved = nlohmann::json::parse(ReadFile(TaskFile()), nullptr, false);
      ASSERT_FALSE(saved.is_discarded()) << "round " << round << ": torn";
      ASSERT_TRUE(saved["tasks"].is_array()) << "round " << round;
      for (const nlohmann::json& task : saved["tasks"]) {
        ASSERT_EQ(task.size(), 7u) << "round " << round;
        ASSERT_TRUE(task["_state"].is_number_integer() && task["_state"] >= 0 && task["_state"] <= 4);
      }
    }
    ASSERT_FALSE(fs::exists(TaskFile() + ".corrupt")) << "round " << round;
  }

  // A start again, without stops, until every version is in place.
  bool done = false;
  for (int run = 0; run < 3 * kVersions && !done; ++run) done = cycle();
  ASSERT_TRUE(done);
  std::istringstream lines(ReadFile(report));
  std::vector<int> whole(kVersions + 1, 0);
  for (std::string line; std::getline(lines, line);) {
    ASSERT_NE(line.find(" whole"), std::string::npos) << "a command ran before its package was in place: " << line;
    ++whole.at(static_cast<size_t>(std::stoi(line)));
  }
  for (int v = 1; v <= kVersions; ++v) EXPECT_GE(whole[static_cast<size_t>(v)], 1) << "version " << v;
  EXPECT_EQ(ReadFile(Content() / "mainapp/hot/f1.txt").rfind("v" + Engine::Format::Int(kVersions) + " f1.", 0), 0u);
  EXPECT_FALSE(fs::exists(TaskFile() + ".corrupt"));
  G::SPEED_LIMITATION = limit;
}

}  // namespace
