/*
 * Drives the framework's classes through short Lua chunks and checks the outcome both from the
 * script's results and from the C++ objects behind them. Each test owns a fresh Lua environment,
 * and globals set by one chunk stay visible to the later chunks of that test, so many checks build
 * on earlier ones. Calls to the platform go to a simulated plug-in, whose replies come back
 * through Native_Callback and are seen after the next Step. Several tests therefore check the
 * state before and after a Step to pin down the frame in which something happens.
 */
#include "framework/FrameworkLua.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/lua/LuaEnv.h"
#include "engine/lua/LuaExports.h"
#include "engine/storage/AppFolders.h"
#include "framework/core/CoroutineManager.h"
#include "framework/core/CoroutineRunner.h"
#include "framework/helpers/Extensions.h"
#include "framework/core/QVApplication.h"
#include "framework/helpers/QVUtils.h"
#include "framework/core/SettingReader.h"
#include "tests/framework/BridgeFixture.h"

namespace {

using Engine::GameObject;
using Engine::Lua::LuaEnv;
using Engine::Lua::LuaValue;
using ArgLists = std::vector<std::vector<Engine::NativeValue>>;

// Adds a Lua environment to the bridge fixture. Tests use Run for one result, RunAll for several
// and ErrorOf for chunks that must fail.
class FrameworkLuaTest : public ArboTest::BridgeFixture {
 protected:
  // The framework's classes are registered before InstallAll fills the new environment, so that
  // scripts find them under CS. The join and rect helpers come last because they need a working
  // environment.
  void SetUp() override {
    BridgeFixture::SetUp();
    RegisterFrameworkLua();
    mEnv = std::make_unique<LuaEnv>();
    Engine::Lua::LuaExports::InstallAll(*mEnv);
    // Helpers of the scripts below: a list as "a,b,c", a rect as "x,y,w,h".
    Run(R"(
      function join(t) local s = {} for i, v in ipairs(t) do s[i] = tostring(v) end return table.concat(s, ",") end
      function rect(r) return join({r.x, r.y, r.width, r.height}) end)");
  }
  // Undoes SetUp in reverse: the environment goes while the bridge and engine state of the base
  // fixture still stand.
  void TearDown() override {
    mEnv.reset();
    BridgeFixture::TearDown();
  }

  // The leading @ marks the chunk name as a file name, so Lua error positions read "test.lua:1:"
  // and can be matched by the error tests.
  std::vector<LuaValue> RunAll(const std::string& text) { return mEnv->DoString(text, "@test.lua"); }
  // A chunk without a return statement yields no values; the empty LuaValue stands in for it, so
  // callers need not check the size first.
  LuaValue Run(const std::string& text) {
    auto r = RunAll(text);
    return r.empty() ? LuaValue() : r[0];
  }
  // Uses the non-throwing form. A chunk that succeeds is recorded as a failure with its text, but
  // the test carries on and the message is still returned.
  std::string ErrorOf(const std::string& text) {
    auto r = mEnv->TryDoString(text, "@test.lua");
    EXPECT_FALSE(r.ok) << text;
    return r.message;
  }
  // A plug-in that replies `text` to every call of `method` with `action`.
  void ReplyTo(const std::string& method, int action, const std::string& text) {
    // The reply names its receiver by object name and method. The object must carry the name that
    // QVApplication gives its own object, so a test calls MakeApp before it expects an answer.
    nlohmann::json reply = {{"class", ArboTest::kAndroidClass}, {"method", method},
                            {"action", action},                 {"object", "_TGLibraryArbo_"},
                            {"message", "Native_Callback"},     {"arg", text}};
    nlohmann::json table = {{"replies", nlohmann::json::array({reply})}};
    // Replaces the current plug-in, so this has to run before the script makes the call that
    // should be answered.
    mPlugin = Engine::SimulatedPlugin::FromJson(table);
    Engine::NativeBridge::SetPlugin(mPlugin);
  }
  // The root object that receives the plug-in's replies.
  QVApplication* MakeApp() { return GameObject::Create("root")->AddComponent<QVApplication>(); }

