// How "arbo run" ends: its exit code under --strict, the last line saying why the
// run ended, and what it prints of an app whose settings turn the log off (--log,
// --quiet, the note that comes first, the in-app LogSwitcher).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/RunLog.h"
#include "app/Runner.h"
#include "luahost/GameLaunchRoutine.h"
#include "tests/app/DemoFixture.h"
#include "tests/app/RunCli.h"
#include "tests/support/TestEngine.h"
#include "tests/support/TestHttpServer.h"

namespace fs = std::filesystem;
using ArboTest::Outcome;
using ArboTest::RunCli;

namespace {

fs::path MakeTempDir() {
  std::string tmpl = (fs::temp_directory_path() / "arbo-outcome-XXXXXX").string();
  return mkdtemp(tmpl.data());
}

void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The newline ends a line and does not start another: "a\nb" and "a\nb\n" both give "a" and "b",
// and an empty text gives no lines. Empty lines in between are kept.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t from = 0;
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', from)) {
    lines.push_back(text.substr(from, at - from));
    from = at + 1;
  }
  if (from < text.size()) lines.push_back(text.substr(from));
  return lines;
}

// Answers an empty text when there are no lines, so a silent run fails a comparison and does not
// read past the list.
std::string LastLine(const std::string& text) {
  const std::vector<std::string> lines = Lines(text);
  return lines.empty() ? "" : lines.back();
}

// Quotes each argument, so that a failure message shows where one ends and the next begins, as in
// '--at' '4 quit'.
std::string Shown(const std::vector<std::string>& args) {
  std::string shown;
  for (const std::string& a : args) shown += "'" + a + "' ";
  return shown;
}

// The flags may stand before or after the folder. --log and --quiet exclude each other in either
// order, while --strict goes with both.
TEST(RunOptionsTest, LogStrictAndQuietParseAsATable) {
  const struct {
    std::vector<std::string> args;
    const char* error;  // nullptr: parses
    bool quiet, everyLine, strict;
  } cases[] = {
      {{"demo"}, nullptr, false, false, false},
      {{"demo", "--strict"}, nullptr, false, false, true},
      {{"demo", "--log"}, nullptr, false, true, false},
      {{"demo", "--log", "--strict"}, nullptr, false, true, true},
      {{"demo", "--quiet", "--strict"}, nullptr, true, false, true},
      {{"--strict", "demo", "--quiet"}, nullptr, true, false, true},
      {{"demo", "--log", "--quiet"}, "--log and --quiet do not go together", false, false, false},
      {{"demo", "--quiet", "--log", "--strict"}, "--log and --quiet do not go together", false, false, false},
      {{"demo", "--strict", "more"}, "unexpected argument more", false, false, false},
      {{"demo", "--strict=yes"}, "unknown option --strict=yes", false, false, false},
  };
  for (const auto& c : cases) {
    // Fresh options for each row, so that a flag set by one does not carry over to the next.
    Arbo::RunOptions options;
    std::string error;
    const bool ok = Arbo::Runner::ParseArgs(c.args, options, error);
    EXPECT_EQ(ok, c.error == nullptr) << Shown(c.args);
    if (!ok) {
      EXPECT_EQ(error, c.error) << Shown(c.args);
      // After a refusal the options are not looked at, so the three flags in such a row mean
      // nothing.
      continue;
    }
    EXPECT_EQ(options.quiet, c.quiet) << Shown(c.args);
    EXPECT_EQ(options.everyLine, c.everyLine) << Shown(c.args);
    EXPECT_EQ(options.strict, c.strict) << Shown(c.args);
  }
  // On the command line it is a usage error: the reason, the usage line, exit 2.
  const Outcome o = RunCli({"run", (ArboTest::SourceDir() / "demo").string(), "--log", "--quiet"});
  EXPECT_EQ(o.code, 2);
  EXPECT_EQ(o.err.rfind("arbo run: --log and --quiet do not go together\nusage: arbo run APPDIR", 0), 0u) << o.err;
  EXPECT_EQ(o.out, "");
}

