/*
 * Checks the run-script parser and the Runner as a whole: argument parsing, start, single steps,
 * finish and exit codes. Most runner cases build an app folder in a fresh temporary directory, run
 * it in-process and judge it by its exit code and by the log lines a LogCapture collected. The
 * DemoRun cases add a local HTTP server over a served folder, so they can also count package
 * requests and read the saved state. The exit codes expected here are 0 for a normal end or a
 * limit reached, 1 for a run the app itself failed, and 2 for a start that was refused.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include "app/RunScript.h"
#include "app/Runner.h"
#include "promotion/PromoteSettings.h"
#include "content/catalogue/SummaryModel.h"
#include "engine/core/Format.h"
#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "tests/app/DemoFixture.h"
#include "tests/support/TestEngine.h"
#include "tests/support/TestHttpServer.h"

namespace fs = std::filesystem;
using Arbo::ScriptEvent;

namespace {

// One row of the parser table. When ok is false only the refusal and a non-empty error are
// checked, so the row's kind, frame and text are fillers.
struct LineCase {
  const char* line;
  bool ok;
  ScriptEvent::Kind kind;
  int frame;
  const char* text;
};

// Collects log messages from its construction to its destruction. The subscribed callback holds
// this object's address, so an instance has to stay where it was made, neither copied nor moved.
class LogCapture {
 public:
  LogCapture() {
    mId = Engine::Log::Subscribe([this](const Engine::LogEntry& e) { lines.push_back(e.message); });
  }
  // Ends the subscription while lines still exists, since members are destroyed only after this
  // body has run.
  ~LogCapture() { Engine::Log::Unsubscribe(mId); }
  // Looks for a substring within a single message, so a test may give just the start of a line,
  // but text spread over two entries is not found.
  bool Has(const std::string& s) const {
    for (auto& l : lines)
      if (l.find(s) != std::string::npos) return true;
    return false;
  }
  // Public so that a test can drop what an earlier run logged or write the whole log out.
  std::vector<std::string> lines;

 private:
  int mId = 0;
};

// mkdtemp creates the directory and replaces the X's in place, which is why it needs a writable
// string. Removing the directory is left to the caller.
fs::path TempDir() {
  std::string tmpl = (fs::temp_directory_path() / "arbo-run-XXXXXX").string();
  return mkdtemp(tmpl.data());
}

// Writes app.json into dir/app and starts a runner on it: the runner when it
// started, none when the start was refused with `error` (and the run ended with 2).
std::unique_ptr<Arbo::Runner> StartWithAppJson(const fs::path& dir, const nlohmann::json& app, const char* error) {
  // The stream is a temporary that closes at the end of the statement, so the file is complete on
  // disk before the runner reads it.
  std::ofstream(dir / "app" / "app.json") << app.dump();
  Arbo::RunOptions options;
  options.appDir = (dir / "app").string();
  options.dataDir = (dir / "data").string();
  options.quiet = true;
  auto runner = std::make_unique<Arbo::Runner>(options);
  std::string message;
  // A null error means that the start has to succeed. The dumped app.json tells which row of a
  // caller's table failed.
  EXPECT_EQ(runner->Start(message), error == nullptr) << app.dump();
  if (!error) return runner;
  EXPECT_NE(message.find(error), std::string::npos) << message;
  // Finish is called after a refused start too, because it is what yields the exit code.
  EXPECT_EQ(runner->Finish(), 2);
  return nullptr;
}

// An app whose first scene has nothing to do: it runs until a limit.
fs::path IdleApp(const fs::path& dir) {
  const fs::path app = dir / "idle";
  fs::create_directories(app / "Resources/Scenes");
  std::ofstream(app / "app.json") << R"({"firstScene": "Idle"})";
  std::ofstream(app / "Resources/Scenes/Idle.scene") << R"({"roots": [{"name": "Idle"}]})";
  return app;
}

// Runs an app from command-line arguments and gives its exit code. Arguments that do not parse
// give -1, which no test here expects of a run, so a mistyped argument cannot pass for a result.
int RunApp(const std::vector<std::string>& args) {
  Arbo::RunOptions options;
  std::string error;
  if (!Arbo::Runner::ParseArgs(args, options, error)) return -1;
  // Set after parsing, so the environment variable alone decides, even over a --quiet among the
  // arguments. Its mere presence counts, whatever its value.
  options.quiet = std::getenv("ARBO_TEST_VERBOSE") == nullptr;
  return Arbo::Runner(options).Run();
}

}  // namespace

TEST(RunScriptTest, ParsesEachEventKindAndRejectsBadLines) {
  // The text is what remains after the words a kind takes for itself: "5 message Obj Method some
  // arg" leaves "some arg". A native event may come without text, a key event may not. The numbers
  // of tap and click do not show up in the text.
  const LineCase cases[] = {
      {"3 native 0#$#admob#$#119", true, ScriptEvent::Kind::Native, 3, "0#$#admob#$#119"},
      {"4 native", true, ScriptEvent::Kind::Native, 4, ""},
      {"5 message Obj Method some arg", true, ScriptEvent::Kind::Message, 5, "some arg"},
      {"6 key escape", true, ScriptEvent::Kind::Key, 6, "escape"},
      {"7 background", true, ScriptEvent::Kind::Background, 7, ""},
      {"8 focus false", true, ScriptEvent::Kind::Focus, 8, "false"},
      {"9 quit", true, ScriptEvent::Kind::Quit, 9, ""},
      {"x native a", false, ScriptEvent::Kind::Native, 0, ""},
      {"-1 quit", false, ScriptEvent::Kind::Quit, 0, ""},
      {"3 jump", false, ScriptEvent::Kind::Native, 0, ""},
      {"3 key", false, ScriptEvent::Kind::Key, 0, ""},
      {"3 message OnlyObject", false, ScriptEvent::Kind::Message, 0, ""},
      {"10 tap 100 200", true, ScriptEvent::Kind::Tap, 10, ""},
      {"11 click 5.5 6", true, ScriptEvent::Kind::Click, 11, ""},
      {"12 tap 100", false, ScriptEvent::Kind::Tap, 0, ""},
      {"12 click a b", false, ScriptEvent::Kind::Click, 0, ""},
  };
  for (const auto& c : cases) {
    // Made anew for each row, so that a value left by one row cannot satisfy the next.
    ScriptEvent e;
    std::string error;
    EXPECT_EQ(Arbo::ParseScriptLine(c.line, e, error), c.ok) << c.line;
    if (!c.ok) {
      EXPECT_FALSE(error.empty()) << c.line;
      continue;
    }
    EXPECT_EQ(e.kind, c.kind) << c.line;
    EXPECT_EQ(e.frame, c.frame) << c.line;
    EXPECT_EQ(e.text, c.text) << c.line;
  }
  // LineCase has no columns for coordinates, so they are checked apart. 12.5 and 30 are exact as
  // floats, which makes plain equality sound.
  ScriptEvent tap;
  std::string error;
  ASSERT_TRUE(Arbo::ParseScriptLine("2 tap 12.5 30", tap, error));
  EXPECT_EQ(tap.x, 12.5f);
  EXPECT_EQ(tap.y, 30.0f);
}

TEST(RunScriptTest, ScriptSkipsCommentsAndNamesTheBadLine) {
  std::vector<ScriptEvent> events;
  std::string error;
  // Three lines give one event: the comment and the blank line yield nothing, and the carriage
  // return before the last newline does not spoil "quit".
  EXPECT_TRUE(Arbo::ParseScript("# comment\n\n1 quit\r\n", events, error));
  ASSERT_EQ(events.size(), 1u);
  events.clear();
  EXPECT_FALSE(Arbo::ParseScript("1 quit\n2 nonsense\n", events, error));
  EXPECT_NE(error.find("line 2"), std::string::npos);
}

// ---------------------------------------------------------------- the demo app

// A demo app and its served folder in a temporary directory, with the test server on it.
class DemoRun : public ::testing::Test {
 protected:
  // Leaves the served folder empty, so a test that wants a catalogue has to call Serve(). A fatal
  // failure in here skips the test body, but TearDown still runs, perhaps with a null mServer,
  // which reset() accepts.
  void SetUp() override {
    mRoot = TempDir();
    ASSERT_TRUE(DemoFixture::MakeApp(ArboTest::SourceDir(), mRoot / "app"));
    fs::create_directories(mRoot / "served");
    mServer = std::make_unique<ArboTest::TestHttpServer>(mRoot / "served");
  }
  void TearDown() override {
    // The server goes first, so that it is not serving from the folder while that is being
    // removed.
    mServer.reset();
    fs::remove_all(mRoot);
  }
  // Has to come before Run() in a test that expects a download. An ASSERT leaves only this
  // function: the test is marked as failed, but its body goes on.
  void Serve() {
    ASSERT_TRUE(DemoFixture::MakeServedContent(ArboTest::SourceDir(), mRoot / "served"));
    ASSERT_TRUE(DemoFixture::WriteCatalogue(ArboTest::SourceDir(), mRoot / "served", mServer->Url("/")));
  }
  // Appends the extra arguments after the defaults. Runs of one test share the data folder, so a
  // second run finds what the first installed. Reaching the 6000 frames also gives exit code 0, so
  // that code alone does not prove that the demo finished; a test needs a log line as well.
  int Run(std::vector<std::string> more = {}) {
    std::vector<std::string> args = {(mRoot / "app").string(), "--data", (mRoot / "data").string(),
                                     "--server", mServer->Url("/"), "--frames", "6000"};
    args.insert(args.end(), more.begin(), more.end());
    return RunApp(args);
  }
  // A whole run that only prepares the data folder for the run the test looks at;
  // its log is not the test's.
  int PreparingRun() {
    const int code = Run();
    // The lines of version 1 would otherwise fail a later check that "content version 1" was not
    // logged.
    mLog.lines.clear();
    return code;
  }
  // The request count of one of demogame's packages at a version on the server.
  int Fetches(int version, const std::string& package) const {
    // The path includes the version's folder, so the same package is counted separately for each
    // version.
    return mServer->RequestCount("/" + DemoFixture::GameContent(version) + "/" + package);
  }
  // The local state the demo saved, or null when it saved none.
  nlohmann::json SavedState() const {
    // The iterator throws when the data folder does not exist, so call this only after a run.
    for (const auto& entry : fs::recursive_directory_iterator(mRoot / "data"))
      if (entry.path().filename() == "localgamestateinfo.json") {
        std::ifstream in(entry.path());
        // With exceptions turned off, broken JSON gives a discarded value. That is neither null
        // nor an object, so a test for either one fails on it.
        return nlohmann::json::parse(in, nullptr, false);
      }
    return nullptr;
  }

  fs::path mRoot;
  std::unique_ptr<ArboTest::TestHttpServer> mServer;
  LogCapture mLog;
};

TEST_F(DemoRun, DownloadsTheSubGameRecordsItAndStartsIt) {
  Serve();
  EXPECT_EQ(Run(), 0);
  // The catalogue request goes to the server given, with the query escaped.
  EXPECT_TRUE(mLog.Has("REQUEST: " + mServer->Url("/summary?p=android&a=Arbo%20Demo&lang=english")));
  EXPECT_TRUE(mLog.Has("Demo: demogame needs a download: not installed"));
  EXPECT_TRUE(mLog.Has("Demo: downloading demogame from " + mServer->Url("/" + DemoFixture::kGameContent + "/")));
  EXPECT_TRUE(mLog.Has("Demo: download of demogame completed"));
  // Exactly one request for each package: a higher count would mean that something was fetched
  // twice.
  EXPECT_EQ(Fetches(DemoFixture::kGameVersion, DemoFixture::kGamePackage), 1);
  EXPECT_EQ(Fetches(DemoFixture::kGameVersion, DemoFixture::kBoardPackage), 1);
  // The launch template's class script came from the main content package.
  EXPECT_TRUE(mLog.Has("Demo: launch behaviour Start: the main road begins"));
  // The sub-game switched to the board scene of its package, whose behaviours name the
  // class script and their injections there; the board's "reportEvery" wins over Blue's own.
  EXPECT_TRUE(mLog.Has("demogame: GameMain.Start() in folder demogame"));
  // Speed 90 gives 90 degrees at update 60, so 60 updates amount to one second of turning. Blue's
  // -30 degrees are reported as 330, wrapped into one full turn.
  for (const char* line : {"content version 1", "loading the scene demogame_Board",
                           "Red Awake: speed 90, reports every 60 frames, on Board",
                           "Green Awake: speed 45, reports every 60 frames, on Board",
                           "Blue Awake: speed -30, reports every 60 frames, on Board",
                           "Red Start", "Blue Start", "scene demogame_Board loaded",
                           "Red Update 60: at 90 degrees", "Blue Update 60: at 330 degrees"})
    EXPECT_TRUE(mLog.Has(std::string("demogame: ") + line)) << line;
  // A report at update 30 would mean that an interval shorter than the board's 60 was in force.
  EXPECT_FALSE(mLog.Has("demogame: Blue Update 30:"));
  EXPECT_TRUE(mLog.Has("Demo: done"));
  const nlohmann::json state = SavedState();
  // Has to be fatal, because indexing a const json value that is not an object throws.
  ASSERT_TRUE(state.is_object());
  EXPECT_EQ(state["mLocalGameStateInfo"]["demogame"]["gameState"], 2);  // Latest
  EXPECT_EQ(state["mLocalGameStateInfo"]["demogame"]["version"], 1);
}

TEST_F(DemoRun, NoCatalogueEndsTheRunWithExitCodeOne) {
  // Copied before the run, so that the comparison at the end notices a server setting the run did
  // not put back.
  const std::string production = MainApp::SummaryModel::PRODUCTION_SERVER;
  EXPECT_EQ(Run(), 1);  // the served folder is empty: the catalogue request answers 404
  EXPECT_TRUE(mLog.Has("No Summary GameInfo!"));
  EXPECT_TRUE(mLog.Has("Demo: FAILED: no catalogue"));
  EXPECT_FALSE(mLog.Has("demogame: GameMain.Start()"));
  // The option's servers last as long as the run.
  EXPECT_EQ(MainApp::SummaryModel::PRODUCTION_SERVER, production);
}

TEST_F(DemoRun, AFailedDownloadEndsTheRunWithExitCodeOneAndRecordsNothing) {
  Serve();
  // The file is there and the catalogue is valid; only this one request answers 500, so the
  // failure falls into the download itself.
  mServer->Fail("/" + DemoFixture::kGameContent + "/" + DemoFixture::kGamePackage, 500);
  EXPECT_EQ(Run(), 1);
  EXPECT_TRUE(mLog.Has("Demo: FAILED: the download of demogame ended in Failed"));
  EXPECT_FALSE(mLog.Has("demogame: GameMain.Start()"));
  // Null means that no state file was found at all, which is stricter than a file without an entry
  // for demogame.
  EXPECT_TRUE(SavedState().is_null());
}

TEST_F(DemoRun, ASubGameWithoutItsSceneEndsTheRunWithExitCodeOne) {
  // demogame packed without its board scene's package: the scripts load, the scene switch cannot start.
  const fs::path source = mRoot / "game-src";
  // The changes below are made to a copy, so the checked-out demo sources stay as they are.
  fs::copy(ArboTest::SourceDir() / "demo/game-src", source, fs::copy_options::recursive);
  fs::remove_all(source / "Assets/Game/demogame/Scenes");
  std::ifstream in(source / "pack.json");
  nlohmann::json list = nlohmann::json::parse(in);
  // Closed before the same path is opened for writing further down.
  in.close();
  // The erase below goes by position, so the list's length and the board package's place at index
  // 1 are confirmed first.
  ASSERT_EQ(list["packages"].size(), 2u);
  ASSERT_EQ(list["packages"][1]["name"], DemoFixture::kBoardPackage);
  list["packages"].erase(1);
  std::ofstream(source / "pack.json") << list.dump();
  // Takes the place of Serve(), which would serve the unmodified game.
  ASSERT_TRUE(Arbo::PackContent(source.string(), (mRoot / "served" / DemoFixture::kGameContent).string()));
  ASSERT_TRUE(DemoFixture::WriteCatalogue(ArboTest::SourceDir(), mRoot / "served", mServer->Url("/")));
  EXPECT_EQ(Run(), 1);
  EXPECT_TRUE(mLog.Has("demogame: GameMain.Start() in folder demogame"));
  EXPECT_TRUE(mLog.Has("demogame: FAILED: the scene demogame_Board did not start loading"));
  EXPECT_FALSE(mLog.Has("demogame: Red Awake"));
  EXPECT_FALSE(mLog.Has("Demo: done"));
}

TEST_F(DemoRun, ANewerCatalogueVersionUpdatesOnlyTheChangedPackageAndStartsTheNewVersion) {
  Serve();
  ASSERT_EQ(PreparingRun(), 0);  // installs version 1
  // The update and its catalogue are put in place only after the first run has ended, so that run
  // could install nothing but version 1.
  ASSERT_TRUE(DemoFixture::MakeServedUpdate(ArboTest::SourceDir(), mRoot, mRoot / "served"));
  ASSERT_TRUE(DemoFixture::WriteCatalogue(ArboTest::SourceDir(), mRoot / "served", mServer->Url("/"),
                                          DemoFixture::kUpdateVersion));
  const fs::path served = mRoot / "served" / DemoFixture::GameContent(DemoFixture::kUpdateVersion);
  // The log has to report exactly this many bytes. Had the board's package been fetched too, the
  // number would be larger.
  const int64_t changed = static_cast<int64_t>(fs::file_size(served / DemoFixture::kGamePackage));

  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(mLog.Has("Demo: demogame needs an update: catalogue version 2 is newer than the installed version 1"));
  EXPECT_TRUE(mLog.Has("Demo: downloading demogame from " +
                       mServer->Url("/" + DemoFixture::GameContent(DemoFixture::kUpdateVersion) + "/")));
  // Each state has to appear, in whatever order. The comma closes the name, so a longer name
  // starting the same way does not match.
  for (const char* state : {"VerifyURL", "DownloadManifeset", "DownloadAssetBundle", "CopyCacheFile", "Dispose", "Completed"})
    EXPECT_TRUE(mLog.Has(std::string("Demo: download ") + state + ",")) << state;
  // The board's package packs to the same bytes in both versions: only the scripts' is fetched.
  EXPECT_TRUE(mLog.Has("--> download_files count: 1"));
  EXPECT_TRUE(mLog.Has("Demo: download fetched " + Engine::Format::Int(changed) + " bytes of changed or missing packages"));
  EXPECT_EQ(Fetches(DemoFixture::kUpdateVersion, DemoFixture::kGamePackage), 1);
  EXPECT_EQ(Fetches(DemoFixture::kUpdateVersion, DemoFixture::kBoardPackage), 0);
  // The server counts over both runs. This one request belongs to the preparing run; a second
  // would mean that the old version was fetched again.
  EXPECT_EQ(Fetches(DemoFixture::kGameVersion, DemoFixture::kBoardPackage), 1);
  EXPECT_TRUE(mLog.Has("Demo: local state saved: demogame version 2, Latest"));
  // The new scripts run with the kept board package.
  EXPECT_TRUE(mLog.Has("demogame: content version 2"));
  EXPECT_FALSE(mLog.Has("demogame: content version 1"));
  EXPECT_TRUE(mLog.Has("demogame: Blue Awake: speed -30, reports every 60 frames, on Board"));
  EXPECT_TRUE(mLog.Has("demogame: Red Update 60: at 90 degrees"));
  EXPECT_TRUE(mLog.Has("Demo: done"));
  const nlohmann::json state = SavedState();
  ASSERT_TRUE(state.is_object());
  EXPECT_EQ(state["mLocalGameStateInfo"]["demogame"]["gameState"], 2);  // Latest
  EXPECT_EQ(state["mLocalGameStateInfo"]["demogame"]["version"], 2);
}

TEST_F(DemoRun, EscapeAsksToQuitAndThePluginsYesQuits) {
  // The plug-in table answers the quit dialog (action 16) with yes at once.
  EXPECT_EQ(Run({"--at", "5 key escape"}), 0);
  EXPECT_TRUE(mLog.Has("android_callaction_void: 16, param:"));
  // The key arrives at frame 5 and the run is over at frame 7, far below the limit of 6000, so it
  // was the quit that ended it.
  EXPECT_TRUE(mLog.Has("Run ended at frame 7 with exit code 0"));
}

TEST(RunnerTest, FrameLimitEndsARunWithoutQuit) {
  fs::path data = TempDir();
  const fs::path app = IdleApp(data);
  LogCapture log;
  // The app does nothing to end itself, so the limit is what stops it, and that counts as a normal
  // end with code 0.
  EXPECT_EQ(RunApp({app.string(), "--data", data.string(), "--frames", "30"}), 0);
  EXPECT_TRUE(log.Has("Run ended at frame 30"));
  fs::remove_all(data);
}

TEST(RunnerTest, StepRunsOneFrameAtATimeUntilTheLimit) {
  fs::path data = TempDir();
  Arbo::RunOptions options;
  std::string error;
  ASSERT_TRUE(Arbo::Runner::ParseArgs({IdleApp(data).string(), "--data", data.string(), "--frames", "5", "--quiet"},
                                      options, error));
  Arbo::Runner runner(options);
  // Step may be called in any state: before Start, as here, and after the limit it returns false.
  EXPECT_FALSE(runner.Step());  // not started
  ASSERT_TRUE(runner.Start(error)) << error;
  // A second Start is refused, yet it does not disturb the run in progress: the five steps below
  // still happen.
  EXPECT_FALSE(runner.Start(error));
  int steps = 0;
  while (runner.Step()) ++steps;
  // Only steps that returned true are counted: with --frames 5, calls one to five run a frame and
  // the sixth returns false.
  EXPECT_EQ(steps, 5);
  EXPECT_FALSE(runner.Step());
  EXPECT_EQ(runner.Finish(), 0);
  fs::remove_all(data);
}

TEST(RunnerTest, FatalStartErrorsExitWithTwo) {
  fs::path dir = TempDir();
  {
    // A boot that failed after the runtime came up steps nothing.
    Arbo::RunOptions options;
    options.appDir = (dir / "app").string();
    options.dataDir = (dir / "data").string();
    options.quiet = true;
    fs::create_directories(dir / "app");
    std::ofstream(dir / "app" / "app.json") << R"({"firstScene": "Nowhere"})";
    Arbo::Runner runner(options);
    std::string error;
    EXPECT_FALSE(runner.Start(error));
    EXPECT_NE(error.find("Nowhere"), std::string::npos);
    EXPECT_FALSE(runner.Step());
    EXPECT_EQ(runner.Finish(), 2);
    EXPECT_FALSE(runner.Start(error));
  }
  // The block has ended, so its runner is destroyed before the folder goes and the next runs
  // begin.
  fs::remove_all(dir / "app");
  // RunApp gives -1 for bad arguments, so the 2 shows that a missing app folder is found at the
  // start and not while parsing.
  EXPECT_EQ(RunApp({(dir / "missing").string()}), 2);
  fs::create_directories(dir / "app");
  std::ofstream(dir / "app" / "app.json") << "{ not json";
  EXPECT_EQ(RunApp({(dir / "app").string(), "--data", (dir / "data").string()}), 2);
  std::ofstream(dir / "app" / "app.json") << R"({"firstScene": "Nowhere"})";
  EXPECT_EQ(RunApp({(dir / "app").string(), "--data", (dir / "data").string()}), 2);
  fs::remove_all(dir);
}

TEST(RunnerTest, AppLimitsSetTheRunsBoundsAndBadOnesStopTheStart) {
  fs::path dir = TempDir();
  ASSERT_TRUE(DemoFixture::MakeApp(ArboTest::SourceDir(), dir / "app"));
  nlohmann::json app;
  std::ifstream(dir / "app" / "app.json") >> app;
  // One value for the "limits" member and the text its refusal has to contain.
  struct Case {
    nlohmann::json limits;
    const char* error;  // nullptr: starts
  };
  // A braced list of pairs with text keys becomes a JSON object, so the last row needs json::array
  // to get something that is not one. Zero counts as not positive and is refused.
  const Case cases[] = {
      {{{"luaCallSeconds", 2.5}, {"imageSide", 1024}}, nullptr},
      {{{"catalogueBytes", 0}}, "\"limits.catalogueBytes\" must be a positive number"},
      {{{"imageSide", "big"}}, "\"limits.imageSide\" must be a positive number"},
      {{{"cpuSeconds", 1}}, "unknown member \"limits.cpuSeconds\""},
      {nlohmann::json::array({1}), "\"limits\" must be an object"},
  };
  for (const Case& c : cases) {
    // Replaces the value of the row before, so rows do not add up and "limits" is all that differs
    // from the fixture's app.json.
    app["limits"] = c.limits;
    // Refused rows were already checked inside the helper. The runner of an accepted row is a
    // temporary destroyed at the end of this condition, so the limits read below have to outlast
    // it.
    if (!StartWithAppJson(dir, app, c.error)) continue;
    EXPECT_EQ(Engine::Limits::luaCallSeconds.load(), 2.5);
    EXPECT_EQ(Engine::Limits::imageSide.load(), 1024);
    // The row does not name this limit, so it has to keep its default.
    EXPECT_EQ(Engine::Limits::catalogueBytes.load(), Engine::Limits::kCatalogueBytes);
  }
  fs::remove_all(dir);
}

TEST(RunnerTest, ThePromotionServersAreAppSettings) {
  fs::path dir = TempDir();
  ASSERT_TRUE(DemoFixture::MakeApp(ArboTest::SourceDir(), dir / "app"));
  nlohmann::json app;
  std::ifstream(dir / "app" / "app.json") >> app;
  struct Case {
    nlohmann::json promotion;
    const char* error;  // nullptr: starts
  };
  const Case cases[] = {
      {{{"promoteServer", "http://127.0.0.1:9/"}, {"reportServer", "https://r.example"}, {"signKey", "k"}}, nullptr},
      {{{"promoteServer", ""}}, nullptr},
      {{{"promoteServer", "ftp://x"}}, "\"promotion.promoteServer\" must start with http:// or https://"},
      {{{"signKey", 5}}, "\"promotion.signKey\" must be text"},
      {{{"host", "x"}}, "unknown member \"promotion.host\""},
      {"x", "\"promotion\" must be an object"},
  };
  for (const Case& c : cases) {
    app["promotion"] = c.promotion;
    // Held in a variable, so that the runner is alive while its settings are read below.
    auto runner = StartWithAppJson(dir, app, c.error);
    if (!runner) continue;
    // Of the two rows that start, only the first names a report server, so this tells them apart.
    const bool set = c.promotion.contains("reportServer");
    EXPECT_EQ(MoreGame::PromoteSettings::PromoteUrl("/p"), set ? "http://127.0.0.1:9/p" : "");
    EXPECT_EQ(MoreGame::PromoteSettings::ReportUrl("/v2/promo"), set ? "https://r.example/v2/promo" : "");
    EXPECT_EQ(MoreGame::PromoteSettings::SignKey(), set ? "k" : MoreGame::PromoteSettings::SignKey());
  }
  fs::remove_all(dir);
}

TEST(RunnerTest, ServerOptionTakesAnHttpBaseWithoutItsTrailingSlash) {
  const struct {
    const char* given;
    const char* server;  // nullptr: refused
  } cases[] = {
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8080"},
      {"https://summary.example", "https://summary.example"},
      {"http://host/base//", "http://host/base"},
      {"ftp://host", nullptr},
      {"127.0.0.1:8080", nullptr},
      {"http://", nullptr},
      {"http:///path", nullptr},
      {"http://a b", nullptr},
      {"http://host/?x=1", nullptr},
  };
  for (const auto& c : cases) {
    Arbo::RunOptions options;
    std::string error;
    const bool ok = Arbo::Runner::ParseArgs({"demo", "--server", c.given}, options, error);
    EXPECT_EQ(ok, c.server != nullptr) << c.given;
    if (c.server) EXPECT_EQ(options.server, c.server) << c.given;
    else EXPECT_NE(error.find("--server"), std::string::npos) << c.given;
  }
  Arbo::RunOptions options;
  std::string error;
  // As the last argument the option has no value to take, which is refused as well.
  EXPECT_FALSE(Arbo::Runner::ParseArgs({"demo", "--server"}, options, error));
}

// A flag sets only what it names: a RunOptions as made steps fast, "arbo run" starts
// from real time; --fast and --realtime exclude each other in either order.
TEST(RunnerTest, PaceAndFreshFlagsSetOnlyWhatTheyName) {
  const struct {
    std::vector<std::string> flags;
    bool ok;
    // Two starting values are needed to tell a pace left alone from one that was set. Without
    // flags the result is false from fast and true from real-time options; with --fast it is false
    // from both.
    bool realtimeFromFast, realtimeFromRealtime;  // with options made fast, and made real-time
    bool fresh;
  } cases[] = {
      {{}, true, false, true, false},
      {{"--fast"}, true, false, false, false},
      {{"--realtime"}, true, true, true, false},
      {{"--fast", "--fast"}, true, false, false, false},
      {{"--realtime", "--realtime"}, true, true, true, false},
      {{"--fresh"}, true, false, true, true},
      {{"--fresh", "--fast", "--frames", "3"}, true, false, false, true},
      {{"--fast", "--realtime"}, false, false, false, false},
      {{"--realtime", "--fast"}, false, false, false, false},
      {{"--realtime", "--frames", "3", "--fresh", "--fast"}, false, false, false, false},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"demo"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    std::string shown;
    // Joins the arguments into one text, so that a failure names its row.
    for (const std::string& a : args) shown += a + " ";
    for (const bool realtime : {false, true}) {
      Arbo::RunOptions options;
      options.realtime = realtime;
      std::string error;
      EXPECT_EQ(Arbo::Runner::ParseArgs(args, options, error), c.ok) << shown;
      if (!c.ok) {
        // The message is the same in either order and with other flags in between.
        EXPECT_EQ(error, "--fast and --realtime exclude each other") << shown;
        continue;
      }
      EXPECT_EQ(options.realtime, realtime ? c.realtimeFromRealtime : c.realtimeFromFast) << shown << realtime;
      EXPECT_EQ(options.fresh, c.fresh) << shown;
    }
  }
  EXPECT_FALSE(Arbo::RunOptions().realtime);
}

// The checked-out demo folder, its main content not packed: the start fails
// before a frame runs, naming the file and the script that packs it.
TEST(RunnerTest, MissingMainContentStopsTheStartBeforeAnyFrame) {
  // Holds only the run's data. The app folder is the one in the source tree, so it must not be
  // removed at the end.
  const fs::path data = TempDir();
  Arbo::RunOptions options;
  options.appDir = (ArboTest::SourceDir() / "demo").string();
  options.dataDir = data.string();
  options.quiet = true;
  LogCapture log;
  Arbo::Runner runner(options);
  std::string error;
  EXPECT_FALSE(runner.Start(error));
  EXPECT_NE(error.find("demo/StreamingAssets/AssetBundle/mainapp/AssetBundle is missing"), std::string::npos) << error;
  EXPECT_NE(error.find("scripts/demo.sh"), std::string::npos) << error;
  // The message has to stay on a single line.
  EXPECT_EQ(error.find('\n'), std::string::npos);
  EXPECT_EQ(Engine::Time::frameCount(), 0);
  EXPECT_FALSE(runner.Step());
  EXPECT_EQ(runner.Finish(), 2);
  // The missing file is reported by the start itself, before any loading could log a failure of
  // its own.
  EXPECT_FALSE(log.Has("could not be loaded"));
  fs::remove_all(data);
}

// Refuses, in turn, a missing app folder, a frame count that is not a number, an unknown flag and
// a script file that does not exist. The script is therefore opened during parsing, not at the
// start.
TEST(RunnerTest, BadArgumentsAreRefused) {
  Arbo::RunOptions options;
  std::string error;
  EXPECT_FALSE(Arbo::Runner::ParseArgs({}, options, error));
  EXPECT_FALSE(Arbo::Runner::ParseArgs({"demo", "--frames", "many"}, options, error));
  EXPECT_FALSE(Arbo::Runner::ParseArgs({"demo", "--bogus"}, options, error));
  EXPECT_FALSE(Arbo::Runner::ParseArgs({"demo", "--script", "/no/such/file"}, options, error));
}

// An app whose container script never returns from "GameMain.Start()": the run
// still ends at --seconds. In a child process, so that a run that never ends
// fails the case instead of holding the suite.
TEST(RunnerTest, ALuaLoopThatNeverEndsStillEndsTheRunAtItsSeconds) {
  fs::path dir = TempDir();
  const fs::path app = dir / "app";
  // CommonMain finishes at once, while GameMain.Start spins without handing control back. A time
  // check made only between frames would never be reached, so the limit has to interrupt Lua
  // itself.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"app.json", R"({"firstScene": "Loop"})"},
      {"plugin.json", "{}"},
      {"Resources/Scenes/Loop.scene", R"({"roots": [{"name": "Host", "components": [{"type": "XLuaManagerMain"}]}]})"},
      {"Resources/LuaEnvStarter.prefab", R"({"name": "LuaEnvStarter", "components": [{"type": "LuaEnvStarter"}]})"},
      {"Resources/LuaScripts/CommonMain.lua.txt", "CommonMainRan = true"},
      {"Resources/LuaScripts/GameMain.lua.txt", "GameMain = {Start = function() while true do end end}"},
  };
  for (const auto& [path, text] : files) {
    // Parent folders come first, because ofstream does not create them.
    fs::create_directories((app / path).parent_path());
    std::ofstream(app / path) << text;
  }
  // The child's memory is its own after the fork, so what its LogCapture collects reaches the
  // parent only through this file.
  const fs::path logFile = dir / "run.log";
  const pid_t child = fork();
  if (child == 0) {
    // An unhandled SIGALRM kills the child, which makes WIFEXITED false below. 60 seconds leave
    // ample room beyond the run's limit of 2.
    alarm(60);  // a hang ends the child, and the case fails
    int code = 3;
    {
      // The inner scope flushes the file and ends the subscription before _exit, which runs no
      // destructors and would lose text still buffered.
      LogCapture log;
      code = RunApp({app.string(), "--data", (dir / "data").string(), "--seconds", "2"});
      std::ofstream out(logFile);
      for (const std::string& line : log.lines) out << line << "\n";
    }
    // Keeps the child from returning into the test runner, and from running exit handlers or
    // flushing stdio buffers copied from the parent.
    _exit(code);
  }
  int status = 0;
  // Fatal, because status says nothing about the child unless the wait succeeded.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the run did not end";
  // Reaching the time limit counts as a normal end, just like the frame limit.
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string log = DemoFixture::ReadText(logFile);
  // The interrupted call surfaces as a Lua exception that names the function and the limit.
  EXPECT_NE(log.find("xLua exception : Lua stopped at the run's time limit of 2 s: GameMain.Start()"), std::string::npos)
      << log;
  EXPECT_NE(log.find("Run stopped at its time limit of 2 s of wall-clock time: Lua was still running"),
            std::string::npos);
  // The runner still got to its closing line, so the run was wound up and not just cut off.
  EXPECT_NE(log.find("Run ended at frame"), std::string::npos);
  fs::remove_all(dir);
}
