/*
 * Checks the command that writes a starter app by running the built binary and looking at exit
 * codes, both output streams and the files left on disk. The fixture gives each case its own root
 * folder, and its process helper turns a program, arguments and environment changes into one
 * result record. The cases go from a fresh app that runs at once, through editing and packing it
 * again, to refused targets and help text. Later steps in a case build on the files that earlier
 * ones wrote, so their order matters. The last test needs no child process and compares the readme
 * with the help text directly.
 */
#include "app/NewApp.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestEngine.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The code stays -1 when the program could not be started, which no exit status can equal, so a
// failed start does not look like a failed run.
struct Outcome {
  int code = -1;
  std::string out, err;
};

// A file that cannot be opened reads as an empty text, so a missing file shows up as a failed
// comparison and not as an exception.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Makes the missing parent folders first, because an ofstream does not. The temporary stream
// closes at the end of the statement, so the text is on disk before the caller goes on.
void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A folder in the temporary directory per case, and programs run in children
// with their two streams captured: the built arbo itself, so that the app's
// pack.sh names a real one.
class NewAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the six X characters in place, so it needs a writable
    // string of our own and not a literal.
    std::string tmpl = (fs::temp_directory_path() / "arbo-new-XXXXXX").string();
    mRoot = mkdtemp(tmpl.data());
  }
  // remove_all removes a symbolic link itself and does not follow it, so the link made in the
  // refusal case is no trouble here.
  void TearDown() override { fs::remove_all(mRoot); }

  // program with args; env entries ("NAME=value") replace those of this process.
  Outcome Spawn(const std::string& program, const std::vector<std::string>& args,
                const std::vector<std::string>& env = {}) const {
    // Both captures have fixed names in the case's folder, so one call overwrites the files of the
    // call before. Calls must follow one another, and the texts are copied into the Outcome before
    // returning.
    const fs::path out = mRoot / ".spawn.out", err = mRoot / ".spawn.err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 1 and 2 are opened onto the files in the child, so this process keeps its own
    // streams. O_TRUNC drops what a longer earlier output would leave behind.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // By convention the first argument is the program itself; the caller's arguments follow it.
    std::vector<std::string> argText = {program};
    argText.insert(argText.end(), args.begin(), args.end());
    // Starts from the caller's entries and adds those of this process whose names were not given.
    // With "PATH=/usr/bin:/bin" passed in, the inherited PATH is left out and HOME, if set, is
    // kept, so no name is passed twice on account of the caller.
    std::vector<std::string> envText = env;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      bool replaced = false;
      // Names are compared whole, up to the first "=", so an entry for PATH does not replace one
      // for PATHEXT.
      for (const std::string& mine : env) replaced |= entry.substr(0, entry.find('=')) == mine.substr(0, mine.find('='));
      if (!replaced) envText.push_back(entry);
    }
    // The lists point into the strings, so argText and envText must stay alive and unchanged until
    // the spawn has returned. posix_spawn finds the end of each list by its null pointer.
    auto pointers = [](std::vector<std::string>& texts) {
      std::vector<char*> list;
      for (std::string& t : texts) list.push_back(t.data());
      list.push_back(nullptr);
      return list;
    };
    std::vector<char*> argv = pointers(argText), envp = pointers(envText);
    Outcome o;
    pid_t pid = 0;
    // posix_spawn takes a path and does not search PATH, so callers pass a full path to the
    // program.
    const int started = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return o;
    int status = 0;
    // Waits for the child to end before the files are read, since they may be incomplete until
    // then.
    waitpid(pid, &status, 0);
    // A child ended by a signal gets 128 plus the signal's number, as shells report it: SIGKILL,
    // 9, gives 137.
    o.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    o.out = ReadText(out);
    o.err = ReadText(err);
    return o;
  }
  Outcome Cli(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) const {
    return Spawn(ARBO_BINARY, args, env);
  }
  std::string Path(const std::string& relative) const { return (mRoot / relative).string(); }

  fs::path mRoot;
};