// ------------------------------------------------ a container whose scripts do one thing

// An app hosting only the container's scripts; GameMain is the case's text.
class ScriptApp : public ::testing::Test {
 protected:
  void SetUp() override { mRoot = MakeTempDir(); }
  void TearDown() override { fs::remove_all(mRoot); }

  fs::path App(const std::string& gameMain) {
    // A new number for each call gives app0, app1 and so on. The data folder lies inside the app,
    // so cases in a table share neither scripts nor saved data.
    const fs::path app = mRoot / ("app" + std::to_string(mApps++));
    // The first scene holds the component that hosts Lua, and the prefab and CommonMain are there
    // for it to start with. GameMain is written as given, so a case may also pass a script that
    // fails while loading.
    const std::pair<const char*, std::string> files[] = {
        {"app.json", R"({"firstScene": "Host"})"},
        {"plugin.json", "{}"},
        {"Resources/Scenes/Host.scene", R"({"roots": [{"name": "Host", "components": [{"type": "XLuaManagerMain"}]}]})"},
        {"Resources/LuaEnvStarter.prefab", R"({"name": "LuaEnvStarter", "components": [{"type": "LuaEnvStarter"}]})"},
        {"Resources/LuaScripts/CommonMain.lua.txt", "CommonMainRan = true"},
        {"Resources/LuaScripts/GameMain.lua.txt", gameMain},
    };
    for (const auto& [path, text] : files) WriteText(app / path, text);
    return app;
  }
  // "arbo run APP --data DATA" and more.
  Outcome Run(const fs::path& app, const std::vector<std::string>& more) {
    // The data folder is set explicitly, so that the run keeps its data below the case's folder
    // and TearDown removes it.
    std::vector<std::string> args = {"run", app.string(), "--data", (app / "data").string()};
    args.insert(args.end(), more.begin(), more.end());
    return RunCli(args);
  }

  fs::path mRoot;
  int mApps = 0;
};

// GameMain texts.
const std::string kQuiet = "GameMain = {Start = function() print('started') end}";
// The Lua text becomes the body of GameMain.Start, so it has to be whole statements; several are
// separated by a space.
std::string StartDoing(const std::string& lua) { return "GameMain = {Start = function() " + lua + " end}"; }
// The text goes between single quotes as it is, so it must not hold a single quote, a backslash or
// a line break.
std::string LogError(const std::string& text) { return "CS.Engine.Debug.LogError('" + text + "')"; }

