/*
 * Runs the command line through RunCli and checks exit codes, standard output and standard error.
 * The fixture gives each test a new temporary folder holding small apps, some deliberately wrong,
 * and most tests are tables of rows run against it. Arguments written as "@NAME@" are turned into
 * paths in that folder just before a run, because its name is not known when the tables are
 * written. The last two tests need no fixture: they compare the README with the help text.
 */
#include "app/Commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/DataFolder.h"
#include "tests/app/RunCli.h"
#include "tests/support/TestEngine.h"

namespace {

namespace fs = std::filesystem;

using ArboTest::Outcome;
using ArboTest::RunCli;

// The search goes on one character after each match, so overlapping matches would count
// separately. An empty part is not meant to be passed; the tests count line ends and "usage:".
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// One run and what it must give. The fragments may stand anywhere in the stream, and a nullptr
// leaves that stream unchecked, apart from the rule for successful runs in Check.
struct Case {
  std::vector<std::string> args;  // "@NAME@" stands for a path below the case's folder
  int code;
  const char* out;  // a fragment of standard output, or nullptr
  const char* err;  // a fragment of standard error, or nullptr
};

class CommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the folder's final name over the six X's in place, so the template has to be
    // a modifiable string.
    std::string tmpl = (fs::temp_directory_path() / "arbo-cli-XXXXXX").string();
    mRoot = mkdtemp(tmpl.data());
    // The first three apps are each wrong in one way: a number where text belongs, text where a
    // switch belongs, and an array where an object belongs. "empty" has no app.json at all, and
    // "plugged" has a good app.json beside a plugin.json whose "answers" is an array.
    Write("numbered/app.json", R"({"firstScene": "Nowhere", "version": 1})");
    Write("switch/app.json", R"({"firstScene": "Nowhere", "debugBuild": "yes"})");
    Write("list/app.json", R"([1])");
    fs::create_directories(mRoot / "empty");
    Write("plugged/app.json", R"({"firstScene": "Nowhere"})");
    Write("plugged/plugin.json", R"({"answers": []})");
    // A plain file where a folder is wanted: used as the data folder itself and as the parent of
    // one.
    Write("file", "not a folder");
    Write("trailing.txt", "# a quit with a word too many\n3 quit now\n");
    // An app whose first scene has nothing to do: it runs until a limit.
    Write("idle/app.json", R"({"firstScene": "Idle"})");
    Write("idle/Resources/Scenes/Idle.scene", R"({"roots": [{"name": "Idle"}]})");
  }
  // An app whose first scene launches the main content, none of it packed.
  void WriteLaunchingApp(const std::string& dir, const std::string& roots = kLaunchRoots) {
    // Only the app file and its scene are written, so each test adds the packed files, sources or
    // scripts it is about.
    Write(dir + "/app.json", R"({"firstScene": "Launch"})");
    Write(dir + "/Resources/Scenes/Launch.scene", R"({"roots": )" + roots + "}");
  }
  // The default argument above may use this member before its declaration, because default
  // arguments are read with the class complete.
  static inline const std::string kLaunchRoots = R"([{"name": "Launch", "components": [{"type": "GameLaunch"}]}])";
  // Removes the default data folders as well, since those of the apps written here lie inside the
  // app folders.
  void TearDown() override { fs::remove_all(mRoot); }
  // Makes the parent folders as needed and replaces a file that is already there, so a test can
  // lay out a tree by naming its files alone.
  void Write(const std::string& path, const std::string& text) {
    fs::create_directories((mRoot / path).parent_path());
    std::ofstream(mRoot / path) << text;
  }
  std::vector<std::string> Expand(std::vector<std::string> args) const {
    // Only a whole argument is replaced: "@idle@" becomes the folder "idle" below the root, and
    // "@file/data@" a path below a plain file. "@DEMO@" is the exception and means the demo in the
    // source tree. The size test leaves a bare "@@" alone.
    for (std::string& a : args) {
      if (a == "@DEMO@") a = (ArboTest::SourceDir() / "demo").string();
      else if (a.size() > 2 && a.front() == '@' && a.back() == '@') a = (mRoot / a.substr(1, a.size() - 2)).string();
    }
    return args;
  }
  void Check(const Case& c) {
    std::string shown;
    // The quotes make an empty argument visible in a failure message.
    for (const std::string& a : c.args) shown += "'" + a + "' ";
    const Outcome o = RunCli(Expand(c.args));
    EXPECT_EQ(o.code, c.code) << shown << "\n" << o.err;
    if (c.out) {
      EXPECT_NE(o.out.find(c.out), std::string::npos) << shown << "\n" << o.out;
    }
    if (c.err) {
      EXPECT_NE(o.err.find(c.err), std::string::npos) << shown << "\n" << o.err;
    }
    // A successful run with expected output must leave standard error empty. Rows without an
    // output fragment are not held to this.
    if (c.code == 0 && c.out) {
      EXPECT_EQ(o.err, "") << shown;
    }
  }
  fs::path mRoot;
};

