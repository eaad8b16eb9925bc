/*
 * Exercises a Lua environment from C++: running chunks, converting values, calling functions both
 * ways, loading modules, reporting errors, collecting garbage and closing. Each test starts with a
 * fresh environment and mostly runs a short script, then inspects the results, the thrown or
 * returned error, or the engine log. Tables, functions and callbacks taken from an environment
 * stay tied to it, so the later tests close or destroy it while such references are still held.
 */
#include "engine/lua/LuaEnv.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/TestEngine.h"

using Engine::Lua::LuaEnv;
using Engine::Lua::LuaError;
using Engine::Lua::LuaFunction;
using Engine::Lua::LuaTable;
using Engine::Lua::LuaValue;

namespace {

class LuaEnvTest : public ArboTest::TestEngine {
 protected:
  // Held by pointer so that a test can destroy the environment ahead of the references taken from
  // it.
  std::unique_ptr<LuaEnv> mEnv = std::make_unique<LuaEnv>();
};

TEST_F(LuaEnvTest, DoStringAnswersEveryResultWithItsType) {
  auto r = mEnv->DoString("return 1, 2.5, 'x', true, nil, {a = 1}, print");
  ASSERT_EQ(r.size(), 7u);
  EXPECT_EQ(r[0].GetType(), LuaValue::Type::Integer);
  EXPECT_EQ(r[0].AsInt(), 1);
  EXPECT_EQ(r[1].GetType(), LuaValue::Type::Number);
  EXPECT_DOUBLE_EQ(r[1].AsNumber(), 2.5);
  EXPECT_EQ(r[2].AsString(), "x");
  EXPECT_TRUE(r[3].AsBool());
  EXPECT_TRUE(r[4].IsNil());
  EXPECT_EQ(r[5].AsTable().Get<int>("a"), 1);
  EXPECT_TRUE(r[6].IsFunction());
  // A chunk without a return gives an empty list, not a single nil, so callers must check the size
  // before indexing.
  EXPECT_TRUE(mEnv->DoString("local x = 1").empty());
}

TEST_F(LuaEnvTest, ErrorsCarryTheChunkNameAndTheStack) {
  struct Case {
    const char* text;
    const char* chunk;
    const char* inMessage;
    bool hasStack;
  };
  // The chunk name decides how the place is shown: a plain name such as Boot becomes [string
  // "Boot"], while one starting with "@" is taken as a file name and shown without the "@". Error
  // objects that are not strings are described by their type unless __tostring gives a text.
  const Case cases[] = {
      {"error('boom')", "Boot", "[string \"Boot\"]:1: boom", true},
      {"local t = nil\nreturn t.x", "@LuaScripts/Main.lua", "LuaScripts/Main.lua:2:", true},
      {"return (", "Broken", "[string \"Broken\"]:1:", false},  // a syntax error comes before any call
      {"error({})", "chunk", "(error object is a table value)", true},
      {"error(setmetatable({}, {__tostring = function() return 'custom' end}))", "chunk", "custom", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      mEnv->DoString(c.text, c.chunk);
      ADD_FAILURE() << "no error";
    } catch (const LuaError& e) {
      EXPECT_NE(e.Message().find(c.inMessage), std::string::npos) << e.Message();
      // The message and the traceback are kept apart; the stack text must not leak into the
      // message.
      EXPECT_EQ(e.Message().find("stack traceback"), std::string::npos);
      if (c.hasStack) {
        // Searching backwards from position 0 can only match at the very start, so this is a
        // prefix check.
        EXPECT_EQ(e.Traceback().rfind("stack traceback:", 0), 0u) << e.Traceback();
      }
    }
  }
  // TryDoString gives the same message and traceback as fields of its result instead of throwing.
  auto result = mEnv->TryDoString("local function inner() error('deep') end\ninner()", "Nested");
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.message, "[string \"Nested\"]:1: deep");
  EXPECT_NE(result.traceback.find("inner"), std::string::npos);
  EXPECT_TRUE(mEnv->TryDoString("return 3").ok);
  // The state is usable after errors and the stack is balanced.
  EXPECT_EQ(lua_gettop(mEnv->State()), 0);
}