  // Lives for one test. Globals such as clicks, got or log are how later chunks read what earlier
  // callbacks recorded.
  std::unique_ptr<LuaEnv> mEnv;
};

// ---------------------------------------------------------------- QVUtils

TEST_F(FrameworkLuaTest, ScriptsReadEveryActionConstantAndCallThePlugin) {
  // Pins the size of the table, so a constant added or dropped shows up here even though the loop
  // below would accept it.
  EXPECT_EQ(std::size(QVUtils::kActionConstants), 145u);
  // Looks each constant up by name in Lua and compares it with the C++ number. A name the script
  // cannot see is nil, and the fallback of -1 then exposes the mismatch.
  for (const QVUtils::ActionConstant& c : QVUtils::kActionConstants)
    EXPECT_EQ(Run(std::string("return CS.QVUtils.") + c.name).AsInt(-1), c.number) << c.name;

  // Action 118 answers "Y" and action 5 answers null, which covers both an answer and the lack of
  // one.
  UsePlugin({{"118", "Y"}, {"5", nullptr}});
  // The separator is an array in C++ and a table in Lua, so its first element is at index 1. The
  // concatenation gives "Y", "#$#" and 5, hence "Y#$#5".
  auto r = RunAll(R"(
    local U = CS.QVUtils
    U.CallAction_Void(U.ACTION_VOID_OPENURL, "http://x/y")
    return U.CallAction_Retstr(U.ACTION_RETSTR_INTERSTITIAL_READY, ""),
           U.CallAction_Retstr(U.ACTION_RETSTR_GET_ALBUM_PATH, "") == nil,
           U.ACTION_RESULT_YES .. U.ACTION_MESSAGE_SEPARATOR[1] .. U.DEVICE_ORIENTATION_Portrait,
           U.GDPRConsentStatus.NO_USER_CONSENT, U.ReviewStatus.Uninitialized)");
  // The void call is recorded with its action number and its text unchanged: ACTION_VOID_OPENURL
  // is 1.
  EXPECT_EQ(CallsOf("android_callaction_void"), (ArgLists{Args(1, "http://x/y")}));
  EXPECT_EQ(r[0].AsString(), "Y");
  EXPECT_TRUE(r[1].AsBool());  // no answer is nil, not ""
  EXPECT_EQ(r[2].AsString(), "Y#$#5");
  EXPECT_EQ(r[3].AsInt(), 2);
  EXPECT_EQ(r[4].AsInt(), -1);
}

TEST_F(FrameworkLuaTest, StaticEventSubscribedFromLuaIsRaisedByAReplyAndRemoved) {
  MakeApp();
  // The reply has three fields parted by "#$#": tag 0, value "7|banner" and action 122. The value
  // is split again at the bar, so the handler gets 7 and adClickSource becomes "banner".
  ReplyTo("android_callaction_void", QVUtils::_ACTION_VOID_SHOW_ADS, "0#$#7|banner#$#122");
  // The handler is stored in a global because removing it later with "-" needs the very same
  // function value.
  Run(R"(
    clicks = {}
    onClick = function(n) clicks[#clicks + 1] = n end
    CS.QVUtils.OnAdsClick("+", onClick)
    CS.QVUtils.CallAction_Void(CS.QVUtils._ACTION_VOID_SHOW_ADS, ""))");
  EXPECT_EQ(Run("return join(clicks)").AsString(), "");  // the reply comes next frame
  Step();
  EXPECT_EQ(Run("return join(clicks)").AsString(), "7");
  EXPECT_EQ(Run("return CS.QVUtils.adClickSource").AsString(), "banner");

  // Unsubscribes, overwrites the static field and makes the call again. The reply is still pending
  // at this point, so the next two checks see what the script alone did.
  Run(R"(CS.QVUtils.OnAdsClick("-", onClick)
         CS.QVUtils.adClickSource = "set by lua"
         CS.QVUtils.CallAction_Void(CS.QVUtils._ACTION_VOID_SHOW_ADS, ""))");
  // The handler was the sole subscriber, so removing it must leave the C++ event empty rather than
  // holding a dead Lua reference.
  EXPECT_FALSE(QVUtils::OnAdsClick.HasHandlers());
  EXPECT_EQ(QVUtils::adClickSource, "set by lua");
  Step();
  // The second reply arrived with no subscriber, so no further click is recorded.
  EXPECT_EQ(Run("return join(clicks)").AsString(), "7");
  EXPECT_EQ(QVUtils::adClickSource, "banner");  // the reply still lands
}

TEST_F(FrameworkLuaTest, CallbackCallHandsTheLateReplyToTheLuaHandler) {
  MakeApp();
  // The fields are tag 5, value "Y" and action 3. The handler receives the tag and the value,
  // which it stores as "5=Y".
  ReplyTo("android_callaction_void_callback", QVUtils::ACTION_VOID_CALLBACK_DIALOG_YESNO, "5#$#Y#$#3");
  Run(R"(
    got = {}
    CS.QVUtils.CallAction_Void_Callback(CS.QVUtils.ACTION_VOID_CALLBACK_DIALOG_YESNO, 5, "ask",
                                        function(tag, value) got[#got + 1] = tag .. "=" .. value end))");
  // The recorded arguments are the action number, the caller's tag and the text. The Lua function
  // is not among them; it stays on the C++ side in last_callback_delegate.
  EXPECT_EQ(CallsOf("android_callaction_void_callback"), (ArgLists{{int64_t{3}, int64_t{5}, std::string("ask")}}));
  Step();
  // A reply posted through Native_Callback from Lua reaches the same handler.
  Run(R"(CS.QVUtils.Native_Callback("9#$#direct#$#0"))");
  // The direct reply needs no Step, as Native_Callback runs the handler within the call. Its
  // action field is 0 rather than 3 and it still arrives, so the handler comes from the slot and
  // not from a lookup by action.
  EXPECT_EQ(Run("return join(got)").AsString(), "5=Y,9=direct");
  // A reply does not use up the delegate: after two of them the slot still reads back as a
  // function.
  EXPECT_EQ(Run("return type(CS.QVUtils.last_callback_delegate)").AsString(), "function");

  // nil empties the slot, as the C++ callers do.
  Run("CS.QVUtils.CallAction_Void_Callback(CS.QVUtils.ACTION_VOID_CALLBACK_DIALOG_OK, 1, 'ok', nil)");
  // The slot must be truly empty in C++, not filled with a wrapper around nil, since C++ code
  // tests it as a bool.
  EXPECT_FALSE(QVUtils::last_callback_delegate);
  EXPECT_TRUE(Run("return CS.QVUtils.last_callback_delegate == nil").AsBool());
}

TEST_F(FrameworkLuaTest, GeometryFileListAnsiAndDictionaryHelpers) {
  // Makes one dp two pixels, so Dp2Pixel(10) is 20 and Pixel2Dp halves each component.
  Engine::Screen::SetDpi(320);
  // Results are compared as text, which also checks the number kind: a Lua float prints as "20.0",
  // an integer as "3".
  struct Case {
    const char* expr;
    const char* expect;  // tostring of the result
  };
  // Vectors may be given as engine objects or as plain tables. The 3D angle ignores y: (1, 5, 0)
  // and (0, -2, 1) have the x-z product 1*0 + 0*1 = 0, hence 90 degrees. The polygon loses (1, 0)
  // because it lies on the line from (0, 0) to (2, 0). The last two arguments of CreateFileList
  // are the first number and the digit count, so 1 and 2 give "p/01.png". Get counts from 0, while
  // the table from ToArray counts from 1.
  const Case cases[] = {
      {"U.Dp2Pixel(10)", "20.0"},
      {"U.Dp2Pixel(CS.Engine.Vector2(1, 2))", "(2, 4)"},
      {"U.Dp2Pixel({x = 1, y = 2, z = 3})", "(2, 4, 6)"},
      {"U.Pixel2Dp(CS.Engine.Vector3(2, 4, 6))", "(1, 2, 3)"},
      {"U.CalcIncludedAngle(CS.Engine.Vector2(1, 0), CS.Engine.Vector2(0, 1))", "90.0"},
      {"U.CalcIncludedAngle(CS.Engine.Vector3(1, 5, 0), CS.Engine.Vector3(0, -2, 1))", "90.0"},
      {"join({U.ClosestPointOnLine({x = 0, y = 0}, {x = 10, y = 0}, {x = 4, y = 3})})", "true,(4, 0),3.0"},
      {"select('#', U.OptimizePolygon({}))", "2"},
      {"join(select(2, U.OptimizePolygon({{x = 0, y = 0}, {x = 1, y = 0}, {x = 2, y = 0}, {x = 1, y = 5}})))",
       "(0, 0),(2, 0),(1, 5)"},
      {"U.IsPointInPoly({x = 1, y = 1}, {{x = 0, y = 0}, {x = 4, y = 0}, {x = 0, y = 4}})", "true"},
      {"U.RGB2Hue(U.Hue2RGB(120))", "120.0"},
      {"U.Hue2RGB(0, 0.5).a", "0.5"},
      {"U.Md5('')", "D41D8CD98F00B204E9800998ECF8427E"},
      {"join(U.CreateFileList('p/', 3, '.png', 1, 2):ToArray())", "p/01.png,p/02.png,p/03.png"},
      {"U.CreateFileList('p/', 3, '.png', 2, 1):Get(0)", "p/2.png"},
      {"U.CreateFileList('p/', 3, '.png', 1, 1).size", "3"},
      {"#U.CreateFileList('p/', 3, '.png', 1, 1).buffer >= 3", "true"},
      {"U.AnsiToStr(U.CreateAnsi('hi'))", "hi"},
      {"U.CreateAnsi(nil)", "0"},
      {"(function() local h = U.CreateAnsi('x') U.ReleaseAnsi(h) return U.AnsiToStr(h) end)()", "nil"},
      {"U.ReadDictStringByKeys(D, {'a', 'b'})", "x"},
      {"U.ReadDictIntByKeys(D, {'a', 'n'})", "3"},
      {"U.ReadDictFloatByKeys(D, {'a', 'f'})", "1.5"},
      {"U.ReadDictObjectByKeys(D, {'a', 'list'})[2]", "20"},
      {"U.ReadDictStringByKeys(D, {'a', 'b', 'c'})", "nil"},
      {"U.ReadDictObjectByKeys(D, {'none'})", "nil"},
  };
  // One nested dictionary holds a string, an integer, a float and a list, so each reader finds a
  // value of its own type under key a.
  Run("D = {a = {b = 'x', n = 3, f = 1.5, list = {10, 20}}}");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    // Every case is its own chunk, so one that raises an error does not stop the rest. tostring
    // uses just the first value when an expression returns several.
    auto r = mEnv->TryDoString(std::string("local U = CS.QVUtils return tostring(") + c.expr + ")", "=case");
    // On failure the error message takes the place of the value, so the mismatch report shows why
    // the case failed.
    EXPECT_EQ(r.ok ? r.values[0].AsString() : r.message, c.expect);
  }
  // The path a, b, c reaches the string "x" at b, which has no keys. That returns nil and leaves
  // this line in the log instead of raising an error.
  EXPECT_TRUE(LogContains("ReadDictObjectByKeys: not a dictionary at key c"));
  // The bound is the storage, which may be larger than the three entries, so the match stops
  // before the size.
  EXPECT_NE(ErrorOf("CS.QVUtils.CreateFileList('p/', 3, '.png', 1, 1):Get(99)")
                .find("TGFramework.BetterListString.Get: BetterList index 99 outside storage of"),
            std::string::npos);
}

TEST_F(FrameworkLuaTest, FileReadsBlockingAndAsRoutinesOnABehaviour) {
  WriteFile(mDataDir / "note.txt", "hello");
  // The length is given because the text holds zero bytes; without it the string would end after
  // "h". The four bytes are "hi" in little-endian UTF-16.
  WriteFile(mDataDir / "wide.txt", std::string("h\0i\0", 4));
  // Covers a string, an array with an integer and a real, and a nested dictionary with a boolean,
  // to check that each becomes the matching Lua value.
  WriteAppFile("StreamingAssets/info.plist",
               "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>name</key><string>Arbo</string>"
               "<key>list</key><array><integer>1</integer><real>2.5</real></array>"
               "<key>inner</key><dict><key>on</key><true/></dict></dict></plist>");
  // The scripts append bare file names to DIR, so it has to end with a slash.
  mEnv->SetGlobal("DIR", mDataDir.string() + "/");
  auto r = RunAll(R"(
    local U = CS.QVUtils
    local p = U.ReadStreamingAssetsPlist("info.plist")
    return U.ReadFileAllText(DIR .. "note.txt"), U.ReadFileAllText(DIR .. "wide.txt", "unicode"),
           p.name .. "," .. join(p.list) .. "," .. tostring(p.inner.on), U.ReadStreamingAssetsPlist("none.plist"))");
  EXPECT_EQ(r[0].AsString(), "hello");
  EXPECT_EQ(r[1].AsString(), "hi");
  EXPECT_EQ(r[2].AsString(), "Arbo,1,2.5,true");
  // A missing plist is nil to the script, unlike a damaged one, which raises an error.
  EXPECT_TRUE(r[3].IsNil());

  // The routine forms run on the behaviour given first and call back in a later frame.
  Run(R"(
    read = {}
    local host = CS.CoroutineManager.Instance.m_Hoster
    CS.QVUtils.ReadFileAllText(host, DIR .. "note.txt", function(t) read[#read + 1] = t end)
    CS.QVUtils.ReadFileAllText(host, DIR .. "wide.txt", "utf-16", function(t) read[#read + 1] = t end)
    CS.QVUtils.ReadFileAllText(host, DIR .. "missing.txt", function(t) read[#read + 1] = "missing" end))");
  // Starting the routines delivers nothing yet; the callbacks wait for a later frame.
  EXPECT_EQ(Run("return join(read)").AsString(), "");
  // The missing file is already reported when its read is started, before any frame has passed.
  EXPECT_TRUE(LogContains("File not exist at: " + mDataDir.string() + "/missing.txt"));
  // After two frames both readable files have arrived in the order they were requested. The
  // missing one does not call back, so "missing" is absent from the list.
  Step(2);
  EXPECT_EQ(Run("return join(read)").AsString(), "hello,hi");

  // A nil host with a callback at the end still selects the routine form, and is then refused with
  // an error instead of falling back to a blocking read.
  EXPECT_NE(ErrorOf("CS.QVUtils.ReadFileAllText(nil, DIR .. 'note.txt', print)")
                .find("QVUtils.ReadFileAllText: no live MonoBehaviour to run the read on"),
            std::string::npos);
}

// ---------------------------------------------------------------- QVApplication

TEST_F(FrameworkLuaTest, AppInstanceAndItsEventsFromLua) {
  QVApplication* app = MakeApp();
  // rawequal bypasses any __eq metamethod, so it demands that two reads of AppInstance give the
  // same Lua object.
  auto r = RunAll(R"(
    app = CS.QVApplication.AppInstance
    events = {}
    onBackground = function() events[#events + 1] = "background" end
    app:onApplicationDidEnterBackground("+", onBackground)
    app:onMoreGameEventCallback("+", function(e) events[#events + 1] = e end)
    app.canShowQuitMessage = false
    return rawequal(app, CS.QVApplication.AppInstance), app.name, CS.QVApplication.MoreGameEvent.Selected)");
  EXPECT_TRUE(r[0].AsBool());
  // MakeApp named the object "root"; adding the component renamed it to the name under which
  // replies are addressed.
  EXPECT_EQ(r[1].AsString(), "_TGLibraryArbo_");
  EXPECT_EQ(r[2].AsInt(), 2);
  // The script's assignment must reach the C++ field, not merely a table on the Lua side.
  EXPECT_FALSE(app->canShowQuitMessage);

  app->ApplicationDidEnterBackground();
  // The middle field is empty: tag 0, no value, action 70. The action alone decides the event
  // argument, 2.
  QVUtils::Native_Callback("0#$##$#70");  // more games: selected
  EXPECT_EQ(Run("return join(events)").AsString(), "background,2");

  // The second notification is raised from Lua after the handler was removed, so the event list
  // has to stay as it was.
  Run(R"(app:onApplicationDidEnterBackground("-", onBackground)
         app:ApplicationDidEnterBackground())");
  EXPECT_FALSE(app->onApplicationDidEnterBackground.HasHandlers());
  EXPECT_EQ(Run("return join(events)").AsString(), "background,2");

  // The global app still refers to the destroyed component. After the Step the reference must
  // report itself dead, and AppInstance must be nil.
  Engine::Destroy(app->gameObject());
  Step();
  EXPECT_TRUE(Run("return CS.QVApplication.AppInstance == nil and not app:IsAlive()").AsBool());
}

// ---------------------------------------------------------------- SettingReader

TEST_F(FrameworkLuaTest, SettingAssetFieldsAreReadAndWrittenFromLua) {
  // Written before the first access to ScriptableObject, which loads the asset. Enum fields are
  // stored as plain numbers, such as 1 for WebHtml.
  WriteAppFile("Resources/SettingAsset.asset", R"({"type": "SettingAsset", "fields": {
      "GameName": "Farm", "PromoteGames": [{"key": "farm", "value": "Farm Fun"}], "CommandPostions": [0, 2],
      "DeployTarget": 1, "BaseUrl": "https://cdn", "RootFolder": "app", "BuildTime": "7"}})");
  auto r = RunAll(R"(
    s = CS.SettingReader.ScriptableObject
    return rawequal(s, CS.SettingReader.ScriptableObject), s.GameName,
           s.PromoteGames[1].key .. "=" .. s.PromoteGames[1].value, join(s.CommandPostions),
           s.DeployTarget == CS.SettingAsset.DeployTargetEnum.WebHtml, s:GetBaseUrl(), s:GetCopyRightString(),
           s.IsStaging)");
  // The same asset object is used from here on, so later writes from Lua can be checked directly
  // on it.
  SettingAsset* asset = SettingReader::ScriptableObject();
  ASSERT_NE(asset, nullptr);
  EXPECT_TRUE(r[0].AsBool());
  EXPECT_EQ(r[1].AsString(), "Farm");
  EXPECT_EQ(r[2].AsString(), "farm=Farm Fun");
  EXPECT_EQ(r[3].AsString(), "0,2");
  EXPECT_TRUE(r[4].AsBool());
  EXPECT_EQ(r[5].AsString(), "https://cdn/app/7/");
  EXPECT_EQ(r[6].AsString(), asset->GetCopyRightString());
  // The file does not mention IsStaging, so the field keeps its default.
  EXPECT_TRUE(r[7].AsBool());

  // Assigns one value of each kind: string, boolean, lists that replace the old contents, an enum
  // constant and a bare number for an enum. keyValuePair also accepts a key alone.
  Run(R"(
    s.GameName = "Zoo"
    s.IsNeedHotFix = false
    s.AdIds = {"a", "b"}
    s.PromoteGames = {CS.keyValuePair("zoo", "Zoo Fun"), CS.keyValuePair("owl")}
    s.DeployTarget = CS.SettingAsset.DeployTargetEnum.Oppo
    s.Language = 6)");
  EXPECT_EQ(asset->GameName, "Zoo");
  EXPECT_FALSE(asset->IsNeedHotFix);
  EXPECT_EQ(asset->AdIds, (std::vector<std::string>{"a", "b"}));
  ASSERT_EQ(asset->PromoteGames.size(), 2u);
  EXPECT_EQ(asset->PromoteGames[0].value, "Zoo Fun");
  EXPECT_EQ(asset->PromoteGames[1].key, "owl");
  EXPECT_EQ(asset->DeployTarget, SettingAsset::DeployTargetEnum::Oppo);
  EXPECT_EQ(static_cast<int>(asset->Language), 6);

  // Every serialised field is reachable, so a field added later cannot be forgotten here.
  for (const auto& field : SettingAsset::StaticType().fields)
    EXPECT_FALSE(Run("return s." + field.name).IsNil()) << field.name;
  // A wrong type is refused with the field's name instead of being converted to an empty string.
  EXPECT_NE(ErrorOf("s.GameName = {}").find("bad value for 'SettingAsset.GameName' (string expected, got table)"),
            std::string::npos);
}

// ---------------------------------------------------------------- CoroutineManager

TEST_F(FrameworkLuaTest, CoroutineManagerQueuesFromLuaRunInLaterFrames) {
  // Queues work in every way the manager offers. Each note records when it ran, and the queue
  // named "gone" is cleared before a frame passes, so "never" must not show up.
  auto r = RunAll(R"(
    m = CS.CoroutineManager.Instance
    log = {}
    local function note(text) return function() log[#log + 1] = text end end
    m:QueueAction("q", note("q1"))
    m:QueueAction("q", note("q2"))
    m:QueueAction("gone", note("never"))
    m:ClearQueue("gone")
    m:ImmediateAction(note("now"))
    m:DoAction({note("a1"), note("a2")})
    m:DoActionWithDelay({note("d1"), note("d2")}, 0)
    return rawequal(m, CS.CoroutineManager.Instance), CS.CoroutineManager.MaxRunningCoroutinesCount,
           m.m_Hoster.gameObject.name, join(log))");
  EXPECT_TRUE(r[0].AsBool());
  EXPECT_EQ(r[1].AsInt(), 5);
  EXPECT_EQ(r[2].AsString(), "CoroutineRunner");
  EXPECT_EQ(r[3].AsString(), "a1,d1");  // a routine runs up to its first wait at once
  Step();
  // The first frame runs the immediate action, the head of queue q, and the second step of both
  // started routines.
  EXPECT_EQ(Run("return join(log)").AsString(), "a1,d1,now,q1,a2,d2");
  Step();
  // A queue runs one action per frame, so q2 comes a frame after q1.
  EXPECT_EQ(Run("return join(log)").AsString(), "a1,d1,now,q1,a2,d2,q2");

  // Work queued after Dispose is dropped with a log line; the script carries on without an error.
  Run("m:Dispose() m:QueueAction('q', print)");
  EXPECT_TRUE(LogContains("CoroutineManager.QueueAction: the runner is gone (disposed)"));
}

// ---------------------------------------------------------------- Extensions

TEST_F(FrameworkLuaTest, ExtensionsWorkOnLuaTablesAndSceneObjects) {
  struct Case {
    const char* expr;
    const char* expect;
  };
  // SubArray counts its offset from 0, so offset 1 and length 2 of {1, 2, 3, 4} give 2,3, and an
  // empty slice at the very end is allowed. DistinctBy keeps the first element of each key and
  // treats 2.0 and 2 as equal. The two rects overlap from (2, 1) to (4, 4), giving width 2 and
  // height 3. BestFit without a texture yields an empty rect at the centre of 10 by 20.
  const Case cases[] = {
      {"join({X.IsEmpty(nil), X.IsEmpty(''), X.IsEmpty({}), X.IsEmpty({a = 1}), X.IsEmpty('x'), X.IsNotEmpty({1})})",
       "true,true,true,false,false,true"},
      {"X.GetRandom({})", "nil"},
      {"X.GetRandom({'only'})", "only"},
      {"join(X.SubArray({1, 2, 3, 4}, 1, 2))", "2,3"},
      {"join(X.SubArray({1, 2, 3}, 3, 0))", ""},
      {"join(X.DistinctBy({1, 2, 3, 4, 5}, function(v) return v % 2 end))", "1,2"},
      {"join(X.DistinctBy({'a', 'B', 'A', 'b'}, string.lower))", "a,B"},
      {"join(X.DistinctBy({1, 2.0, 2, 1.5}, function(v) return v end))", "1,2.0,1.5"},
      {"join(X.ToIntArray('1,2,-3', ','))", "1,2,-3"},
      {"join(X.ToFloatArray('1.5;2', ';'))", "1.5,2.0"},
      {"rect(X.IntersectionWith({x = 0, y = 0, width = 4, height = 4}, {x = 2, y = 1, width = 4, height = 4}))",
       "2.0,1.0,2.0,3.0"},
      {"rect(X.BestFit(nil, 10, 20, 1, false))", "5.0,10.0,0.0,0.0"},
      {"X.GetTavroDateString(1551499506)", nullptr},  // compared with the C++ form below
  };
  using Clock = std::chrono::system_clock;
  // The expected date comes from the C++ form, so the case checks the conversion of the epoch
  // number and not the date format itself.
  const std::string date = HollinMain::Extensions::GetTavroDateString(Clock::from_time_t(1551499506));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    auto r =
        mEnv->TryDoString(std::string("local X = CS.HollinMain.Extensions return tostring(") + c.expr + ")", "=case");
    EXPECT_EQ(r.ok ? r.values[0].AsString() : r.message, c.expect ? c.expect : date);
  }

  GameObject* root = GameObject::Create("Root");
  GameObject* button = GameObject::Create("Button");
  button->SetParent(root);
  CoroutineRunner::StaticType();  // registered, so its name resolves
  mEnv->SetGlobal("button", button);
  // Asks for the component first on the object and then on its transform; the second call must
  // find the first one's component instead of adding another.
  auto r = RunAll(R"(
    local X = CS.HollinMain.Extensions
    local added = X.GetOrAddComponent(button, "CoroutineRunner")
    return X.GetHierarchyPath(button), X.GetHierarchyPath(button.transform),
           rawequal(X.FindByHierarchyPath("Root/Button"), button.transform), X.FindByHierarchyPath("Root/None") == nil,
           rawequal(X.GetOrAddComponent(button.transform, "CoroutineRunner"), added), added ~= nil)");
  // The two forms differ: the path of a GameObject has no leading slash, the path of a Transform
  // has one.
  EXPECT_EQ(r[0].AsString(), "Root/Button");
  EXPECT_EQ(r[1].AsString(), "/Root/Button");
  EXPECT_TRUE(r[2].AsBool());
  EXPECT_TRUE(r[3].AsBool());
  EXPECT_TRUE(r[4].AsBool());
  EXPECT_TRUE(r[5].AsBool());
  // Confirms on the C++ side that the two calls left a single component.
  EXPECT_EQ(button->GetComponents<CoroutineRunner>().size(), 1u);

  // The nested folder makes sure that the deletion is recursive, as an ordinary remove fails on a
  // directory that is not empty.
  const std::filesystem::path old = std::filesystem::path(Engine::AppFolders::persistentDataPath()) / "old";
  std::filesystem::create_directories(old / "deep");
  mEnv->SetGlobal("DIR", old.string());
  EXPECT_TRUE(Run("return CS.HollinMain.Extensions.DeleteDirectory(DIR)").AsBool());
  EXPECT_FALSE(std::filesystem::exists(old));
}

// ---------------------------------------------------------------- errors

TEST_F(FrameworkLuaTest, CppFailuresArriveAsLuaErrorsNamingTheMember) {
  // Each message is a fragment to be found within the error, which leaves room for the position in
  // front and for varying details behind.
  struct Case {
    const char* text;
    const char* message;
  };
  // Most entries expect the exported member's full name followed by the C++ message, as for
  // SubArray, where 2 + 5 reaches past 3 elements. Errors raised by Lua callbacks must travel back
  // through C++, and the table that contains itself must hit the depth limit rather than recurse
  // without end.
  const Case cases[] = {
      {"CS.HollinMain.Extensions.SubArray({1, 2, 3}, 2, 5)",
       "HollinMain.Extensions.SubArray: SubArray: offset 2 and length 5 reach outside an array of 3"},
      {"CS.HollinMain.Extensions.ToIntArray('1,x', ',')", "HollinMain.Extensions.ToIntArray: ToIntArray: \"x\" is not"},
      {"CS.HollinMain.Extensions.DistinctBy({1}, nil)", "HollinMain.Extensions.DistinctBy: no key selector given"},
      {"CS.HollinMain.Extensions.DistinctBy({1}, function() error('boom') end)", "boom"},
      {"CS.HollinMain.Extensions.IsEmpty(5)",
       "HollinMain.Extensions.IsEmpty: a table, a string or nil expected, got number"},
      {"CS.HollinMain.Extensions.IntersectionWith({x = 0, w = 1}, {})", "a rect has x, y, width and height; got 'w'"},
      {"CS.HollinMain.Extensions.GetOrAddComponent(CS.Engine.GameObject('g'), 'NoSuchType')",
       "HollinMain.Extensions.GetOrAddComponent: no registered type of that name"},
      {"CS.HollinMain.Extensions.GetTavroDateString(1e300)", "epoch seconds out of range"},
      {"CS.QVUtils.ReadFileAllText('x.txt', 'klingon')", "QVUtils.ReadFileAllText: unknown text encoding \"klingon\""},
      {"CS.QVUtils.Dp2Pixel('x')", "bad argument #1 to 'QVUtils.Dp2Pixel' (Engine.Vector2 expected, got string)"},
      {"CS.QVUtils.RGB2Hue({red = 1})", "a colour has r, g, b and a; got 'red'"},
      {"CS.QVUtils.ReadDictIntByKeys({f = print}, {'f'})", "QVUtils.ReadDictIntByKeys: a function has no JSON form"},
      {"local t = {} t.t = t CS.QVUtils.ReadDictIntByKeys(t, {})", "tables nested deeper than 64 (a cycle?)"},
      {"CS.QVUtils.OnBannerShow('+', function() error('handler failed') end) CS.QVUtils.Native_Callback('0#$##$#153')",
       "QVUtils.Native_Callback: "},
      {"CS.SettingReader.ScriptableObject = 1", "'SettingReader' has no writable static member 'ScriptableObject'"},
      {"CS.QVUtils.ParseVector2String('(1 2)')", "QVUtils.ParseVector2String: ParseVector2String: no comma in \"(1 2)\""},
      {"CS.QVUtils.ParseVector3String('(1, 2)')", "ParseVector3String: fewer than two commas in \"(1, 2)\""},
      {"CS.QVUtils.ReadStreamingAssetsPlist('broken.plist')",
       "QVUtils.ReadStreamingAssetsPlist: ReadStreamingAssetsPlist: not a readable property list: "},
      {"CS.QVUtils.ReadFileAllText('/proc/self/mem')", "QVUtils.ReadFileAllText: cannot read the file at /proc/self/mem"},
  };
  // The list breaks off inside its dictionary, so the file is found but cannot be parsed.
  WriteAppFile("StreamingAssets/broken.plist", "<plist><dict><key>a</key>");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string message = ErrorOf(c.text);
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    EXPECT_EQ(message.rfind("test.lua:1:", 0), 0u) << message;  // the script's position comes first
  }
  // pcall calls the exported function directly, without a Lua line around it; the failure must
  // still arrive as an ordinary Lua error that pcall can catch.
  EXPECT_FALSE(Run("return pcall(CS.HollinMain.Extensions.SubArray, {}, 1, 1)").AsBool());
}

}  // namespace