TEST_F(CommandsTest, HelpAndVersionGoToStandardOutputWithCodeZero) {
  // Several rows repeat a command to look for another part of the same help. The row with
  // "--frames 3" before "-h" shows that help is still given after other options, without running
  // the app.
  const Case cases[] = {
      {{"--help"}, 0, "usage: arbo COMMAND", nullptr},
      {{"-h"}, 0, "\"arbo COMMAND --help\"", nullptr},
      {{"--help"}, 0, "  run APPDIR", nullptr},
      {{"--version"}, 0, "arbo 0.1.0\n", nullptr},
      {{"run", "--help"}, 0, "usage: arbo run APPDIR [--data DIR] [--frames N] [--seconds S]", nullptr},
      {{"run", "-h"}, 0, "  --at \"FRAME EVENT ...\"", nullptr},
      {{"run", "-h"}, 0, "[--realtime] [--fast]", nullptr},
      {{"run", "-h"}, 0, "  --realtime              pace frames on the wall clock, as on a device (the default)\n", nullptr},
      {{"run", "-h"}, 0, "  --fast                  step frames back to back on the virtual clock\n", nullptr},
      {{"run", "-h"}, 0, "  --fresh                 start from an empty data folder", nullptr},
      {{"run", "-h"}, 0, "  --seconds S             stop after S seconds (of virtual time with --fast;", nullptr},
      {{"run", "@DEMO@", "--frames", "3", "-h"}, 0, "events: native TEXT", nullptr},
      {{"pack", "--help"}, 0, "usage: arbo pack SRC OUT [--list FILE]\n", nullptr},
      {{"pack", "-h"}, 0, "  -h, --help", nullptr},
      {{"serve", "-h"}, 0, "usage: arbo serve DIR [--port N]\n", nullptr},
      {{"serve", "--help"}, 0, "  --port N", nullptr},
  };
  for (const Case& c : cases) Check(c);
  // One line of version.
  EXPECT_EQ(Count(RunCli({"--version"}).out, "\n"), 1u);
}