TEST_F(LuaEnvTest, EnvTableSeesGlobalsButKeepsItsOwnWrites) {
  mEnv->DoString("shared = 10");
  LuaTable sandbox = mEnv->NewTable();
  LuaTable meta = mEnv->NewTable();
  // Names missing from the sandbox are looked up in the globals. Without a __newindex, assignments
  // stay in the sandbox itself.
  meta.Set("__index", mEnv->Globals());
  mEnv->GetGlobal<LuaFunction>("setmetatable").Call(sandbox, meta);

  // "shared" is found through __index as 10, so "own" becomes 11 and is stored in the sandbox,
  // leaving the global table without it.
  auto r = mEnv->DoString("own = shared + 1\nreturn own, shared", "sandboxed", sandbox);
  EXPECT_EQ(r[0].AsInt(), 11);
  EXPECT_EQ(r[1].AsInt(), 10);
  EXPECT_EQ(sandbox.Get<int>("own"), 11);
  EXPECT_TRUE(mEnv->GetGlobal("own").IsNil());

  // A table can serve only the environment it came from; passing it to another one is refused with
  // a LuaError.
  LuaEnv other;
  EXPECT_THROW(other.DoString("return 1", "x", sandbox), LuaError);
}

TEST_F(LuaEnvTest, GlobalsAndTablesConvert) {
  mEnv->SetGlobal("count", 3);
  mEnv->SetGlobal("label", std::string("hello"));
  // The vector becomes a sequence counted from 1, so list[3] is its last element, 6.
  mEnv->SetGlobal("list", std::vector<int>{4, 5, 6});
  mEnv->SetGlobal("map", std::map<std::string, double>{{"a", 1.5}});
  auto r = mEnv->DoString("return count * 2, label .. '!', #list, list[3], map.a");
  EXPECT_EQ(r[0].AsInt(), 6);
  EXPECT_EQ(r[1].AsString(), "hello!");
  EXPECT_EQ(r[2].AsInt(), 3);
  EXPECT_EQ(r[3].AsInt(), 6);
  EXPECT_DOUBLE_EQ(r[4].AsNumber(), 1.5);

  LuaTable t = mEnv->DoString("return {10, 20, 30, name = 'n', nested = {1}}")[0].AsTable();
  EXPECT_EQ(t.Length(), 3);
  EXPECT_EQ(t.Get<int>(2), 20);
  EXPECT_EQ(t.Get<std::string>("name"), "n");
  EXPECT_EQ(t.Get<std::vector<int>>("nested"), std::vector<int>{1});
  // Asking for an optional turns an absent field into nullopt, which tells it apart from a field
  // of the wrong type; that one throws, as shown below.
  EXPECT_EQ(t.Get<std::optional<int>>("missing"), std::nullopt);
  // Five pairs: three numbered elements plus "name" and "nested".
  EXPECT_EQ(t.Pairs().size(), 5u);
  int sum = 0;
  t.ForEach([&](const LuaValue& k, const LuaValue& v) {
    // The check on the key keeps AsInt away from the string and the nested table, leaving 10 + 20
    // + 30 = 60.
    if (k.IsNumber()) sum += static_cast<int>(v.AsInt());
  });
  EXPECT_EQ(sum, 60);
  t.Set("name", "changed");
  // Key 4 directly follows the last element, so the sequence grows from 3 to 4.
  t.Set(4, 40);
  EXPECT_EQ(t.Get<std::string>("name"), "changed");
  EXPECT_EQ(t.Length(), 4);
  try {
    t.Get<int>("name");
    ADD_FAILURE() << "no error";
  } catch (const LuaError& e) {
    EXPECT_NE(std::string(e.what()).find("field 'name': number expected, got string"), std::string::npos) << e.what();
  }
  // Metamethods apply to reads, errors in them come out as LuaError.
  LuaTable trap = mEnv->DoString("return setmetatable({}, {__index = function() error('trap') end})")[0].AsTable();
  EXPECT_THROW(trap.Get("x"), LuaError);
}

