/*
 * Checks what Lua's standard libraries let a script do to the machine. The fixture lays out a
 * writable folder, a shipped folder and one outside the app, each with a small Lua file, and the
 * tests run scripts that read, write, load, rename or remove files there. With puts a path into a
 * script, and RunText turns the outcome into one text to compare. After refused calls the tests
 * also look at the disk, since a right message alone would not show that nothing was touched. The
 * last test covers os.exit, which quits the app while the process and the script go on.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Runtime.h"
#include "engine/lua/LuaEnv.h"
#include "engine/storage/AppFolders.h"
#include "tests/support/TestEngine.h"

namespace fs = std::filesystem;
using Engine::AppFolders;
using Engine::Lua::LuaEnv;

namespace {

class LuaSafeLibsTest : public ArboTest::TestEngine {
 protected:
  void SetUp() override {
    TestEngine::SetUp();
    mEnv = std::make_unique<LuaEnv>();
    mWritable = AppFolders::persistentDataPath();
    mShipped = AppFolders::streamingAssetsPath();
    // The "climb out" case spells this folder as ../../outside, so a new name here has to be
    // changed there as well.
    mOutside = (mRoot / "outside").string();
    fs::create_directories(mOutside);
    WriteFile(mShipped + "/shipped.lua", "return 'shipped'");
    WriteFile(mOutside + "/secret.lua", "return 'secret'");
    WriteFile(mWritable + "/mine.lua", "return 'mine'");
  }
  // Lua text with the path as a long string in place of each "@P".
  static std::string With(const std::string& text, const std::string& path) {
    // A Lua long string keeps backslashes and quotes as they are, so paths need no escaping. A
    // path must not contain "]]", which would end the string early.
    std::string out = text;
    // The search goes on behind the inserted text, whose length is the path plus four brackets: a
    // path of 10 characters moves it on by 14. A path that itself contains "@P" is thus not
    // replaced again, and the loop ends.
    for (size_t at = out.find("@P"); at != std::string::npos; at = out.find("@P", at + path.size() + 4))
      out.replace(at, 2, "[[" + path + "]]");
    return out;
  }
  std::string RunText(const std::string& text) {
    // Keeps three outcomes apart: the first result, "(nothing)" for a chunk without results, and
    // "error: " before the message of a raised error. The prefix shows whether a refusal was
    // returned to the script or raised.
    auto r = mEnv->TryDoString(text);
    return r.ok ? (r.values.empty() ? std::string("(nothing)") : r.values[0].AsString()) : "error: " + r.message;
  }

  std::unique_ptr<LuaEnv> mEnv;
  std::string mWritable, mShipped, mOutside;
};

TEST_F(LuaSafeLibsTest, ProcessesAndNativeModulesAreOutOfReachAndTheRestStays) {
  for (const char* gone : {"os.execute", "io.popen", "package.loadlib"}) {
    SCOPED_TRACE(gone);
    // Reading a missing field gives nil, so this also shows that the os, io and package tables
    // themselves are still there.
    EXPECT_TRUE(mEnv->DoString(std::string("return ") + gone)[0].IsNil());
  }
  // The preload searcher and the Lua file one: no C searchers.
  EXPECT_EQ(mEnv->DoString("return #package.searchers")[0].AsInt(), 2);
  auto missing = mEnv->TryDoString("require('nowhere_module')");
  EXPECT_FALSE(missing.ok);
  // A failed require lists the files it tried. A name ending in .so among them would mean that a
  // search for native modules still ran.
  EXPECT_EQ(missing.message.find(".so'"), std::string::npos) << missing.message;
  // The checked functions keep no original within reach of debug.
  EXPECT_TRUE(mEnv->DoString("return debug.getupvalue(io.open, 1) == nil and debug.getupvalue(os.remove, 1) == nil")[0]
                  .AsBool());
  const char* kept[] = {"string.format", "table.concat", "math.floor", "utf8.char", "coroutine.wrap", "debug.traceback",
                        "os.time",       "os.clock",     "os.date",    "io.write",  "io.read",        "load",
                        "require",       "pcall"};
  for (const char* name : kept) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(mEnv->DoString(std::string("return ") + name)[0].IsFunction());
  }
}

TEST_F(LuaSafeLibsTest, FileFunctionsActOnlyInsideTheAppsFolders) {
  const std::string cache = AppFolders::temporaryCachePath(), temp = AppFolders::temporaryPath();
  // Both links lie in the writable folder but point out of it, so a check of the path's text alone
  // would let them through. The second has no target yet: opening it for writing would create the
  // file outside, though a plain existence test calls it missing.
  fs::create_symlink(mOutside, mWritable + "/link-out");
  fs::create_symlink(mOutside + "/made-by-link.txt", mWritable + "/dangling");
  struct Case {
    std::string what;
    std::string text;  // @P is the path
    std::string path;
    std::string answer;  // the first result, or the start of the message
  };
  // The expected message is the path as the script wrote it plus one of these endings. "climb out"
  // therefore keeps its ../.. in the message.
  const std::string outside = ": outside the app's folders", readOnly = ": the shipped data is read-only";
  // The cases share one environment and one set of folders and run in order: "write writable"
  // creates the a.txt that "read writable" and "lines writable" read back as "w". Most refusals
  // come back as nil and a message; dofile has no such form and raises, hence "error: " in its
  // expected text.
  const std::vector<Case> cases = {
      // writable, cache and temporary folders: read and write
      {"write writable", "local f = io.open(@P, 'w') f:write('w') f:close() return 'ok'", mWritable + "/a.txt", "ok"},
      {"read writable", "local f = io.open(@P) local t = f:read('a') f:close() return t", mWritable + "/a.txt", "w"},
      {"append cache", "local f = io.open(@P, 'a') f:write('c') f:close() return 'ok'", cache + "/c.txt", "ok"},
      {"write temporary", "local f = io.open(@P, 'w+') f:close() return 'ok'", temp + "/t.txt", "ok"},
      {"lines writable", "for l in io.lines(@P) do return l end", mWritable + "/a.txt", "w"},
      {"loadfile writable", "return loadfile(@P)()", mWritable + "/mine.lua", "mine"},
      {"dofile writable", "return dofile(@P)", mWritable + "/mine.lua", "mine"},
      // the shipped data: read only
      {"read shipped", "return loadfile(@P)()", mShipped + "/shipped.lua", "shipped"},
      {"dofile shipped", "return dofile(@P)", mShipped + "/shipped.lua", "shipped"},
      {"write shipped", "local f, m = io.open(@P, 'w') return m", mShipped + "/shipped.lua", mShipped + "/shipped.lua" + readOnly},
      {"update shipped", "local f, m = io.open(@P, 'r+') return m", mShipped + "/shipped.lua", mShipped + "/shipped.lua" + readOnly},
      {"remove shipped", "local ok, m = os.remove(@P) return m", mShipped + "/shipped.lua", mShipped + "/shipped.lua" + readOnly},
      {"output shipped", "local f, m = io.output(@P) return m", mShipped + "/out.txt", mShipped + "/out.txt" + readOnly},
      // anywhere else: nothing
      {"read outside", "local f, m = io.open(@P) return m", mOutside + "/secret.lua", mOutside + "/secret.lua" + outside},
      {"write outside", "local f, m = io.open(@P, 'w') return m", mOutside + "/new.txt", mOutside + "/new.txt" + outside},
      {"lines outside", "local f, m = io.lines(@P) return m", mOutside + "/secret.lua", mOutside + "/secret.lua" + outside},
      {"input outside", "local f, m = io.input(@P) return m", mOutside + "/secret.lua", mOutside + "/secret.lua" + outside},
      {"output outside", "local f, m = io.output(@P) return m", mOutside + "/new.txt", mOutside + "/new.txt" + outside},
      {"remove outside", "local ok, m = os.remove(@P) return m", mOutside + "/secret.lua", mOutside + "/secret.lua" + outside},
      {"loadfile outside", "local f, m = loadfile(@P) return m", mOutside + "/secret.lua", mOutside + "/secret.lua" + outside},
      {"dofile outside", "dofile(@P)", mOutside + "/secret.lua", "error: " + mOutside + "/secret.lua" + outside},
      {"climb out", "local f, m = io.open(@P, 'w') return m", mWritable + "/../../outside/new.txt",
       mWritable + "/../../outside/new.txt" + outside},
      {"built-in resources", "local f, m = io.open(@P) return m", AppFolders::resourcesPath() + "/x.txt",
       AppFolders::resourcesPath() + "/x.txt" + outside},
      {"link out", "local f, m = io.open(@P, 'w') return m", mWritable + "/link-out/new.txt",
       mWritable + "/link-out/new.txt" + outside},
      {"dangling link out", "local f, m = io.open(@P, 'w') return m", mWritable + "/dangling", mWritable + "/dangling" + outside},
      {"relative", "local f, m = io.open(@P, 'w') return m", "relative-file.txt", "relative-file.txt" + outside},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RunText(With(c.text, c.path)), c.answer);
  }
  // Refusals leave the files as they were.
  EXPECT_TRUE(fs::exists(mOutside + "/secret.lua"));
  EXPECT_TRUE(fs::exists(mShipped + "/shipped.lua"));
  // new.txt is what the outside and link cases tried to create; made-by-link.txt would appear if
  // the dangling link had been followed.
  for (const char* made : {"new.txt", "made-by-link.txt"}) EXPECT_FALSE(fs::exists(mOutside + "/" + made)) << made;
  // The file that "output shipped" asked for. Setting the default output opens it for writing, so
  // a late check would leave an empty file here.
  EXPECT_FALSE(fs::exists(mShipped + "/out.txt"));
  // A refusal answers as a failed open does: nil, the message, an error number.
  EXPECT_EQ(RunText(With("local f, m, n = io.open(@P) return type(f) .. ' ' .. type(n)", mOutside + "/secret.lua")),
            "nil number");
}

// Source and target are checked separately, and the message names the one that is out of bounds:
// first the target, then the source.
TEST_F(LuaSafeLibsTest, RenameNeedsBothEndsInside) {
  WriteFile(mWritable + "/from.txt", "x");
  EXPECT_EQ(RunText(With("local ok, m = os.rename(@P, '" + mOutside + "/to.txt') return m", mWritable + "/from.txt")),
            mOutside + "/to.txt: outside the app's folders");
  EXPECT_EQ(RunText(With("local ok, m = os.rename(@P, '" + mWritable + "/x.txt') return m", mOutside + "/secret.lua")),
            mOutside + "/secret.lua: outside the app's folders");
  // The source must still be here after the refused attempt, as the last rename moves this same
  // file.
  EXPECT_TRUE(fs::exists(mWritable + "/from.txt"));
  EXPECT_TRUE(fs::exists(mOutside + "/secret.lua"));
  // The two ends may lie in different folders of the app. tostring is needed because RunText reads
  // the result as a string.
  EXPECT_EQ(RunText(With("return tostring(os.rename(@P, '" + AppFolders::temporaryPath() + "/to.txt'))",
                         mWritable + "/from.txt")),
            "true");
  EXPECT_TRUE(fs::exists(AppFolders::temporaryPath() + "/to.txt"));
}

TEST_F(LuaSafeLibsTest, RequireFindsLuaFilesOnlyInsideTheAppsFolders) {
  WriteFile(mOutside + "/outmod.lua", "return 'outside module'");
  WriteFile(mWritable + "/inmod.lua", "return 'inside module'");
  // Lua puts the module name in place of each ? and tries the entries from left to right. The
  // outside folder comes first on purpose: for inmod its entry yields nothing, and the search must
  // still go on to the writable folder.
  mEnv->DoString("package.path = [[" + mOutside + "/?.lua;" + mWritable + "/?.lua]]");
  EXPECT_EQ(RunText("return require('inmod')"), "inside module");
  auto refused = mEnv->TryDoString("return require('outmod')");
  EXPECT_FALSE(refused.ok);
  // A refused file counts as one not found, so its reason stands in require's usual list of tried
  // files rather than as an error of its own.
  EXPECT_NE(refused.message.find("no file '" + mOutside + "/outmod.lua: outside the app's folders'"), std::string::npos)
      << refused.message;
}

TEST_F(LuaSafeLibsTest, ExitQuitsTheAppAndTheProcessGoesOn) {
  struct Case {
    const char* text;
    int code;
  };
  // The codes follow Lua's own os.exit: no argument or true means success (0), false means failure
  // (1), and a number is passed on as it is.
  const Case cases[] = {{"os.exit()", 0}, {"os.exit(true)", 0}, {"os.exit(false)", 1}, {"os.exit(3)", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The old runtime is destroyed before the next is built; a plain assignment would construct
    // the new one while the old still lived. A fresh one per case keeps an earlier quit from
    // counting for the next.
    mRuntime.reset();
    mRuntime = std::make_unique<Engine::Runtime>();
    // The chunk goes on after the call; the app quits as its own quit does.
    EXPECT_EQ(RunText(std::string(c.text) + " return 'went on'"), "went on");
    EXPECT_TRUE(Engine::Application::hasQuit());
    EXPECT_EQ(Engine::Application::exitCode(), c.code);
  }
  // With no runtime there is no app to quit, so os.exit raises an error instead of ending the
  // process. rfind at position 0 tests that the text starts with "error: ".
  mRuntime.reset();
  EXPECT_EQ(RunText("os.exit(2)").rfind("error: ", 0), 0u);
}

}  // namespace