TEST_F(CommandsTest, BadArgumentsPrintTheCommandsUsageLineAndExitWithTwo) {
  // Rows that test an option name the real demo as APPDIR, so that the option is what is wrong.
  // Numbers are tried as text with a tail ("10x", "2s"), negative, fractional, empty, not finite
  // and too large: 99999999999 does not fit in 32 bits. The two pace options are given in both
  // orders, and with others between them, because neither may win by coming last.
  const Case cases[] = {
      {{}, 2, nullptr, "usage: arbo COMMAND [ARGS...] [--version]\n"},
      {{"jump"}, 2, nullptr, "arbo: unknown command 'jump'"},
      {{"run"}, 2, nullptr, "arbo run: missing APPDIR\nusage: arbo run APPDIR"},
      {{"run", "a", "b"}, 2, nullptr, "unexpected argument b"},
      {{"run", "@DEMO@", "--bogus"}, 2, nullptr, "unknown option --bogus"},
      {{"run", "@DEMO@", "--refresh"}, 2, nullptr, "unknown option --refresh"},
      {{"run", "@DEMO@", "--fast", "--realtime"}, 2, nullptr, "arbo run: --fast and --realtime exclude each other\n"},
      {{"run", "@DEMO@", "--realtime", "--fast"}, 2, nullptr, "arbo run: --fast and --realtime exclude each other\n"},
      {{"run", "@DEMO@", "--fresh", "--realtime", "--frames", "3", "--fast"}, 2, nullptr, "exclude each other"},
      {{"run", "@DEMO@", "--seconds", "nan"}, 2, nullptr, "--seconds needs a number, not 'nan'"},
      {{"run", "@DEMO@", "--seconds", "inf"}, 2, nullptr, "--seconds needs a number, not 'inf'"},
      {{"run", "@DEMO@", "--seconds", "-1"}, 2, nullptr, "--seconds needs a number"},
      {{"run", "@DEMO@", "--seconds", "2s"}, 2, nullptr, "--seconds needs a number"},
      {{"run", "@DEMO@", "--frames", "10x"}, 2, nullptr, "--frames needs a count, not '10x'"},
      {{"run", "@DEMO@", "--frames", "-3"}, 2, nullptr, "--frames needs a count"},
      {{"run", "@DEMO@", "--frames", "1.5"}, 2, nullptr, "--frames needs a count"},
      {{"run", "@DEMO@", "--frames", ""}, 2, nullptr, "--frames needs a count"},
      {{"run", "@DEMO@", "--frames", "99999999999"}, 2, nullptr, "--frames needs a count"},
      {{"run", "@DEMO@", "--frames"}, 2, nullptr, "--frames needs a count\n"},
      {{"run", "@DEMO@", "--data"}, 2, nullptr, "--data needs a folder"},
      {{"run", "@DEMO@", "--at", "5 jump"}, 2, nullptr, "unknown event 'jump'"},
      {{"run", "@DEMO@", "--at", "5 quit now"}, 2, nullptr, "quit takes nothing more, not 'now'"},
      {{"run", "@DEMO@", "--at", "5 key escape twice"}, 2, nullptr, "key takes nothing more"},
      {{"run", "@DEMO@", "--at", "5 tap 1 2 3"}, 2, nullptr, "tap takes nothing more"},
      {{"run", "@DEMO@", "--at", "5 tap nan 2"}, 2, nullptr, "tap needs a position X Y"},
      {{"run", "@DEMO@", "--at", "5 focus maybe"}, 2, nullptr, "focus needs true or false"},
      // A flag's value that looks like help is the flag's, not a request for help.
      {{"run", "@DEMO@", "--at", "-h"}, 2, nullptr, "--at '-h': bad frame number '-h'"},
      {{"run", "@DEMO@", "--script", "@trailing.txt@"}, 2, nullptr, "trailing.txt: line 2: quit takes nothing more"},
      {{"run", "@DEMO@", "--server", "ftp://host"}, 2, nullptr, "--server needs an http:// or https:// address"},
      {{"pack", "a"}, 2, nullptr, "arbo pack: expected SRC and OUT\nusage: arbo pack SRC OUT [--list FILE]\n"},
      {{"pack", "a", "b", "--list"}, 2, nullptr, "--list needs a file"},
      {{"serve"}, 2, nullptr, "arbo serve: no folder to serve\nusage: arbo serve DIR [--port N]\n"},
      {{"serve", "a", "b"}, 2, nullptr, "unknown argument b"},
      {{"serve", "a", "--port", "8x"}, 2, nullptr, "--port needs a port from 0 to 65535, not '8x'"},
      {{"serve", "a", "--port", "70000"}, 2, nullptr, "--port needs a port"},
      {{"serve", "a", "--port", "-1"}, 2, nullptr, "--port needs a port"},
      {{"serve", "a", "--verbose"}, 2, nullptr, "unknown option --verbose"},
  };
  for (const Case& c : cases) {
    Check(c);
    // Check keeps its outcome to itself, so the command runs a second time for the checks on the
    // whole text.
    const Outcome o = RunCli(Expand(c.args));
    EXPECT_EQ(Count(o.err, "usage:"), 1u) << o.err;
    // Two lines in all: the reason and the usage line. Nothing may go to standard output, where a
    // script would take it for a result.
    EXPECT_EQ(Count(o.err, "\n"), 2u) << o.err;
    EXPECT_EQ(o.out, "");
  }
}