TEST_F(LuaEnvTest, FunctionsCallBothWays) {
  mEnv->DoString("function add(a, b) return a + b, a * b end\nfunction fail(m) error(m) end");
  LuaFunction add = mEnv->GetGlobal<LuaFunction>("add");
  auto r = add.Call(3, 4);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].AsInt(), 7);
  EXPECT_EQ(r[1].AsInt(), 12);
  // Invoke<int> converts just the first result: 5 + 6 = 11, and the product 30 is dropped.
  EXPECT_EQ(add.Invoke<int>(5, 6), 11);
  // Here the error is raised by the addition inside Lua, because "x" cannot be read as a number.
  EXPECT_THROW(add.Invoke<int>(5, "x"), LuaError);

  try {
    mEnv->GetGlobal<LuaFunction>("fail").Call(std::string("from lua"));
    ADD_FAILURE() << "no error";
  } catch (const LuaError& e) {
    EXPECT_NE(e.Message().find("from lua"), std::string::npos);
    EXPECT_NE(e.Traceback().find("fail"), std::string::npos);
  }

  // A Lua function as a C++ callback, and a C++ callback as a Lua function.
  std::function<std::string(std::string, int)> kept;
  // Lua's function arrives as a std::function and is moved into a variable outside the callback,
  // so it can still be called after the chunk that created it has ended.
  mEnv->SetGlobal("keep", std::function<void(std::function<std::string(std::string, int)>)>(
                              [&](std::function<std::string(std::string, int)> f) { kept = std::move(f); }));
  mEnv->DoString("keep(function(s, n) return s .. n end)");
  EXPECT_EQ(kept("n", 5), "n5");
  std::function<int(int)> twice = [](int v) { return v * 2; };
  mEnv->SetGlobal("twice", twice);
  EXPECT_EQ(mEnv->DoString("return twice(21)")[0].AsInt(), 42);
}

TEST_F(LuaEnvTest, LoadersRewriteThePathAndRunInOrderBeforeTheFileSearchers) {
  std::vector<std::string> seen;
  // A loader answers the module's source text, or nullopt to pass the request on. It gets the path
  // by reference: the rewritten path reaches the module as its second argument and names its
  // chunk, while the first argument stays the name given to require.
  mEnv->AddLoader([&](std::string& path) -> std::optional<std::string> {
    seen.push_back("first:" + path);
    if (path != "A.B") return std::nullopt;
    path = "Scripts/A/B.lua";
    return "local name, file = ...\nreturn {name = name, file = file, line = debug.getinfo(1, 'S').source}";
  });
  mEnv->AddLoader([&](std::string& path) -> std::optional<std::string> {
    seen.push_back("second:" + path);
    if (path == "Broken") return "error('bad module')";
    if (path == "Syntax") return "return (";
    // This loader would answer A.B as well, so the single entry in "seen" proves that the search
    // stops at the first loader with an answer.
    return path == "A.B" || path == "C" ? std::optional<std::string>("return 'second'") : std::nullopt;
  });
  auto m = mEnv->DoString("return require('A.B')")[0].AsTable();
  EXPECT_EQ(m.Get<std::string>("name"), "A.B");
  EXPECT_EQ(m.Get<std::string>("file"), "Scripts/A/B.lua");
  EXPECT_EQ(m.Get<std::string>("line"), "@Scripts/A/B.lua");
  EXPECT_EQ(seen, (std::vector<std::string>{"first:A.B"}));
  EXPECT_EQ(mEnv->DoString("return require('C')")[0].AsString(), "second");

  // Two different failures: this module compiles and raises when it runs, so its own message comes
  // through, while the next one does not compile and is reported as a loading error.
  auto broken = mEnv->TryDoString("require('Broken')");
  EXPECT_NE(broken.message.find("Broken:1: bad module"), std::string::npos) << broken.message;
  auto syntax = mEnv->TryDoString("require('Syntax')");
  EXPECT_NE(syntax.message.find("error loading module 'Syntax'"), std::string::npos) << syntax.message;

  // Not found anywhere: the standard message, listing our loaders and the file searchers.
  auto missing = mEnv->TryDoString("require('Nowhere')");
  EXPECT_FALSE(missing.ok);
  EXPECT_NE(missing.message.find("module 'Nowhere' not found"), std::string::npos) << missing.message;
  EXPECT_NE(missing.message.find("no field package.preload['Nowhere']"), std::string::npos);
  EXPECT_NE(missing.message.find("no custom loader found 'Nowhere'"), std::string::npos);
  EXPECT_NE(missing.message.find("no file"), std::string::npos);
  // The order in the message mirrors the order of the search: custom loaders first, then files.
  EXPECT_LT(missing.message.find("no custom loader"), missing.message.find("no file"));

  // package.preload still comes first.
  mEnv->DoString("package.preload['C2'] = function() return 'preloaded' end");
  EXPECT_EQ(mEnv->DoString("return require('C2')")[0].AsString(), "preloaded");
}