// Covers how the count of error lines and the app's own code make the final code. Without
// --strict, errors change nothing. With it, a code of 0 becomes 1 when at least one error was
// counted, and a code the app chose itself stays: Quit(3) after an error ends with 3 and no count
// in the last line, while Quit(0) after the same error ends with 1.
TEST_F(ScriptApp, StrictFailsARunThatWroteAnErrorLineAndKeepsTheAppsOwnCode) {
  const std::string noticeOn = GameLaunchRoutine::kLogOnNotice;
  const std::string noticeOff = GameLaunchRoutine::kLogOffNotice;
  // The row with two errors and a warning ends with "2 errors": the warning is not counted, and
  // the word takes its plural. An error caught by pcall writes no line, so it does not count
  // either.
  const struct {
    std::string gameMain;
    std::vector<std::string> flags;
    int code;
    const char* end;  // the last line of standard output
  } cases[] = {
      {kQuiet, {"--frames", "3"}, 0, "[Info] Run ended at frame 3 with exit code 0: frame limit reached"},
      {kQuiet, {"--frames", "3", "--strict"}, 0, "[Info] Run ended at frame 3 with exit code 0: frame limit reached"},
      {StartDoing(LogError("bad")), {"--frames", "3"}, 0,
       "[Info] Run ended at frame 3 with exit code 0: frame limit reached"},
      {StartDoing(LogError("bad")), {"--frames", "3", "--strict"}, 1,
       "[Info] Run ended at frame 3 with exit code 1: frame limit reached; --strict counted 1 error"},
      {StartDoing(LogError("bad") + " " + LogError("worse") + " CS.Engine.Debug.LogWarning('only a warning')"),
       {"--frames", "3", "--strict"}, 1,
       "[Info] Run ended at frame 3 with exit code 1: frame limit reached; --strict counted 2 errors"},
      // A Lua error as the system reports it: an error line.
      {"error('the script fails as it loads')", {"--frames", "3", "--strict"}, 1,
       "[Info] Run ended at frame 3 with exit code 1: frame limit reached; --strict counted 1 error"},
      {StartDoing("pcall(error, 'caught by the script')"), {"--frames", "3", "--strict"}, 0,
       "[Info] Run ended at frame 3 with exit code 0: frame limit reached"},
      // The system's notices at error level are no faults; a line that only begins like one is.
      {StartDoing(LogError(noticeOn) + " " + LogError(noticeOff) + " " + LogError("----Finished")),
       {"--frames", "3", "--strict"}, 0, "[Info] Run ended at frame 3 with exit code 0: frame limit reached"},
      {StartDoing(LogError(noticeOff + " and more")), {"--frames", "3", "--strict"}, 1,
       "[Info] Run ended at frame 3 with exit code 1: frame limit reached; --strict counted 1 error"},
      // The app's own failure keeps its code; its success with errors does not.
      {StartDoing(LogError("bad") + " CS.Engine.Application.Quit(3)"), {"--frames", "30", "--strict"}, 3,
       "[Info] Run ended at frame 1 with exit code 3: the app quit"},
      {StartDoing(LogError("bad") + " CS.Engine.Application.Quit(0)"), {"--frames", "30", "--strict"}, 1,
       "[Info] Run ended at frame 1 with exit code 1: the app quit; --strict counted 1 error"},
  };
  for (const auto& c : cases) {
    // The app is made inside the loop, so each row starts with an empty data folder.
    const Outcome o = Run(App(c.gameMain), c.flags);
    EXPECT_EQ(o.code, c.code) << c.gameMain << "\n" << o.out << o.err;
    EXPECT_EQ(LastLine(o.out), c.end) << c.gameMain;
  }
  // Quiet, a strict run prints nothing and still fails.
  const Outcome quiet = Run(App(StartDoing(LogError("bad"))), {"--frames", "3", "--strict", "--quiet"});
  EXPECT_EQ(quiet.code, 1);
  EXPECT_EQ(quiet.out + quiet.err, "");
}

// With --seconds 5 the run ends at frame 300, so 60 frames make one second of run time. When both
// limits are given, the one reached first is named: 10 frames come before 5 seconds. A quit set
// for frame 4 ends the run with 3 frames counted, and a limit of 0 frames ends it before the
// first.
TEST_F(ScriptApp, TheLastLineSaysWhyTheRunEnded) {
  const struct {
    std::string gameMain;
    std::vector<std::string> flags;
    int code;
    const char* end;
  } cases[] = {
      {kQuiet, {"--frames", "5"}, 0, "[Info] Run ended at frame 5 with exit code 0: frame limit reached"},
      {kQuiet, {"--frames", "0"}, 0, "[Info] Run ended at frame 0 with exit code 0: frame limit reached"},
      {kQuiet, {"--seconds", "5"}, 0, "[Info] Run ended at frame 300 with exit code 0: time limit of 5 s reached"},
      {kQuiet, {"--seconds", "5", "--frames", "10"}, 0,
       "[Info] Run ended at frame 10 with exit code 0: frame limit reached"},
      {kQuiet, {"--frames", "30", "--at", "4 quit"}, 0, "[Info] Run ended at frame 3 with exit code 0: the app quit"},
      {StartDoing("CS.Engine.Application.Quit(4)"), {"--frames", "30"}, 4,
       "[Info] Run ended at frame 1 with exit code 4: the app quit"},
  };
  for (const auto& c : cases) {
    const Outcome o = Run(App(c.gameMain), c.flags);
    EXPECT_EQ(o.code, c.code) << Shown(c.flags) << "\n" << o.err;
    EXPECT_EQ(LastLine(o.out), c.end) << Shown(c.flags);
  }
}

