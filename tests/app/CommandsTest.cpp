#include "app/Commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/app/RunCli.h"
#include "tests/support/TestEngine.h"

namespace {

namespace fs = std::filesystem;

using ArboTest::Outcome;
using ArboTest::RunCli;

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

struct Case {
  std::vector<std::string> args;  // "@NAME@" stands for a path below the case's folder
  int code;
  const char* out;  // a fragment of standard output, or nullptr
  const char* err;  // a fragment of standard error, or nullptr
};

class CommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "arbo-cli-XXXXXX").string();
    mRoot = mkdtemp(tmpl.data());
    Write("numbered/app.json", R"({"firstScene": "Nowhere", "version": 1})");
    Write("switch/app.json", R"({"firstScene": "Nowhere", "debugBuild": "yes"})");
    Write("list/app.json", R"([1])");
    fs::create_directories(mRoot / "empty");
    Write("plugged/app.json", R"({"firstScene": "Nowhere"})");
    Write("plugged/plugin.json", R"({"answers": []})");
    Write("file", "not a folder");
    Write("trailing.txt", "# a quit with a word too many\n3 quit now\n");
  }
  void TearDown() override { fs::remove_all(mRoot); }
  void Write(const std::string& path, const std::string& text) {
    fs::create_directories((mRoot / path).parent_path());
    std::ofstream(mRoot / path) << text;
  }
  std::vector<std::string> Expand(std::vector<std::string> args) const {
    for (std::string& a : args) {
      if (a == "@DEMO@") a = (ArboTest::SourceDir() / "demo").string();
      else if (a.size() > 2 && a.front() == '@' && a.back() == '@') a = (mRoot / a.substr(1, a.size() - 2)).string();
    }
    return args;
  }
  void Check(const Case& c) {
    std::string shown;
    for (const std::string& a : c.args) shown += "'" + a + "' ";
    const Outcome o = RunCli(Expand(c.args));
    EXPECT_EQ(o.code, c.code) << shown << "\n" << o.err;
    if (c.out) {
      EXPECT_NE(o.out.find(c.out), std::string::npos) << shown << "\n" << o.out;
    }
    if (c.err) {
      EXPECT_NE(o.err.find(c.err), std::string::npos) << shown << "\n" << o.err;
    }
    if (c.code == 0 && c.out) {
      EXPECT_EQ(o.err, "") << shown;
    }
  }
  fs::path mRoot;
};

TEST_F(CommandsTest, HelpAndVersionGoToStandardOutputWithCodeZero) {
  const Case cases[] = {
      {{"--help"}, 0, "usage: arbo COMMAND", nullptr},
      {{"-h"}, 0, "\"arbo COMMAND --help\"", nullptr},
      {{"--help"}, 0, "  run APPDIR", nullptr},
      {{"--version"}, 0, "arbo 0.1.0\n", nullptr},
      {{"run", "--help"}, 0, "usage: arbo run APPDIR [--data DIR] [--frames N] [--seconds S]", nullptr},
      {{"run", "-h"}, 0, "  --at \"FRAME EVENT ...\"", nullptr},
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
  const Case cases[] = {
      {{}, 2, nullptr, "usage: arbo COMMAND [ARGS...] [--version]\n"},
      {{"jump"}, 2, nullptr, "arbo: unknown command 'jump'"},
      {{"run"}, 2, nullptr, "arbo run: missing APPDIR\nusage: arbo run APPDIR"},
      {{"run", "a", "b"}, 2, nullptr, "unexpected argument b"},
      {{"run", "@DEMO@", "--bogus"}, 2, nullptr, "unknown option --bogus"},
      {{"run", "@DEMO@", "--fresh"}, 2, nullptr, "unknown option --fresh"},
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
    const Outcome o = RunCli(Expand(c.args));
    EXPECT_EQ(Count(o.err, "usage:"), 1u) << o.err;
    EXPECT_EQ(Count(o.err, "\n"), 2u) << o.err;
    EXPECT_EQ(o.out, "");
  }
}

TEST_F(CommandsTest, BadAppInputNamesTheFileAndTheMemberAndExitsWithTwo) {
  const Case cases[] = {
      {{"run", "@numbered@", "--quiet"}, 2, nullptr, "app.json: \"version\" must be text, not 1"},
      {{"run", "@switch@", "--quiet"}, 2, nullptr, "app.json: \"debugBuild\" must be true or false, not \"yes\""},
      {{"run", "@list@", "--quiet"}, 2, nullptr, "app.json must hold a JSON object"},
      {{"run", "@empty@", "--quiet"}, 2, nullptr, "app.json not found"},
      {{"run", "@missing@", "--quiet"}, 2, nullptr, "app folder not found"},
      {{"run", "@plugged@", "--quiet"}, 2, nullptr, "plugin.json: \"answers\" is not an object\n"},
      {{"run", "@DEMO@", "--quiet", "--data", "@file/data@"}, 2, nullptr, "cannot create the data folder"},
      {{"run", "@DEMO@", "--quiet", "--data", "@file@"}, 2, nullptr, "cannot create the data folder"},
      {{"run", "@DEMO@", "--quiet", "--data", "@data@", "--frames", "2"}, 0, nullptr, nullptr},
  };
  for (const Case& c : cases) Check(c);
  // Input errors are not usage errors: no usage line.
  EXPECT_EQ(Count(RunCli(Expand({"run", "@numbered@", "--quiet"})).err, "usage:"), 0u);
  // A bad app.json stops the start before anything is written.
  EXPECT_FALSE(fs::exists(mRoot / "numbered/.arbo-data"));
}

}  // namespace

namespace {

TEST(CommandsReadmeTest, TheReadmeShowsEachCommandsUsageLineAsHelpPrintsIt) {
  std::ifstream in(ArboTest::SourceDir() / "README.md");
  const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const char* command : {"run", "pack", "serve"}) {
    const std::string help = RunCli({command, "--help"}).out;
    const std::string usage = help.substr(0, help.find('\n') + 1);
    EXPECT_NE(readme.find(usage), std::string::npos) << usage;
  }
}

TEST(CommandsReadmeTest, TheReadmeShowsRunsWholeHelpAsHelpPrintsIt) {
  std::ifstream in(ArboTest::SourceDir() / "README.md");
  const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string help = RunCli({"run", "--help"}).out;
  EXPECT_NE(readme.find("```\n" + help + "```\n"), std::string::npos) << help;
}

}  // namespace