TEST_F(CommandsTest, BadAppInputNamesTheFileAndTheMemberAndExitsWithTwo) {
  // "missing" is never created, unlike "empty", so the two rows tell an absent folder from one
  // without app.json. The last row is the counterpart: a good app with a data folder that can be
  // made runs its two frames and ends with 0.
  const Case cases[] = {
      {{"run", "@numbered@", "--quiet"}, 2, nullptr, "app.json: \"version\" must be text, not 1"},
      {{"run", "@switch@", "--quiet"}, 2, nullptr, "app.json: \"debugBuild\" must be true or false, not \"yes\""},
      {{"run", "@list@", "--quiet"}, 2, nullptr, "app.json must hold a JSON object"},
      {{"run", "@empty@", "--quiet"}, 2, nullptr, "app.json not found"},
      {{"run", "@missing@", "--quiet"}, 2, nullptr, "app folder not found"},
      {{"run", "@plugged@", "--quiet"}, 2, nullptr, "plugin.json: \"answers\" is not an object\n"},
      {{"run", "@DEMO@", "--quiet", "--data", "@file/data@"}, 2, nullptr, "cannot create the data folder"},
      {{"run", "@DEMO@", "--quiet", "--data", "@file@"}, 2, nullptr, "cannot create the data folder"},
      {{"run", "@idle@", "--quiet", "--data", "@data@", "--frames", "2"}, 0, nullptr, nullptr},
  };
  for (const Case& c : cases) Check(c);
  // Input errors are not usage errors: no usage line.
  EXPECT_EQ(Count(RunCli(Expand({"run", "@numbered@", "--quiet"})).err, "usage:"), 0u);
  // A bad app.json stops the start before anything is written.
  EXPECT_FALSE(fs::exists(mRoot / "numbered/.arbo-data"));
}

