// The Lua time limits as the hosts meet them: text, the entry scripts and the
// per-frame functions that never end, and what the console answers for a text.
#include <string>
#include <vector>

#include "engine/core/Limits.h"
#include "tests/luahost/HostFixture.h"
#include "tests/support/HangGuard.h"

namespace LuaHostTest {
namespace {

class LuaTimeLimitHostTest : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    // A short limit lets the endless scripts below end quickly.
    Engine::Limits::luaCallSeconds = 0.3;
  }
  void TearDown() override {
    // The limit is shared by the whole process, so it has to be put back or later tests would run
    // under 0.3 s.
    Engine::Limits::Reset();
    HostFixture::TearDown();
  }
  // If a limit failed to stop a loop, nothing else in the case would end it. As a member the guard
  // covers set-up and tear-down too.
  ArboTest::HangGuard mGuard{"a host time-limit case"};
};

TEST_F(LuaTimeLimitHostTest, AStartThatNeverEndsIsStoppedAndLoggedAndTheHostGoesOn) {
  WriteScript("GameMain", "GameMain = {Start = function() while true do end end}");
  XLuaManagerMain* main = XLuaManagerMain::Instance();
  ASSERT_TRUE(main->luaEnv);
  // "GameMain.Start()" runs without logging its errors; a stop is logged all the same.
  EXPECT_EQ(ErrorCount("xLua exception : Lua call stopped after 0.3 s: GameMain.Start()\n stack traceback:"), 1);
  EXPECT_TRUE(XLuaManagerMain::HasGameStart);
  main->SafeDoString("Shared = 7", true);
  EXPECT_EQ(Get<XLuaManagerMain>("Shared").AsInt(), 7);
}

// The first frame returns normally, the second is stopped, and frames three to five no longer call
// Update, so Ticks stays 2. A function that merely raises an error is called again in the next
// frame.
TEST_F(LuaTimeLimitHostTest, AFrameFunctionThatNeverEndsIsStoppedOnceAndNotCalledAgain) {
  WriteScript("CommonMain", "Ticks = 0 function Update() Ticks = Ticks + 1 if Ticks == 2 then while true do end end end");
  XLuaManagerMain::Instance();
  ClearLog();
  Step(5);
  EXPECT_EQ(ErrorCount("luaUpdate err : Lua call stopped after 0.3 s: the function at CommonMain:1"), 1);
  EXPECT_TRUE(LogContains("LuaUpdater: Update was stopped by a time limit and is not called again"));
  EXPECT_EQ(Get<XLuaManagerMain>("Ticks").AsInt(), 2);
}

// The answer separates a finished text, an error in compiling or running, a stop by the limit, and
// a text that had no environment to run in.
TEST_F(LuaTimeLimitHostTest, TheConsoleAnswerSaysHowTheTextEnded) {
  XLuaManagerMain* main = XLuaManagerMain::Instance();
  struct Case {
    const char* text;
    std::string answer;
  };
  const std::vector<Case> cases = {
      {"Ran = true", "DONE"},
      {"error('bad')", "FAILED: [string \"chunk\"]:1: bad"},
      {"this is not lua", "FAILED: [string \"chunk\"]:1: syntax error near 'is'"},
      {"while true do end", "STOPPED: Lua call stopped after 0.3 s: while true do end"},
  };
  for (const Case& c : cases) EXPECT_EQ(XLuaHost::ConsoleAnswer(main->SafeDoString(c.text, true)), c.answer) << c.text;
  EXPECT_EQ(XLuaHost::ConsoleAnswer(XLuaHost::SafeDoString(nullptr, "Ran = 1", true)), "NOT RUN: no Lua environment");
}

}  // namespace
}  // namespace LuaHostTest
