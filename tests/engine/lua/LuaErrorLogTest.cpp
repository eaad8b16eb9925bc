// Every way C++ calls into Lua ends a Lua error in one error line holding the
// message with its "chunk:line:" and the stack where it was raised.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Promise.h"
#include "engine/core/Runtime.h"
#include "engine/lua/LuaCallback.h"
#include "engine/routine/MonoBehaviour.h"
#include "tests/support/LuaTestEngine.h"

using Engine::Lua::LuaFunction;

namespace {

// A component whose Update runs whatever function a test has put in it, so that a Lua error can be
// raised inside an engine hook. It also hosts the coroutines the fixture starts.
class LuaTicker : public Engine::MonoBehaviour {
  ARBO_TYPE(LuaTicker, Engine::MonoBehaviour)
 public:
  std::function<void()> tick;
  void Update() override {
    if (tick) tick();
  }
};

}  // namespace

const Engine::TypeInfo& LuaTicker::StaticType() {
  static const Engine::TypeInfo& t = Engine::TypeBuilder<LuaTicker>("LuaTicker").Done();
  return t;
}

namespace {

// Line numbers matter: the cases name them.
const char* kScript = R"(-- errors.lua
function Fails() error('by name') end
function FailsWithTable() error({code = 7}) end
function FailsWithNil() error() end
function FailsWithBadToString() error(setmetatable({}, {__tostring = function() error('worse') end})) end
function Callback() local t = nil; return t.field end
function Deep() Callback() end
function Answers() return 'not a number' end
)";

// The members are public because the actions in the case table are free-standing lambdas that
// reach the fixture through a reference.
class LuaErrorLogTest : public ArboTest::LuaTestEngine {
 public:
  void SetUp() override {
    LuaTestEngine::SetUp();
    mLua.env->DoString(kScript, "@errors.lua");
    mTicker = Engine::GameObject::Create("ticker")->AddComponent<LuaTicker>();
    // Comes last, so that nothing logged during setup is counted as an error of a test.
    ClearLog();
  }
  LuaFunction Fn(const char* name) const { return mLua.env->GetGlobal<LuaFunction>(name); }
  // Where Fn hands out a Lua function handle, this converts the global to a std::function, the
  // form in which C++ code keeps a callback.
  template <class Sig>
  std::function<Sig> Callback(const char* name) const {
    return mLua.env->GetGlobal<std::function<Sig>>(name);
  }
  // Runs the work one frame later, inside a coroutine. The work is passed as a parameter and not
  // captured: parameters are kept in the coroutine's frame, whereas the lambda object is a
  // temporary that is gone before the routine resumes.
  void Later(std::function<void()> work) {
    mTicker->StartCoroutine([](std::function<void()> w) -> Engine::Routine {
      co_await Engine::NextFrame{};
      w();
    }(std::move(work)));
  }

  LuaTicker* mTicker = nullptr;
};

struct Case {
  const char* what;
  std::function<void(LuaErrorLogTest&)> act;
  const char* line;  // the whole start of the error line, up to and with the message
};