// --fresh on each kind of folder: emptied (the folder kept, links inside taken as
// links) when it is the default, empty or marked, refused with exit 2 otherwise.
TEST_F(CommandsTest, FreshEmptiesOnlyTheDefaultAnEmptyOrAMarkedDataFolder) {
  // Beyond the exit code, a row says what the disk must look like afterwards, since the point of
  // these cases is what gets deleted and what does not.
  struct FreshCase {
    const char* name;
    // Run just before the command, so one row's folders do not exist during the rows before it.
    std::function<void()> prepare;
    const char* data;  // below the case's folder; nullptr: the default
    int code;
    const char* err;                 // the one line on standard error, or nullptr for none
    std::vector<const char*> kept;   // paths below the case's folder still there after the run
    std::vector<const char*> gone;   // paths below it no longer there
  };
  // Taken from the code under test for laying out folders, while the expected paths below spell
  // the name out; changing the name therefore fails this test.
  const std::string marker = Arbo::DataFolder::kMarker;
  const FreshCase cases[] = {
      {"the default, unmarked", [&] { Write("idle/.arbo-data/old.txt", "old"); }, nullptr, 0, nullptr,
       {"idle/.arbo-data", "idle/.arbo-data/.arbo-data-folder"}, {"idle/.arbo-data/old.txt"}},
      {"a new folder", [] {}, "new", 0, nullptr, {"new/.arbo-data-folder"}, {}},
      {"an empty folder", [&] { fs::create_directories(mRoot / "blank"); }, "blank", 0, nullptr,
       {"blank/.arbo-data-folder"}, {}},
      {"a marked folder",
       [&] {
         // An empty marker file is enough: its presence counts here, not its text.
         Write("marked/" + marker, "");
         Write("marked/files/deep/save.txt", "save");
       },
       "marked", 0, nullptr, {"marked", "marked/.arbo-data-folder"}, {"marked/files/deep"}},
      {"a marked folder with a link out of it",
       [&] {
         Write("linked/" + marker, "");
         Write("outside/keep.txt", "keep");
         // The link must go while the file behind it stays, which shows that emptying does not
         // follow links out of the folder.
         fs::create_directory_symlink(mRoot / "outside", mRoot / "linked/out");
       },
       "linked", 0, nullptr, {"outside/keep.txt", "linked/.arbo-data-folder"}, {"linked/out"}},
      {"an unmarked folder", [&] { Write("mine/notes.txt", "mine"); }, "mine", 2,
       "--fresh will not empty @mine@: it is not @idle/.arbo-data@, not empty, and holds no .arbo-data-folder",
       {"mine/notes.txt"}, {"mine/.arbo-data-folder"}},
      {"a marked folder holding the app", [&] { Write(marker, ""); }, ".", 2,
       "--fresh will not empty @.@: it holds the app folder", {"idle/app.json", "trailing.txt"}, {}},
      {"the default as a link to an unmarked folder",
       [&] {
         // The default folder needs no marker, but here its name leads to a folder with someone's
         // notes in it, so the run has to refuse and leave them.
         Write("elsewhere/notes.txt", "mine");
         fs::create_directory_symlink(mRoot / "elsewhere", mRoot / "idle/.arbo-data");
       },
       nullptr, 2, "--fresh will not empty @idle/.arbo-data@: it is not", {"elsewhere/notes.txt"}, {}},
      {"the default by another name", [&] { Write("idle/.arbo-data/old.txt", "old"); }, "idle/./.arbo-data", 0,
       nullptr, {"idle/.arbo-data/.arbo-data-folder"}, {"idle/.arbo-data/old.txt"}},
      {"a file", [&] { Write("plain", "text"); }, "plain", 2, "cannot create the data folder @plain@", {"plain"}, {}},
  };
  for (const FreshCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare();
    // One frame on the virtual clock is enough, because the folder is dealt with at the start of
    // the run.
    std::vector<std::string> args = {"run", "@idle@", "--fresh", "--fast", "--frames", "1", "--quiet"};
    // Without --data the run uses the default, ".arbo-data" inside the app folder.
    if (c.data) {
      args.push_back("--data");
      args.push_back("@" + std::string(c.data) + "@");
    }
    const Outcome o = RunCli(Expand(args));
    EXPECT_EQ(o.code, c.code) << o.err;
    if (c.err) {
      std::string line = c.err;
      // Unlike Expand, this replaces pairs of "@" anywhere in the line: "empty @mine@: it" gets
      // the full path of "mine" in the middle. Each pass starts over from the front, so the root's
      // own path must hold no "@", and the marks must come in pairs.
      for (size_t at = line.find('@'); at != std::string::npos; at = line.find('@')) {
        const size_t end = line.find('@', at + 1);
        line.replace(at, end - at + 1, (mRoot / line.substr(at + 1, end - at - 1)).string());
      }
      // Searching backwards from position 0 matches only at the start, so the expected text may be
      // just the beginning of the line.
      EXPECT_EQ(o.err.rfind("arbo: " + line, 0), 0u) << o.err;
      EXPECT_EQ(Count(o.err, "\n"), 1u) << o.err;
    } else {
      EXPECT_EQ(o.err, "");
    }
    // symlink_status looks at the link itself and not at its target, so a link left behind counts
    // as still there even if it leads nowhere.
    for (const char* path : c.kept) EXPECT_TRUE(fs::exists(fs::symlink_status(mRoot / path))) << path;
    for (const char* path : c.gone) EXPECT_FALSE(fs::exists(fs::symlink_status(mRoot / path))) << path;
    // Each case starts from the folders of SetUp.
    for (const char* path : {"idle/.arbo-data", "new", "blank", "marked", "linked", "outside", "mine", "elsewhere",
                             "plain", ".arbo-data-folder"})
      fs::remove_all(mRoot / path);
  }
}

TEST_F(CommandsTest, EveryDataFolderARunUsesCarriesTheMarker) {
  // This folder is not empty and not marked before the run, so it shows that an existing folder
  // gets the marker too.
  Write("used/notes.txt", "kept");
  // The empty text stands for the default folder: no --data is passed for it.
  for (const char* data : {"@used@", ""}) {
    std::vector<std::string> args = {"run", "@idle@", "--fast", "--frames", "1", "--quiet"};
    if (*data) args.insert(args.end(), {"--data", data});
    EXPECT_EQ(RunCli(Expand(args)).code, 0) << data;
  }
  for (const char* folder : {"used", "idle/.arbo-data"}) {
    std::ifstream in(mRoot / folder / Arbo::DataFolder::kMarker);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The whole text is compared, line end included, because it is what tells a person who finds
    // the file that the folder may be emptied.
    EXPECT_EQ(text, "A data folder of \"arbo run\": \"arbo run --fresh\" may empty it.\n") << folder;
  }
  // Without --fresh nothing of the folder goes.
  EXPECT_TRUE(fs::exists(mRoot / "used/notes.txt"));
  // Once marked, --fresh may empty it.
  EXPECT_EQ(RunCli(Expand({"run", "@idle@", "--data", "@used@", "--fresh", "--fast", "--frames", "1", "--quiet"})).code,
            0);
  EXPECT_FALSE(fs::exists(mRoot / "used/notes.txt"));
}

