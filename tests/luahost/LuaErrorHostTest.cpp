// A Lua error anywhere the hosts, behaviours, promises and services call a
// script ends in one error line with its "chunk:line:" and the Lua stack.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Resources.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/native/NativeBridge.h"
#include "framework/core/QVApplication.h"
#include "luahost/LuaBehaviour.h"
#include "tests/luahost/HostFixture.h"

namespace LuaHostTest {
namespace {

// Line numbers matter: the cases name them.
constexpr const char* kCommonMain = R"(function Update()
  if FailUpdate then
    FailUpdate = false
    error('update failed')
  end
end)";

constexpr const char* kPiece = R"(local Piece = {}
Piece.__index = Piece
function Piece.New() return setmetatable({}, Piece) end
function Piece:Start() error('start of the piece failed') end
function Piece:Delete() end
return Piece)";

class LuaErrorHostTest : public HostFixture {
 public:
  void SetUp() override {
    HostFixture::SetUp();
    // The scripts must be in place before the hosts are brought up below, because a host runs
    // CommonMain as it starts. LaunchQuietMain comes last so that its log clearing also drops
    // whatever the setup logged.
    WriteScript("CommonMain", kCommonMain);
    WriteScript("broken", "local a = 1\nerror('module failed')");
    Engine::GameObject::Create("Root")->AddComponent<QVApplication>();
    XLuaManagerMain::Instance();
    XLuaManager::Instance();
    LaunchQuietMain();
  }
};

// The act may fail at once or only in the next frame; the test runs a Step after it, so both kinds
// fit the same table.
struct Case {
  const char* what;
  std::function<void()> act;
  const char* line;  // the start of the error line, up to and with the stack's header
};

TEST_F(LuaErrorHostTest, EveryEntryLogsTheChunkTheLineAndTheStack) {
  const std::vector<Case> cases = {
      {"a module a host loads", [] { XLuaManagerMain::Instance()->LoadScript("broken"); },
       "xLua exception : broken:2: module failed\n stack traceback:\n"},
      {"text run with logging (hot fix, console)",
       [] { XLuaManagerMain::Instance()->SafeDoString("local a = 1\nerror('hot fix failed')", true); },
       "xLua exception : [string \"chunk\"]:2: hot fix failed\n stack traceback:\n"},
      {"the global Update", [] { Run<XLuaManagerMain>("FailUpdate = true"); },
       "luaUpdate err : CommonMain:4: update failed\nstack traceback:\n"},
      {"a behaviour's hook",
       [] {
         // Inactive until the script is set, so that the behaviour wakes with it. Waking succeeds
         // here; the error comes from Start, in the Step after the act.
         Engine::GameObject* go = Engine::GameObject::Create("piece");
         go->SetActive(false);
         LuaBehaviour* b = go->AddComponent<LuaBehaviour>();
         const std::string text = kPiece;
         b->luaScript = std::make_shared<Engine::TextAsset>("piece.lua", std::vector<uint8_t>(text.begin(), text.end()));
         go->SetActive(true);
       },
       "Exception in LuaBehaviour on piece: [string \"piece.lua\"]:4: start of the piece failed\nstack traceback:\n"},
      {"a promise handler", [] { Run<XLuaManagerMain>("P = CS.PromiseArbo()\nP:Then(function() error('handler failed') end)\nP:Resolve(nil)"); },
       "Exception in a promise handler: test.lua:2: handler failed\nstack traceback:\n"},
      {"a native reply's handler",
       [] {
         // The handler sits on the second line of the text, hence test.lua:2. The reply sent next
         // carries the call's 9 and 3 again, in that order around the middle field, and so reaches
         // this handler.
         Run<XLuaManagerMain>("CS.QVUtils.CallAction_Void_Callback(3, 9, '', function(tag, value)\n  error('reply failed')\nend)");
         Engine::NativeBridge::SendToEngine("_TGLibraryArbo_", "Native_Callback", "9#$#Y#$#3");
       },
       "Exception in QVApplication on _TGLibraryArbo_: test.lua:2: reply failed\nstack traceback:\n"},
      {"an action a routine runs a frame later",
       [] { Run<XLuaManagerMain>("CS.CoroutineManager.Instance:DoAction({function() end, function() error('action failed') end})"); },
       "Exception in routine: test.lua:1: action failed\nstack traceback:\n"},
  };
  // All cases share the same hosts, so one must not leave errors behind for the next. That is why
  // Update sets FailUpdate back to false before it raises its error.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearLog();
    c.act();
    Step();
    const std::vector<std::string> errors = LogOf(Engine::LogLevel::Error);
    // Exactly one line: an error logged both where it was raised and by its caller would fail
    // here.
    ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors[0]);
    // Finding the text at position 0 means the line starts with it. The stack's own lines come
    // after and are not compared.
    EXPECT_EQ(errors[0].rfind(c.line, 0), 0u) << errors[0];
  }
}