TEST_F(NewAppTest, TheNewAppRunsAtOnceAndPrintsItsTwoLines) {
  const Outcome made = Cli({"new", Path("myapp")});
  ASSERT_EQ(made.code, 0) << made.err;
  EXPECT_NE(made.out.find("arbo new: wrote the app " + Path("myapp")), std::string::npos) << made.out;
  EXPECT_EQ(made.err, "");
  const fs::path app = mRoot / "myapp";
  // The template as it is, but for the arbo that pack.sh names.
  for (const Arbo::EmbeddedFile& file : Arbo::NewAppTemplate()) {
    // pack.sh is the one file that differs from its template, so it is checked by its parts below.
    if (file.path == "pack.sh") continue;
    EXPECT_EQ(ReadText(app / file.path), file.bytes) << file.path;
  }
  const std::string script = ReadText(app / "pack.sh");
  // The script must hold the canonical path, with links resolved, so that it finds the program
  // from whatever folder it is started in. The newline in the search makes sure that nothing
  // follows the path on that line.
  EXPECT_NE(script.find("written_by=" + fs::canonical(ARBO_BINARY).string() + "\n"), std::string::npos) << script;
  EXPECT_EQ(script.find("@ARBO@"), std::string::npos);
  EXPECT_NE(fs::status(app / "pack.sh").permissions() & fs::perms::owner_exec, fs::perms::none);
  // The new app comes with its content already packed, which is why the run below needs no pack
  // step first.
  EXPECT_TRUE(fs::is_regular_file(app / "StreamingAssets/AssetBundle/mainapp/ResourcesManifest.cfg"));
  EXPECT_TRUE(fs::is_regular_file(app / "StreamingAssets/AssetBundle/mainapp/mainapp/launch"));

  const Outcome run = Cli({"run", app.string()});
  EXPECT_EQ(run.code, 0) << run.out << run.err;
  // The positions of the two lines are kept so that their order can be checked too: CommonMain has
  // to load before GameMain starts.
  const size_t common = run.out.find("[Info] CommonMain: loaded\n");
  const size_t game = run.out.find("[Info] GameMain: started\n");
  ASSERT_NE(common, std::string::npos) << run.out;
  ASSERT_NE(game, std::string::npos) << run.out;
  EXPECT_LT(common, game);
  EXPECT_NE(run.out.find("with exit code 0: the app quit\n"), std::string::npos) << run.out;
}

TEST_F(NewAppTest, PackShPacksAnEditForTheNextRunWithTheArboThatWroteTheApp) {
  ASSERT_EQ(Cli({"new", Path("myapp")}).code, 0);
  const fs::path app = mRoot / "myapp";
  // Runs once before the edit, so that the later run has to show the new pack even in an app that
  // has run already.
  ASSERT_EQ(Cli({"run", app.string()}).code, 0);
  const fs::path gameMain = app / "content-src/Assets/MainApp/LuaScripts/GameMain.lua.txt";
  std::string text = ReadText(gameMain);
  const std::string line = "GameMain: started";
  const size_t at = text.find(line);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, line.size(), "GameMain: edited");
  WriteText(gameMain, text);

  // From another folder, without arbo on PATH.
  const Outcome packed = Spawn((app / "pack.sh").string(), {}, {"PATH=/usr/bin:/bin"});
  EXPECT_EQ(packed.code, 0) << packed.out << packed.err;
  const Outcome run = Cli({"run", app.string()});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("[Info] GameMain: edited\n"), std::string::npos) << run.out;

  // $ARBO names another arbo.
  const fs::path other = mRoot / "other-arbo";
  // A wrapper that writes its arguments to a file named after itself and then hands over to the
  // real binary. Because of exec, the exit code that pack.sh sees is the real one.
  WriteText(other, "#!/bin/sh\necho \"$@\" > \"$0.args\"\nexec " + std::string(ARBO_BINARY) + " \"$@\"\n");
  fs::permissions(other, fs::perms::owner_all);
  const Outcome again = Spawn((app / "pack.sh").string(), {}, {"ARBO=" + other.string()});
  EXPECT_EQ(again.code, 0) << again.err;
  // The paths are relative to the app's folder although the script was started from elsewhere, so
  // pack.sh has to change to its own folder before it calls the program.
  EXPECT_EQ(ReadText(mRoot / "other-arbo.args"), "pack content-src StreamingAssets/AssetBundle/mainapp\n");
}

TEST_F(NewAppTest, AnEmptyFolderAndMissingParentsTakeANewApp) {
  fs::create_directories(mRoot / "empty");
  for (const char* dir : {"empty", "deep/er/app"}) {
    const Outcome o = Cli({"new", Path(dir)});
    EXPECT_EQ(o.code, 0) << dir << "\n" << o.err;
    EXPECT_TRUE(fs::is_regular_file(mRoot / dir / "app.json")) << dir;
  }
}