// An app whose first scene launches the main content, with none of it packed or
// installed, stops before its first frame with one line: the file missing and the
// command that packs it.
TEST_F(CommandsTest, MissingMainContentStopsTheRunBeforeAnyFrameNamingTheCommandThatPacksIt) {
  // Built here because the demo lies in the source tree and not below the case's folder. The row
  // holds only while the demo's main content is not packed there.
  const std::string demoLine = (ArboTest::SourceDir() / "demo/StreamingAssets/AssetBundle/mainapp/AssetBundle").string() +
                               " is missing: the app's main content is not packed; run " +
                               (ArboTest::SourceDir() / "scripts/demo.sh").string() + ", which packs the demo and runs it";
  // With sources but no script, the line must give the full pack command with both folders filled
  // in.
  WriteLaunchingApp("sourced");
  Write("sourced/content-src/pack.json", "{}");
  // This app has both sources and a script that can be run; the script must be the one named.
  WriteLaunchingApp("scripted");
  Write("scripted/content-src/pack.json", "{}");
  Write("scripted/pack.sh", "#!/bin/sh\n");
  // A file written through a stream is not executable, so the permission is added by hand.
  fs::permissions(mRoot / "scripted/pack.sh", fs::perms::owner_exec, fs::perm_options::add);
  // Left without that permission, the script must be offered through "sh", and the space in the
  // folder's name must bring quotes around the path.
  WriteLaunchingApp("plain script");
  Write("plain script/pack.sh", "#!/bin/sh\n");
  // With neither sources nor a script there is nothing to fill in, so the command keeps the word
  // SRC.
  WriteLaunchingApp("bare");
  // One of the two needed files is there, so the line must name the other, ResourcesManifest.cfg.
  WriteLaunchingApp("half");
  Write("half/StreamingAssets/AssetBundle/mainapp/AssetBundle", "");
  // The launching component sits on a child object and comes second there, so the search has to go
  // through the whole tree and every component.
  WriteLaunchingApp("nested", R"([{"name": "Root", "children": [{"name": "Launch", "components": [{"type": "Probe"},
                                 {"type": "GameLaunch"}]}]}])");
  // This app and the next launch the content through other component types, which must be
  // recognised as well.
  WriteLaunchingApp("without lua", R"([{"name": "Launch", "components": [{"type": "ArboGameLauncher"}]}])");
  WriteLaunchingApp("manager", R"([{"name": "Content", "components": [{"type": "AssetBundleManager"}]}])");
  const struct {
    const char* app;
    std::string line;  // "@NAME@" stands for a path below the case's folder
  } cases[] = {
      {"@DEMO@", demoLine},
      {"@sourced@",
       "@sourced/StreamingAssets/AssetBundle/mainapp/AssetBundle@ is missing: the app's main content is not packed; "
       "pack it with: arbo pack @sourced/content-src@ @sourced/StreamingAssets/AssetBundle/mainapp@"},
      {"@scripted@",
       "@scripted/StreamingAssets/AssetBundle/mainapp/AssetBundle@ is missing: the app's main content is not packed; "
       "run @scripted/pack.sh@ to pack it"},
      {"@plain script@",
       "@plain script/StreamingAssets/AssetBundle/mainapp/AssetBundle@ is missing: the app's main content is not "
       "packed; run sh '@plain script/pack.sh@' to pack it"},
      {"@bare@",
       "@bare/StreamingAssets/AssetBundle/mainapp/AssetBundle@ is missing: the app's main content is not packed; "
       "pack it with: arbo pack SRC @bare/StreamingAssets/AssetBundle/mainapp@"},
      {"@half@",
       "@half/StreamingAssets/AssetBundle/mainapp/ResourcesManifest.cfg@ is missing: the app's main content is not "
       "packed; pack it with: arbo pack SRC @half/StreamingAssets/AssetBundle/mainapp@"},
      {"@nested@", "@nested/StreamingAssets/AssetBundle/mainapp/AssetBundle@ is missing:"},
      {"@without lua@", "@without lua/StreamingAssets/AssetBundle/mainapp/AssetBundle@ is missing:"},
      {"@manager@", "@manager/StreamingAssets/AssetBundle/mainapp/AssetBundle@ is missing:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.app);
    std::string line = c.line;
    // Replaces each marked path inside the line, also where quotes stand around it as in the
    // "plain script" row.
    for (size_t at = line.find('@'); at != std::string::npos; at = line.find('@')) {
      const size_t end = line.find('@', at + 1);
      line.replace(at, end - at + 1, (mRoot / line.substr(at + 1, end - at - 1)).string());
    }
    // No frame limit and no --fast are given: the run has to stop by itself, on the missing file
    // alone.
    const Outcome o = RunCli(Expand({"run", c.app, "--data", "@data@"}));
    EXPECT_EQ(o.code, 2);
    EXPECT_EQ(o.err.rfind("arbo: " + line, 0), 0u) << o.err;
    EXPECT_EQ(Count(o.err, "\n"), 1u) << o.err;
    // The command was typed correctly, so the usage line would only mislead; the exit code is 2
    // all the same.
    EXPECT_EQ(Count(o.err, "usage:"), 0u);
    EXPECT_EQ(o.out.find("Run ended"), std::string::npos) << o.out;
  }
}