// The entry points the hosts call by text: each error is logged, and the host
// goes on as before (the game counts as started).
constexpr const char* kFailingGameMain = R"(GameMain = {}
function GameMain.Start()
  error('start failed')
end
function GameMain.OnLevelWasLoaded(name)
  error('level ' .. name .. ' failed')
end
function GameMain.OnApplicationQuit()
  error('quit failed')
end)";

// Starts the main host with this GameMain, loads a scene and quits: the three hooks.
class LuaHostEntryTest : public HostFixture {
 protected:
  // The order matters: GameMain must be written before the host starts, as starting calls
  // GameMain.Start, and the log is cleared just before that, so the errors left at the end come
  // from the three hooks.
  void RunThroughTheHooks(const std::string& gameMain) {
    WriteScript("GameMain", gameMain);
    Engine::Resources::InstallSceneSource();
    WriteAppFile("Resources/Scenes/Next.scene", R"({"roots": []})");
    LaunchQuietMain();
    XLuaManagerMain::Instance();
    // Holds even when Start raised an error or does not exist.
    EXPECT_TRUE(XLuaManagerMain::HasGameStart);
    // The scene is empty, as only its name matters: the host passes "Next" to OnLevelWasLoaded
    // once the load completes in the Step below.
    Engine::SceneManager::LoadSceneAsync("Next", Engine::LoadSceneMode::Additive);
    Step();
    Engine::Application::Quit();
    Step();
  }
};

TEST_F(LuaHostEntryTest, EachEntryPointLogsItsErrorAndTheHostGoesOn) {
  RunThroughTheHooks(kFailingGameMain);
  // The numbers are the lines of the three error calls in kFailingGameMain, 3, 6 and 9, in the
  // order the hooks run. The second also shows that the scene's name arrived as the argument.
  const std::vector<std::string> expected = {
      "xLua exception : GameMain:3: start failed\n stack traceback:\n",
      "xLua exception : GameMain:6: level Next failed\n stack traceback:\n",
      "xLua exception : GameMain:9: quit failed\n stack traceback:\n",
  };
  const std::vector<std::string> errors = LogOf(Engine::LogLevel::Error);
  // Stops the test on a different count, since the loop below indexes both lists.
  ASSERT_EQ(errors.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(errors[i].rfind(expected[i], 0), 0u) << errors[i];
}

// Hooks a GameMain leaves out, or no GameMain at all, are no faults.
class LuaHostMissingHookTest : public LuaHostEntryTest, public testing::WithParamInterface<const char*> {};

TEST_P(LuaHostMissingHookTest, LogsNothing) {
  RunThroughTheHooks(GetParam());
  // Comparing with an empty list, rather than asking whether it is empty, makes a failure print
  // the lines that were logged.
  EXPECT_EQ(LogOf(Engine::LogLevel::Error), std::vector<std::string>{});
}

// The first script defines the table without hooks; the second is only a Lua comment, so the file
// loads but the global GameMain stays nil.
INSTANTIATE_TEST_SUITE_P(Scripts, LuaHostMissingHookTest, testing::Values("GameMain = {}", "-- no GameMain"));

}  // namespace
}  // namespace LuaHostTest