// In a child process, so that a run that never ends fails the case instead of holding the suite.
TEST_F(ScriptApp, ARunStoppedOnTheWallClockWhileLuaRanSaysSo) {
  // Start does not return, so the first frame is not finished and a limit checked between frames
  // would not be reached. Only a stop that works while Lua runs can end this.
  const fs::path app = App("GameMain = {Start = function() while true do end end}");
  const struct {
    std::vector<std::string> flags;
    int code;
    const char* end;  // how the last line begins
  } cases[] = {
      {{"--seconds", "0.5"}, 0,
       "[Info] Run ended at frame 1 with exit code 0: wall-clock time limit of 0.5 s reached while Lua was running"},
      // A stop is a Lua error, logged as one (each call stopped after the deadline is one more).
      {{"--seconds", "0.5", "--strict"}, 1,
       "[Info] Run ended at frame 1 with exit code 1: wall-clock time limit of 0.5 s reached while Lua was running; "
       "--strict counted "},
  };
  for (const auto& c : cases) {
    const fs::path printed = mRoot / "printed.txt";
    // The child gets a copy of the fixture and runs the app there; the folder is still removed by
    // the parent's TearDown.
    const pid_t child = fork();
    if (child == 0) {
      // The default action of the alarm signal ends the process, so a hang shows as a child that
      // did not exit normally and is caught by the WIFEXITED check below.
      alarm(60);  // a hang ends the child, and the case fails
      const Outcome o = Run(app, c.flags);
      // The temporary stream is closed at the end of this statement. That matters because _exit
      // does not flush open streams.
      std::ofstream(printed) << o.out << "|" << o.err;
      // _exit and not exit, so that the child does not go on with the test program's own clean-up
      // or flush output buffers copied from the parent.
      _exit(o.code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the run did not end";
    EXPECT_EQ(WEXITSTATUS(status), c.code) << Shown(c.flags);
    const std::string text = DemoFixture::ReadText(printed);
    // The child wrote standard output, "|" and then the errors, so the part before the bar is
    // standard output.
    const std::string out = text.substr(0, text.find('|'));
    // Only the beginning is compared, because the number of errors in the strict row can vary with
    // how many calls were stopped.
    EXPECT_EQ(LastLine(out).rfind(c.end, 0), 0u) << LastLine(out);
    // Without --strict nothing follows the reason, so the line must match to its end.
    if (!c.code) {
      EXPECT_EQ(LastLine(out), c.end);
    }
    // Searched in the whole text, since a warning goes to the error stream, after the bar.
    EXPECT_NE(text.find("[Warning] Run stopped at its time limit of 0.5 s of wall-clock time: Lua was still running"),
              std::string::npos);
  }
}

TEST_F(ScriptApp, AFailedStartEndsWithItsArboLine) {
  const fs::path app = App(kQuiet);
  // Overwrites the good app.json with one that names a scene the app does not have, so the start
  // fails before any script runs.
  WriteText(app / "app.json", R"({"firstScene": "Nowhere"})");
  const Outcome o = RunCli({"run", app.string(), "--data", (app / "data").string(), "--log", "--strict"});
  // A failed start keeps its own code 2 under --strict and does not become 1.
  EXPECT_EQ(o.code, 2);
  EXPECT_EQ(LastLine(o.err).rfind("arbo: first scene 'Nowhere' not found under ", 0), 0u) << o.err;
  // No frame was run, so there must be no line about how a run ended.
  EXPECT_EQ(o.out.find("Run ended"), std::string::npos) << o.out;
}

// ------------------------------------------------ the demo app with its log switched off

class LogOffDemo : public ::testing::Test {
 protected:
  // The order matters: the server has to exist before the catalogue is written, because the
  // catalogue holds the server's address. The log is switched off last, in the app's copy of the
  // settings, so the demo in the source tree stays as it is.
  void SetUp() override {
    mRoot = MakeTempDir();
    ASSERT_TRUE(DemoFixture::MakeApp(ArboTest::SourceDir(), mRoot / "app"));
    mServer = std::make_unique<ArboTest::TestHttpServer>(mRoot / "served");
    ASSERT_TRUE(DemoFixture::MakeServedContent(ArboTest::SourceDir(), mRoot / "served"));
    ASSERT_TRUE(DemoFixture::WriteCatalogue(ArboTest::SourceDir(), mRoot / "served", mServer->Url("/")));
    SetLog(false);
  }
  void TearDown() override {
    // Stops the server before the folder it serves from is removed.
    mServer.reset();
    fs::remove_all(mRoot);
  }
  // Changes one field and writes the whole settings file back, so the other settings keep their
  // values. It returns nothing because ASSERT_TRUE can be used only in a void function.
  void SetLog(bool on) {
    const fs::path asset = mRoot / "app/Resources/SettingAsset.asset";
    nlohmann::json settings = nlohmann::json::parse(DemoFixture::ReadText(asset));
    settings["fields"]["IsLogEnabled"] = on;
    ASSERT_TRUE(DemoFixture::WriteText(asset, settings.dump(2)));
  }
  // A whole run over a fresh data folder.
  Outcome Run(const std::vector<std::string>& more = {}) {
    // Without this a second run in the same test would find the data of the first and could take a
    // shorter way through the start.
    fs::remove_all(mRoot / "data");
    // The frame limit is a stop for a run that hangs. The demo is expected to quit by itself well
    // before it, and the tests look for "the app quit" in the last line to make sure.
    std::vector<std::string> args = {"run", (mRoot / "app").string(), "--data", (mRoot / "data").string(),
                                      "--server", mServer->Url("/"), "--frames", "6000"};
    args.insert(args.end(), more.begin(), more.end());
    return RunCli(args);
  }

  fs::path mRoot;
  std::unique_ptr<ArboTest::TestHttpServer> mServer;
};

const std::string kSettingsNote = std::string("[Info] ") + Arbo::RunLog::kSettingsNote;
// Logged by the launch behaviour once the launch switched the log.
const std::string kAfterTheSwitch = "[Info] Demo: launch behaviour Start: the main road begins";

// Follows a run with default flags. The note has to be the first line, before those held from the
// boot, and the closing line has to show although the app's log is off by then.
TEST_F(LogOffDemo, TheFirstLineSaysTheLogIsOffAndHowToSeeItAndTheLastOneHowTheRunEnded) {
  const Outcome o = Run();
  EXPECT_EQ(o.code, 0) << o.err;
  const std::vector<std::string> lines = Lines(o.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), kSettingsNote);
  // The frame number is left out of the comparison, since it depends on how long the downloads
  // take.
  EXPECT_EQ(lines.back().rfind("[Info] Run ended at frame ", 0), 0u) << lines.back();
  EXPECT_NE(lines.back().find(" with exit code 0: the app quit"), std::string::npos) << lines.back();
  // The launch's own notice still shows, then the app's log is off.
  EXPECT_NE(o.err.find(std::string("[Error] ") + GameLaunchRoutine::kLogOffNotice), std::string::npos) << o.err;
  // Two app lines from after the switch, one early and one at the end, show that the log stayed
  // off.
  EXPECT_EQ(o.out.find(kAfterTheSwitch), std::string::npos);
  EXPECT_EQ(o.out.find("Demo: done"), std::string::npos);
  // The settings note has already told the reader, so the note for a log that goes off unannounced
  // must not follow.
  EXPECT_EQ(o.out.find(Arbo::RunLog::kSwitchedNote), std::string::npos);
}

// Runs the same app three ways. With --log the lines after the switch show and neither note is
// needed, with --quiet both streams stay empty, and with the log on in the settings the lines show
// without a flag.
TEST_F(LogOffDemo, LogShowsEveryLineAndQuietNone) {
  const Outcome every = Run({"--log"});
  EXPECT_EQ(every.code, 0) << every.err;
  EXPECT_NE(every.out.find(kAfterTheSwitch), std::string::npos);
  EXPECT_NE(every.out.find("[Info] Demo: done"), std::string::npos);
  EXPECT_EQ(every.out.find(Arbo::RunLog::kSettingsNote), std::string::npos);
  EXPECT_EQ(every.out.find(Arbo::RunLog::kSwitchedNote), std::string::npos);

  const Outcome quiet = Run({"--quiet"});
  EXPECT_EQ(quiet.code, 0);
  EXPECT_EQ(quiet.out + quiet.err, "");

  // An app that keeps its log on gets no note.
  SetLog(true);
  const Outcome on = Run();
  EXPECT_EQ(on.code, 0) << on.err;
  EXPECT_NE(on.out.find(kAfterTheSwitch), std::string::npos);
  EXPECT_EQ(on.out.find(Arbo::RunLog::kSettingsNote), std::string::npos);
  EXPECT_EQ(on.out.find(Arbo::RunLog::kSwitchedNote), std::string::npos);
}

TEST_F(LogOffDemo, TheInAppLogSwitcherStillTurnsTheLogBackOn) {
  // The command's default taps: right, bottom left, right, bottom left, top (1280 x 720).
  const Outcome o = Run({"--at", "30 click 1280 360", "--at", "31 click 0 0", "--at", "32 click 1280 360", "--at",
                         "33 click 0 0", "--at", "34 click 640 720"});
  EXPECT_EQ(o.code, 0) << o.err;
  // The taps come long after the boot, so the run still begins with the note from the settings.
  EXPECT_EQ(Lines(o.out).front(), kSettingsNote);
  EXPECT_NE(o.err.find("[Warning] Succeed: LogSwitcherenabled True"), std::string::npos) << o.err;
  EXPECT_EQ(o.out.find(kAfterTheSwitch), std::string::npos);  // before the taps
  // The end of the demo is logged after the taps, so this line shows that the switch took effect
  // for the app's own lines.
  EXPECT_NE(o.out.find("[Info] Demo: done"), std::string::npos);
}

// Whether the demo writes errors is left open; the test asks only that the log switch makes no
// difference to the result.
TEST_F(LogOffDemo, StrictCountsTheSameErrorsWhetherTheLogIsOnOrOff) {
  // The quiet run prints nothing, so only its code can be compared. The second run, with output,
  // gives the last line for the comparison below.
  const Outcome off = Run({"--strict", "--quiet"});
  const Outcome offShown = Run({"--strict"});
  SetLog(true);
  const Outcome on = Run({"--strict"});
  EXPECT_EQ(off.code, on.code);
  EXPECT_EQ(offShown.code, on.code);
  // "...: the app quit" and, when strict failed the run, the count: the same with the log off.
  const std::string onEnd = LastLine(on.out), offEnd = LastLine(offShown.out);
  ASSERT_NE(onEnd.find(": the app quit"), std::string::npos) << onEnd;
  // Compares from ": the app quit" to the end, which takes in the count if there is one. The part
  // before it holds the frame number, which may differ between runs.
  EXPECT_EQ(offEnd.substr(offEnd.find(": the app quit")), onEnd.substr(onEnd.find(": the app quit")));
  // Ties the code to the text: the count stands in the last line exactly when the code is not 0.
  EXPECT_EQ(on.code != 0, onEnd.find("; --strict counted ") != std::string::npos) << onEnd;
}

}  // namespace