TEST_F(CommandsTest, MainContentInstalledOrNotLaunchedLetsTheRunGoOn) {
  // Installed in the data folder, where the launch reads it, though nothing is shipped.
  WriteLaunchingApp("installed");
  // Both files are empty, so their presence alone must let the run start.
  for (const char* file : {"AssetBundle", "ResourcesManifest.cfg"})
    Write(std::string("data/files/AssetBundle/mainapp/") + file, "");
  // The second app has no launching component, so it is not asked for main content at all.
  const Case cases[] = {
      {{"run", "@installed@", "--data", "@data@", "--fast", "--frames", "1", "--quiet"}, 0, nullptr, nullptr},
      {{"run", "@idle@", "--data", "@data@", "--fast", "--frames", "1", "--quiet"}, 0, nullptr, nullptr},
  };
  for (const Case& c : cases) Check(c);
}

// The command line paces frames on the wall clock unless --fast: 30 frames take at least half a second.
TEST_F(CommandsTest, ARunIsPacedOnTheWallClockByDefault) {
  // The empty text stands for no option, so the default and the explicit --realtime are held to
  // the same pace.
  for (const char* pace : {"", "--realtime"}) {
    std::vector<std::string> args = {"run", "@idle@", "--data", "@data@", "--frames", "30", "--quiet"};
    if (*pace) args.push_back(pace);
    // The steady clock does not jump when the system time is set, which could otherwise shorten or
    // lengthen the measured run.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunCli(Expand(args)).code, 0);
    // Only a lower bound is checked, so a slow machine cannot fail the test. The limit of 490
    // leaves 10 milliseconds under the half second for rounding.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(490)) << pace;
  }
}

}  // namespace

namespace {

// Guards the README against drifting from the program: when a command's options change, its usage
// line there has to change too.
TEST(CommandsReadmeTest, TheReadmeShowsEachCommandsUsageLineAsHelpPrintsIt) {
  std::ifstream in(ArboTest::SourceDir() / "README.md");
  const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const char* command : {"run", "pack", "serve"}) {
    const std::string help = RunCli({command, "--help"}).out;
    // The line end is kept, so the README's line must stop where the help's first line stops and
    // may not carry more text.
    const std::string usage = help.substr(0, help.find('\n') + 1);
    EXPECT_NE(readme.find(usage), std::string::npos) << usage;
  }
}

// Stricter than the test above: the help must stand in the README unchanged, alone in a plain code
// block.
TEST(CommandsReadmeTest, TheReadmeShowsEachCommandsWholeHelpAsHelpPrintsIt) {
  std::ifstream in(ArboTest::SourceDir() / "README.md");
  const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // This list also has "new", which the usage line test leaves out.
  for (const char* command : {"run", "pack", "serve", "new"}) {
    const std::string help = RunCli({command, "--help"}).out;
    // The fences are part of the searched text, so one extra or missing line inside the block
    // fails the test.
    EXPECT_NE(readme.find("```\n" + help + "```\n"), std::string::npos) << help;
  }
}

}  // namespace
