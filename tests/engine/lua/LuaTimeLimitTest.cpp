/*
 * Checks that Lua code which runs too long is stopped, and that the stop says which call it was.
 * Two bounds are covered: one on each outermost call from C++ into Lua, and a deadline for the
 * whole run that holds across environments. Scripts that loop for ever are started through StopOf,
 * which returns the message of the stop. The tests also make sure that an environment stays usable
 * after a stop and that calls within the bound are left alone.
 */
#include "engine/lua/LuaTimeLimit.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Limits.h"
#include "engine/lua/LuaEnv.h"
#include "tests/support/HangGuard.h"
#include "tests/support/TestEngine.h"

using Engine::Limits;
using Engine::Lua::LuaEnv;
using Engine::Lua::LuaStopped;
using Engine::Lua::LuaTimeLimit;

namespace {

class LuaTimeLimitTest : public ArboTest::TestEngine {
 protected:
  // The message of a stopped chunk; empty when it was not stopped.
  std::string StopOf(const std::string& text) {
    try {
      mEnv->DoString(text);
    } catch (const LuaStopped& e) {
      EXPECT_EQ(e.Traceback().rfind("stack traceback:", 0), 0u);
      return e.Message();
    } catch (const Engine::Lua::LuaError& e) {
      ADD_FAILURE() << "failed without a stop: " << e.Message();
    }
    // Reached when the chunk ended by itself or failed with an ordinary error; the latter has
    // already failed the test above.
    return "";
  }

  // Declared before the environment, so it is built first and destroyed last, and covers the
  // environment's whole life.
  ArboTest::HangGuard mGuard{"a Lua time-limit case"};
  std::unique_ptr<LuaEnv> mEnv = std::make_unique<LuaEnv>();
};

TEST_F(LuaTimeLimitTest, ACallPastTheBoundIsStoppedWhateverTheScriptDoes) {
  // The expected messages spell out 0.2 s, so the two have to change together.
  Limits::luaCallSeconds = 0.2;
  struct Case {
    const char* what;
    const char* text;
  };
  // Were the stop an ordinary error, pcall and xpcall would catch it and the outer loops would run
  // on. The coroutine case loops on a Lua thread other than the main one. The last has no long
  // inner loop: each turn adds 2, for false and 'x', from a quickly caught error.
  const Case cases[] = {
      {"plain loop", "while true do end"},
      {"loop that catches errors", "while true do pcall(function() while true do end end) end"},
      {"handler that catches them too", "while true do xpcall(function() while true do end end, function() return 1 end) end"},
      {"fresh coroutines", "while true do pcall(coroutine.wrap(function() while true do end end)) end"},
      {"errors turned into values", "local n = 0 while true do n = n + (select('#', pcall(error, 'x'))) end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(StopOf(c.text), std::string("Lua call stopped after 0.2 s: ") + LuaTimeLimit::ChunkLabel(c.text));
  }
  // The environment goes on, at its normal pace: each call has a time of its own.
  EXPECT_EQ(mEnv->DoString("local n = 0 for i = 1, 1000000 do n = n + 1 end return n")[0].AsInt(), 1000000);
}

TEST_F(LuaTimeLimitTest, ACallFromCppIsNamedByItsFunctionAndNestedCallsShareItsTime) {
  Limits::luaCallSeconds = 0.2;
  mEnv->DoString("function Spin()\n  while true do end\nend");
  try {
    mEnv->GetGlobal("Spin").AsFunction().Invoke<void>();
    ADD_FAILURE() << "not stopped";
  } catch (const LuaStopped& e) {
    EXPECT_EQ(e.Message(), "Lua call stopped after 0.2 s: the function at [string \"chunk\"]:1");
  }
  // Lua into C++ into Lua: the outermost call is the one that is timed and named.
  LuaEnv* env = mEnv.get();
  // Captures a plain pointer because std::function needs a copyable callable, which a captured
  // unique_ptr would prevent.
  mEnv->SetGlobal("Again", std::function<void()>([env] { env->DoString("while true do end", "inner"); }));
  const std::string nested = StopOf("Again()");
  EXPECT_NE(nested.find("Lua call stopped after 0.2 s: Again()"), std::string::npos) << nested;
}

TEST_F(LuaTimeLimitTest, SeparateCallsEachGetTheirOwnTime) {
  // Five calls of 0.5 s add up to 2.5 s, above the bound of 2, so a time shared between them would
  // stop the last one.
  Limits::luaCallSeconds = 2;
  mEnv->DoString("function Busy(s) local t = os.clock() while os.clock() - t < s do end end");
  Engine::Lua::LuaFunction busy = mEnv->GetGlobal("Busy").AsFunction();
  // Together longer than the bound, each well within it.
  for (int i = 0; i < 5; ++i) EXPECT_NO_THROW(busy.Invoke<void>(0.5)) << i;
}

TEST_F(LuaTimeLimitTest, TheRunsDeadlineStopsLuaAndSaysSo) {
  EXPECT_FALSE(LuaTimeLimit::RunDeadlineReached());
  LuaTimeLimit::SetRunDeadline(0.2);
  EXPECT_EQ(mEnv->DoString("return 1 + 1")[0].AsInt(), 2);
  EXPECT_FALSE(LuaTimeLimit::RunDeadlineReached());
  // The label ends in dots because the chunk has a second line.
  EXPECT_EQ(StopOf("GameMain = {Start = function() while true do end end}\nGameMain.Start()"),
            "Lua stopped at the run's time limit of 0.2 s: GameMain = {Start = function() while true do end end}...");
  EXPECT_TRUE(LuaTimeLimit::RunDeadlineReached());
  // Past the deadline nothing long runs any more, in any environment.
  LuaEnv other;
  // The same loop runs again once the deadline is cleared, which shows that the deadline alone
  // stopped it.
  EXPECT_THROW(other.DoString("for i = 1, 10000 do end"), LuaStopped);
  // The deadline is not tied to one environment, so leaving it set would stop Lua in later tests
  // of this process.
  LuaTimeLimit::ClearRunDeadline();
  EXPECT_FALSE(LuaTimeLimit::RunDeadlineReached());
  EXPECT_NO_THROW(other.DoString("for i = 1, 10000 do end"));
}

TEST_F(LuaTimeLimitTest, ChunkLabelsAreTheFirstLineCut) {
  struct Case {
    std::string text, label;
  };
  const std::string sixty(60, 'x');
  // A label holds at most 60 bytes of the first line, and dots mark anything left out. With 59 x
  // and a two-byte character the line has 61 bytes; cutting at 60 would keep half the character,
  // so the cut moves back to 59. Blanks around the text are dropped first, so a lone trailing
  // newline adds no dots.
  const Case cases[] = {
      {"GameMain.Start()", "GameMain.Start()"},
      {"  x = 1  \n", "x = 1"},
      {"x = 1\ny = 2", "x = 1..."},
      {sixty + "y", sixty + "..."},
      {std::string(59, 'x') + "\xC3\xA9", std::string(59, 'x') + "..."},  // a two-byte character is not split
      {" \n\t", "(empty chunk)"},
  };
  for (const Case& c : cases) EXPECT_EQ(LuaTimeLimit::ChunkLabel(c.text), c.label) << c.text;
}

}  // namespace