TEST_F(LuaErrorLogTest, EveryPathLogsTheChunkTheLineAndTheStack) {
  Engine::Lua::LuaEnv* env = mLua.env.get();
  const std::vector<Case> cases = {
      {"a top-level chunk, run from main-thread work",
       [env](LuaErrorLogTest&) {
         Engine::Runtime::Get().Post([env] { env->DoString("local a = 1\nerror('top level')", "@boot.lua"); });
       },
       "Exception in main-thread work: boot.lua:2: top level\nstack traceback:\n"},
      {"a function called by name from a component's hook",
       [](LuaErrorLogTest& t) { t.mTicker->tick = [f = t.Fn("Fails")] { f.Invoke<void>(); }; },
       "Exception in LuaTicker on ticker: errors.lua:2: by name\nstack traceback:\n"},
      {"a callback kept by C++ and called from main-thread work",
       [](LuaErrorLogTest& t) { Engine::Runtime::Get().Post(t.Callback<void()>("Deep")); },
       "Exception in main-thread work: errors.lua:6: attempt to index a nil value (local 't')\nstack traceback:\n"},
      {"a table raised in a routine resumed later",
       [](LuaErrorLogTest& t) { t.Later([f = t.Fn("FailsWithTable")] { f.Invoke<void>(); }); },
       "Exception in routine: errors.lua:3: (error object is a table value)\nstack traceback:\n"},
      {"nil raised in a logged callback",
       [](LuaErrorLogTest& t) { Engine::Lua::Logged<void()>(t.Fn("FailsWithNil"), "Test.OnDone")(); },
       "Test.OnDone: errors.lua:4: (error object is a nil value)\nstack traceback:\n"},
      {"an object whose __tostring fails, raised in a promise handler",
       [](LuaErrorLogTest& t) {
         // The error object's own __tostring raises "worse", so the message falls back to
         // describing the object by its type. The value 1 is passed to a Lua function that takes
         // no parameters, and Lua drops it.
         Engine::Promise<int> p;
         p.Then(t.Callback<void(int)>("FailsWithBadToString"));
         p.Resolve(1);
       },
       "Exception in a promise handler: errors.lua:5: (error object is a table value)\nstack traceback:\n"},
      {"no handler ran: a chunk that does not compile",
       [env](LuaErrorLogTest& t) { t.Later([env] { env->DoString("return (", "@broken.lua"); }); },
       "Exception in routine: broken.lua:1: unexpected symbol near <eof>\nstack traceback:"},
      {"no handler ran: a result of the wrong kind",
       [](LuaErrorLogTest& t) { Engine::Runtime::Get().Post([f = t.Fn("Answers")] { f.Invoke<int>(); }); },
       "Exception in main-thread work: errors.lua:8: result of the Lua function: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearLog();
    // Without this, the function set by the component case would raise again on each later Update
    // and add a second error line to the cases after it.
    mTicker->tick = nullptr;
    c.act(*this);
    Step();
    const std::vector<std::string> errors = LogOf(Engine::LogLevel::Error);
    // Has to be an ASSERT, because errors[0] is read right after it.
    ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors[0]);
    EXPECT_EQ(errors[0].rfind(c.line, 0), 0u) << errors[0];
    // The expected start for the wrong result kind stops before the stack, so the stack is looked
    // for separately.
    EXPECT_NE(errors[0].find("stack traceback:"), std::string::npos) << errors[0];
  }
}

TEST_F(LuaErrorLogTest, TheStackNamesTheCallersOfTheFailingFunction) {
  // Deep calls Callback as a plain statement, not as a tail call, so its frame stays on the stack
  // and both functions are listed with their lines, 6 and 7.
  Engine::Runtime::Get().Post(Callback<void()>("Deep"));
  Step();
  std::vector<std::string> errors = LogOf(Engine::LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("errors.lua:6: in function 'Callback'"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("errors.lua:7: in function 'Deep'"), std::string::npos) << errors[0];
}

// Lua reports an error in a finalizer as a warning, which a script may turn
// off; it is logged as an error all the same.
TEST_F(LuaErrorLogTest, AnErrorInAFinalizerIsAnErrorEvenWithWarningsOff) {
  mLua.env->DoString("warn('@off')\nsetmetatable({}, {__gc = function() error('in gc') end})", "@gc.lua");
  mLua.env->FullGc();
  // Comparing the whole list also proves that the error is logged just once.
  EXPECT_EQ(LogOf(Engine::LogLevel::Error), std::vector<std::string>{"Lua warning: error in __gc (gc.lua:2: in gc)"});
  // An ordinary warning stays silent, which shows that the script's "@off" is still respected for
  // everything but the finalizer's error.
  mLua.env->DoString("warn('quiet')");
  EXPECT_TRUE(LogOf(Engine::LogLevel::Warning).empty());
}

}  // namespace