TEST_F(LuaEnvTest, LoaderExceptionsBecomeLuaErrors) {
  // The C++ exception ends the require as a Lua error that keeps the exception's text, so scripts
  // and TryDoString see an ordinary failure.
  mEnv->AddLoader([](std::string&) -> std::optional<std::string> { throw std::runtime_error("disk on fire"); });
  auto r = mEnv->TryDoString("require('X')");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.message.find("disk on fire"), std::string::npos);
}

TEST_F(LuaEnvTest, ReferencesAndCallbacksOutliveTheEnvironmentSafely) {
  LuaTable t = mEnv->DoString("return {a = 1}")[0].AsTable();
  LuaFunction f = mEnv->DoString("return function() return 1 end")[0].AsFunction();
  std::function<int()> cb;
  mEnv->SetGlobal("keep", std::function<void(std::function<int()>)>([&](std::function<int()> g) { cb = std::move(g); }));
  mEnv->DoString("keep(function() return 1 end)");
  ASSERT_EQ(cb(), 1);
  // A second handle to the same table, held in a LuaValue, so that closing is checked with more
  // than one reference alive.
  LuaValue copy = LuaValue(t);
  ASSERT_TRUE(t.IsValid() && copy.AsTable().IsValid());
  mEnv->Close();
  EXPECT_TRUE(mEnv->IsClosed());
  // From here on the handles answer with empty values instead of failing: nil, 0, length 0 or no
  // results. A write is ignored, and the kept callback returns 0 and logs why. Running a new chunk
  // is different, since DoString throws.
  EXPECT_FALSE(t.IsValid());
  EXPECT_TRUE(t.Get("a").IsNil());
  EXPECT_EQ(t.Get<int>("a"), 0);
  t.Set("a", 2);
  EXPECT_EQ(t.Length(), 0);
  EXPECT_TRUE(f.Call().empty());
  EXPECT_EQ(cb(), 0);
  EXPECT_TRUE(LogContains("Lua function called after its environment was closed"));
  EXPECT_THROW(mEnv->DoString("return 1"), LuaError);
  EXPECT_FALSE(mEnv->TryDoString("return 1").ok);
  // Ticking and collecting must also be accepted on a closed environment.
  mEnv->Tick();
  mEnv->FullGc();
  mEnv.reset();  // the references die after the environment
  EXPECT_TRUE(t.Get("a").IsNil());
}

TEST_F(LuaEnvTest, CloseAskedDuringACallWaitsForTheCallToReturn) {
  // Close is called here from inside a running chunk. The chunk still finishes and delivers its
  // result, and the environment is closed by the time DoString has returned.
  mEnv->SetGlobal("closeMe", std::function<void()>([this] { mEnv->Close(); }));
  auto r = mEnv->DoString("closeMe()\nreturn 'still running'");
  EXPECT_EQ(r[0].AsString(), "still running");
  EXPECT_TRUE(mEnv->IsClosed());
}

TEST_F(LuaEnvTest, PrintWarningsAndCollection) {
  // The arguments of print are joined by tabs, with nil and booleans written as text; those of
  // warn, below, are joined with nothing between them.
  mEnv->DoString("print('hello', 1, nil, true)");
  EXPECT_TRUE(LogContains("hello\t1\tnil\ttrue"));
  mEnv->DoString("warn('careful', ' now')");
  EXPECT_TRUE(LogContains("Lua warning: careful now"));
  // Clearing the global makes the 10000 small tables unreachable, so a full collection must bring
  // memory below the reading taken right after.
  mEnv->DoString("junk = {} for i = 1, 10000 do junk[i] = {i} end junk = nil");
  size_t before = mEnv->MemoryBytes();
  for (int i = 0; i < 5; ++i) mEnv->Tick();
  mEnv->FullGc();
  EXPECT_LT(mEnv->MemoryBytes(), before);
  // An error in a finalizer is reported, never thrown out of a collection.
  mEnv->DoString("setmetatable({}, {__gc = function() error('in gc') end})");
  mEnv->FullGc();
  EXPECT_TRUE(LogContains("in gc"));
}

}  // namespace