// One refused command line. An err that does not end in a newline is short for a message about the
// folder, and the loop adds the common ending to it.
struct Refusal {
  std::vector<std::string> args;  // "@NAME@" stands for a path below the case's folder
  const char* err;                // the whole of standard error, "@" for the case's folder
};

TEST_F(NewAppTest, AFolderInTheWayOrBadOperandsWriteNothingAndExitWithTwo) {
  WriteText(mRoot / "full/notes.txt", "mine");
  WriteText(mRoot / "file", "mine");
  fs::create_directories(mRoot / "target");
  // The link leads to an empty folder, which would be accepted under its own name, so the refusal
  // is due to the link alone.
  fs::create_directory_symlink(mRoot / "target", mRoot / "link");
  const std::string needs = "; a new app needs a folder that does not exist or is empty\n";
  const Refusal cases[] = {
      {{"new", "@full@"}, "arbo new: @/full: the folder is not empty"},
      {{"new", "@file@"}, "arbo new: @/file: it is there and is not a folder"},
      {{"new", "@file/app@"}, "arbo new: @/file/app: cannot make the folder: Not a directory"},
      {{"new", "@link@"}, "arbo new: @/link: it is there and is not a folder"},
      {{"new"}, "arbo new: missing DIR\nusage: arbo new DIR\n"},
      {{"new", ""}, "arbo new: missing DIR\nusage: arbo new DIR\n"},
      {{"new", "@one@", "@two@"}, "arbo new: unexpected argument @/two\nusage: arbo new DIR\n"},
      {{"new", "@one@", "--force"}, "arbo new: unknown option --force\nusage: arbo new DIR\n"},
  };
  for (const Refusal& c : cases) {
    // Turns "@full@" into the path of "full" below the case's folder. The size test comes first
    // because front() and back() must not be called on the empty operand that one row passes.
    std::vector<std::string> args = c.args;
    for (std::string& a : args)
      if (a.size() > 2 && a.front() == '@' && a.back() == '@') a = Path(a.substr(1, a.size() - 2));
    std::string expected = c.err;
    if (expected.back() != '\n') expected += needs;
    // Goes on searching after the inserted path, so an "@" in the folder's own name would not be
    // replaced again.
    for (size_t at = expected.find('@'); at != std::string::npos; at = expected.find('@', at + mRoot.string().size()))
      expected.replace(at, 1, mRoot.string());
    const Outcome o = Cli(args);
    EXPECT_EQ(o.code, 2) << expected;
    EXPECT_EQ(o.err, expected);
    EXPECT_EQ(o.out, "") << expected;
  }
  // What was there is as it was; nothing new came.
  EXPECT_EQ(ReadText(mRoot / "full/notes.txt"), "mine");
  // One entry means that notes.txt is still alone in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(mRoot / "full"), fs::directory_iterator()), 1);
  EXPECT_EQ(ReadText(mRoot / "file"), "mine");
  EXPECT_TRUE(fs::is_empty(mRoot / "target"));
  // The rows with bad operands name "one" as a good target, so its absence shows that the whole
  // command line is checked before anything is written.
  EXPECT_FALSE(fs::exists(mRoot / "one"));
  EXPECT_FALSE(fs::exists(mRoot / "two"));
}

TEST_F(NewAppTest, HelpShowsTheUsageAndTheCommandIsListed) {
  for (const char* help : {"--help", "-h"}) {
    const Outcome o = Cli({"new", help});
    EXPECT_EQ(o.code, 0);
    // Searching backwards from position 0 can match only at the start, so the usage has to be the
    // first line.
    EXPECT_EQ(o.out.rfind("usage: arbo new DIR\n", 0), 0u) << o.out;
    EXPECT_NE(o.out.find("docs/getting-started.md"), std::string::npos) << o.out;
    EXPECT_EQ(o.err, "");
  }
  EXPECT_NE(Cli({"--help"}).out.find("\n  new DIR "), std::string::npos);
}

TEST(NewAppReadmeTest, TheReadmeShowsTheUsageAsHelpPrintsItAndPointsToTheGuide) {
  const std::string readme = ReadText(ArboTest::SourceDir() / "README.md");
  const std::string help = Arbo::HelpText(Arbo::NewAppCommand());
  // Takes the first line of the help with its newline. The readme must have that line right after
  // the opening of a code block.
  const std::string usage = help.substr(0, help.find('\n') + 1);
  EXPECT_NE(readme.find("```\n" + usage), std::string::npos);
  EXPECT_NE(readme.find("docs/getting-started.md"), std::string::npos);
}

}  // namespace
