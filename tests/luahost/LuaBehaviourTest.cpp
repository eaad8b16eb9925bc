/*
 * Checks how a behaviour component runs a Lua class: creating the instance, passing engine
 * notifications to its hooks, injecting values, and staying quiet when the script or its
 * environment fails. Most tests build an object with Make, move frames on with Step, and compare
 * the hooks' names collected in the Lua table Trace. That trace lives in a host's environment and
 * is emptied by every read, so each check sees only what happened since the last one. LuaBehaviour
 * runs in the environment of XLuaManager and LuaBehaviourMain in that of XLuaManagerMain, so a
 * trace must be read from the matching host.
 */
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/GameObjectTemplate.h"
#include "engine/assets/Instantiate.h"
#include "engine/assets/TextAsset.h"
#include "engine/assets/Texture2D.h"
#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "luahost/ArboEngineObjectExtention.h"
#include "luahost/LuaBehaviour.h"
#include "luahost/LuaBehaviourMain.h"
#include "luahost/ObjectValue.h"
#include "tests/luahost/HostFixture.h"

namespace LuaHostTest {
namespace {

using Engine::GameObject;

// Both hosts' CommonMain: a trace the class scripts write to.
constexpr const char* kTraceMain = R"(
  Trace = {}
  function Record(what) table.insert(Trace, what) end
  function TraceText() local t = table.concat(Trace, ',') Trace = {} return t end)";

// A class whose every hook records its name; OnEnable lives on the class only.
constexpr const char* kProbe = R"(
  ScriptGlobal = 'mine'
  local Probe = {}
  Probe.__index = Probe
  function Probe.New() return setmetatable({}, Probe) end
  function Probe:Awake() Record('Awake') end
  function Probe:Start() Record('Start') end
  function Probe:OnEnable() Record('OnEnable') end
  function Probe:OnDisable() Record('OnDisable') end
  function Probe:OnApplicationFocus(focus) Record('Focus ' .. tostring(focus)) end
  function Probe:ApplicationDidEnterBackground() Record('Background') end
  function Probe:ApplicationWillEnterForeground() Record('Foreground') end
  function Probe:Jump() Record('Jump') end
  function Probe:Delete() Record('Delete') end
  function Probe:OnDestroy() Record('OnDestroy') end
  return Probe)";

class LuaBehaviourTest : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    // Replaces the CommonMain the base fixture wrote. This must happen before a test first brings
    // up a host, since the class scripts call Record and TraceOf calls TraceText.
    WriteScript("CommonMain", kTraceMain);
  }

  // The asset's name matters as well as its text: it appears in the logged messages and as the
  // chunk name of Lua errors, as in [string "failing.lua"]:1.
  static std::shared_ptr<Engine::TextAsset> Script(const std::string& name, const std::string& text) {
    return std::make_shared<Engine::TextAsset>(name, std::vector<uint8_t>(text.begin(), text.end()));
  }
  // A behaviour whose script is set before it wakes, as a template would set it.
  template <class B = LuaBehaviour>
  static B* Make(const std::string& objectName, const std::string& text, const std::string& scriptName = "probe.lua") {
    GameObject* go = GameObject::Create(objectName);
    // An inactive object does not wake the component being added, which leaves time to set
    // luaScript. The SetActive(true) below then wakes and enables it before Make returns, so Awake
    // and OnEnable are in the trace without a Step.
    go->SetActive(false);
    B* b = go->AddComponent<B>();
    b->luaScript = Script(scriptName, text);
    go->SetActive(true);
    return b;
  }
  // Reading also empties the trace, so calling this twice in a row gives the text and then an
  // empty string. A test that skips a read finds the older names in front of the next ones.
  template <class H = XLuaManager>
  std::string TraceOf() {
    return Get<H>("TraceText()").AsString();
  }
};

TEST_F(LuaBehaviourTest, EngineNotificationsReachTheInstance) {
  LuaBehaviour* b = Make("probe", kProbe);
  // Start is not here yet: it waits for the object's first frame, which the Step below runs.
  EXPECT_EQ(TraceOf(), "Awake,OnEnable");
  Step();
  EXPECT_EQ(TraceOf(), "Start");
  Step();
  EXPECT_EQ(TraceOf(), "");  // no per-frame hooks of the class
  EXPECT_EQ(LuaBehaviour::StaticType().hooks, 0u);  // nor of the component: it joins no per-frame list
  b->gameObject()->SetActive(false);
  b->gameObject()->SetActive(true);
  mRuntime->RaiseFocus(false);
  // Three ways in lead to the same instance: a message sent by name, a direct call on the
  // component, and AnimationCallback with the name of a Lua function. The name the class lacks
  // leaves nothing in the trace.
  b->gameObject()->SendMessage("ApplicationDidEnterBackground");
  b->ApplicationWillEnterForeground();
  b->AnimationCallback("Jump");
  b->AnimationCallback("NoSuchFunction");
  EXPECT_EQ(TraceOf(), "OnDisable,OnEnable,Focus false,Background,Foreground,Jump");
  Engine::Destroy(b->gameObject());
  // Destroy takes effect only when the frame ends, so the last hooks need this Step. The instance
  // is disabled first, then gets Delete, and OnDestroy comes last.
  Step();
  EXPECT_EQ(TraceOf(), "OnDisable,Delete,OnDestroy");
}

TEST_F(LuaBehaviourTest, TheScriptRunsInItsOwnEnvironmentWithThis) {
  LuaBehaviour* b = Make("probe", kProbe);
  // A global the script assigns stays in its scriptEnv and does not leak into the host's globals.
  // Names it does not define, such as Record, are still found there, and as the very same
  // function.
  EXPECT_TRUE(Get<XLuaManager>("ScriptGlobal").IsNil());
  EXPECT_EQ(b->scriptEnv.Get("ScriptGlobal").AsString(), "mine");
  EXPECT_EQ(b->scriptEnv.Get("Record").AsFunction(), Get<XLuaManager>("Record").AsFunction());
  ASSERT_TRUE(b->GetTable().IsValid());
  // Kept in a global so the checks below can compare the component Lua finds with the one stored
  // as this, both in the instance and in the script's environment.
  Run<XLuaManager>("Seen = CS.Engine.GameObject.Find('probe'):GetComponent('LuaBehaviour')");
  EXPECT_TRUE(Get<XLuaManager>("Seen:GetTable().this == Seen").AsBool());
  EXPECT_TRUE(Get<XLuaManager>("Seen.scriptEnv.this == Seen and Seen.returnScriptEnv == Seen:GetTable()").AsBool());
  EXPECT_EQ(Get<XLuaManager>("Seen.luaScript.name").AsString(), "probe.lua");
  // The hooks ran in the sub-game's environment, not the container's.
  EXPECT_EQ(XLuaManagerMain::mInstance.Get(), nullptr);
}

TEST_F(LuaBehaviourTest, TemplateInjectionsReachScriptAndInstanceTheScenesWinning) {
  WriteAppFile("Resources/Texts/note.txt", "a note");
  WriteAppFile("Resources/Scripts/probe.lua.txt", R"(
    FromEnv = shared.strValue
    local C = {}
    C.__index = C
    function C.New() return setmetatable({}, C) end
    function C:Delete() end
    function C:Awake()
      Record(FromEnv .. ' ' .. self.shared.strValue .. ' ' .. self.speed.floatValue .. ' ' .. self.where.vec3Value.y
             .. ' ' .. self.words.listStrValue[2] .. ' ' .. self.leafRef.objValue.name .. ' ' .. self.note.objValue.name
             .. ' ' .. tostring(self.note.valueType == CS.ValueType.ObjectValue) .. ' ' .. tostring(self.speed.remark))
    end
    return C)");
  // The name shared is given twice, as "scene" in the root's SceneInjections and as "own" on the
  // leaf, to show which one wins. The refs name objects of this same template by id, so the leaf
  // can point at the root's component and the root at the leaf.
  WriteAppFile("Resources/Prefabs/probe.prefab", R"({
    "name": "Root", "id": "root",
    "components": [{"type": "SceneInjections", "fields": {"variables": [
        {"name": "shared", "valueType": 2, "strValue": "scene"},
        {"name": "leafRef", "valueType": 7, "objValue": {"ref": "leaf"}}]}}],
    "children": [{"name": "Leaf", "id": "leaf", "components": [{"type": "LuaBehaviour", "fields": {
        "luaScript": {"asset": "Scripts/probe.lua"},
        "sceneInjections": {"ref": "root", "component": "SceneInjections"},
        "injections": [
          {"name": "shared", "valueType": 2, "strValue": "own"},
          {"name": "speed", "valueType": 0, "floatValue": 2.5, "remark": "per second"},
          {"name": "where", "valueType": 4, "vec3Value": [1, 2, 3]},
          {"name": "words", "valueType": 2, "listStrValue": ["a", "b"], "bogus": 1},
          {"name": "note", "valueType": 7, "objValue": {"asset": "Texts/note"}}]}}]}]})");
  auto prefab = Engine::Resources::Load<Engine::GameObjectTemplate>("Prefabs/probe");
  ASSERT_NE(prefab, nullptr);
  Engine::Instantiate(prefab);
  // Word by word: shared from the script's environment and then from the instance, both with the
  // scene's value; the speed; the y of [1, 2, 3], a float and so printed as 2.0; the second of the
  // words; the name of the referenced leaf; the text asset's name; the enum comparison; and the
  // remark.
  EXPECT_EQ(TraceOf(), "scene scene 2.5 2.0 b Leaf note true per second");
  // The unknown member is reported once and skipped, while the rest of its record is still read:
  // the trace above got "b" from the same entry.
  EXPECT_EQ(LogCount("unknown injection member \"bogus\""), 1);

  // The same records from Lua, and new ones made there.
  Run<XLuaManager>("Leaf = CS.Engine.GameObject.Find('Root(Clone)/Leaf'):GetComponent('LuaBehaviour')");
  // The leaf keeps its own five records; the scene's are not merged into that list. Index 2 of the
  // scene's variables is leafRef, as Lua counts from 1.
  EXPECT_EQ(Get<XLuaManager>("#Leaf.injections .. ' ' .. Leaf.sceneInjections.variables[2].objValue.name").AsString(),
            "5 Leaf");
  // The sum works only if enum members act as numbers in Lua, and it reaches the enum by both of
  // its names, CS.ValueType and CS.Injection.ValueType.
  EXPECT_EQ(Get<XLuaManager>("CS.ValueType.ListObjectValue + CS.Injection.ValueType.Vector3Value").AsInt(), 12);
  Run<XLuaManager>(R"(
    local i = CS.Injection()
    i.name = 'made'
    i.valueType = CS.ValueType.ListObjectValue
    i.listObjValue = {Leaf.gameObject, Leaf.luaScript}
    Leaf.injections = {i})");
  auto* leaf = Engine::GameObject::Find("Root(Clone)/Leaf")->GetComponent<LuaBehaviour>();
  // Assigning the Lua table replaces the whole list, so the five template records give way to the
  // one made in Lua.
  ASSERT_EQ(leaf->injections.size(), 1u);
  const Injection& made = leaf->injections[0];
  EXPECT_EQ(made.name, "made");
  EXPECT_EQ(made.valueType, ValueType::ListObjectValue);
  ASSERT_EQ(made.listObjValue.size(), 2u);
  EXPECT_TRUE(ObjectValue::IsLive(made.listObjValue[0]));  // a scene object: a handle, no share
  EXPECT_EQ(ObjectValue::Get(made.listObjValue[0]), leaf->gameObject());
  EXPECT_EQ(made.listObjValue[1], leaf->luaScript);  // an asset: a share of it
}

TEST_F(LuaBehaviourTest, AScriptThatFailsToRunIsLoggedWithItsObject) {
  LaunchQuietMain();
  LuaBehaviour* b = Make("failing", "Record('ran') error('bad script')", "failing.lua");
  auto errors = LogOf(Engine::LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("failing"), std::string::npos);
  EXPECT_NE(errors[0].find("[string \"failing.lua\"]:1: bad script"), std::string::npos) << errors[0];
  // The text ran up to its error, so there is a "ran" in the trace but no instance. Destroying
  // such a behaviour must not call any hook or log anything that needs one.
  EXPECT_FALSE(b->GetTable().IsValid());
  Engine::Destroy(b->gameObject());
  Step();
  EXPECT_EQ(TraceOf(), "ran");
}

TEST_F(LuaBehaviourTest, SetScriptStartsOnceWithStartAtOnce) {
  // SetScript takes a path relative to its app's content folder: for the sub-game,
  // Scripts/late.lua.txt is found under Assets/Game/Game001, and for the main app,
  // Scripts/menu.lua.txt under Assets/MainApp.
  Pack("mainapp", {{"Assets/MainApp/Scripts/menu.lua.txt", kProbe}});
  Pack("Game001", {{"Assets/Game/Game001/Scripts/late.lua.txt", kProbe}});
  LaunchMain();
  LaunchSubGame();
  LuaBehaviour* b = GameObject::Create("late")->AddComponent<LuaBehaviour>();
  Step();  // its first frame passes without a script
  b->SetScript("Scripts/late.lua.txt");
  EXPECT_TRUE(b->isManualSetScript);
  // OnEnable is missing although the class has one: the component was enabled before it had a
  // script, and SetScript does not make up for that. Start runs inside the call because the first
  // frame has already passed.
  EXPECT_EQ(TraceOf(), "Awake,Start");
  Step(2);
  EXPECT_EQ(TraceOf(), "");
  // A second call is refused with an error even for the same path, and the running instance gets
  // no further hooks.
  b->SetScript("Scripts/late.lua.txt");
  EXPECT_EQ(ErrorCount("the script was setup!Don't set again"), 1);
  EXPECT_EQ(TraceOf(), "");

  // Set before its first frame: Start still runs once.
  LuaBehaviour* early = GameObject::Create("early")->AddComponent<LuaBehaviour>();
  early->SetScript("Scripts/late.lua.txt");
  Step(2);
  EXPECT_EQ(TraceOf(), "Awake,Start");

  LuaBehaviour* wrong = GameObject::Create("wrong")->AddComponent<LuaBehaviour>();
  wrong->SetScript("Scripts/none.lua.txt");
  EXPECT_EQ(ErrorCount("your script path is error!please check filepath : Scripts/none.lua.txt"), 1);
  // With luaScript still null after the failed load, the behaviour has not taken on a script.
  EXPECT_EQ(wrong->luaScript, nullptr);

  // The container's behaviour loads from the main app's content, into the container's environment.
  GameObject::Create("menu")->AddComponent<LuaBehaviourMain>()->SetScript("Scripts/menu.lua.txt");
  EXPECT_EQ(TraceOf<XLuaManagerMain>(), "Awake,Start");
}

// The message is only the start of the logged line; the test adds the object's name and the
// script's name to it.
struct ContractCase {
  const char* script;
  const char* message;
};

TEST_F(LuaBehaviourTest, AScriptBreakingTheClassContractLogsOnceAndStaysIdle) {
  // The cases go one step further each: no table, a table without New, a New that gives no table,
  // and an instance without Delete. The last has an Awake that records itself, so it shows that
  // Delete is checked before the first hook runs.
  const ContractCase cases[] = {
      {"Record('ran')", "Not table returned! :"},
      {"Record('ran') return 42", "Not table returned! :"},
      {"Record('ran') return {Awake = function() Record('Awake') end}", "Lua class has no New! :"},
      {"Record('ran') return {New = function() end}", "Lua class New returned no table! :"},
      {"Record('ran') return {New = function() return 'instance' end}", "Lua class New returned no table! :"},
      {"Record('ran') return {New = function() return {Awake = function() Record('Awake') end, "
       "OnDestroy = function() Record('OnDestroy') end} end}",
       "Lua class has no Delete! :"},
  };
  LaunchQuietMain();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string name = "broken" + Engine::Format::Int(static_cast<long long>(i));
    SCOPED_TRACE(name);
    ClearLog();
    LuaBehaviour* b = Make(name, cases[i].script, "class.lua");
    auto errors = LogOf(Engine::LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    // The error must match in full; the first case gives "Not table returned! :broken0  ->
    // class.lua".
    EXPECT_EQ(errors[0], cases[i].message + name + "  ->  class.lua");
    EXPECT_FALSE(b->GetTable().IsValid());
    Step();
    b->AnimationCallback("Awake");
    b->SetScript("Scripts/again.lua.txt");  // it stays as it is
    Engine::Destroy(b->gameObject());
    Step();
    EXPECT_EQ(TraceOf(), "ran");  // the script body ran; no hook ever did
    // One error comes from the broken class and one from the refused SetScript; destroying the
    // object adds none.
    EXPECT_EQ(LogOf(Engine::LogLevel::Error).size(), 2u);
    EXPECT_EQ(ErrorCount("the script was setup!Don't set again"), 1);
  }
}

TEST_F(LuaBehaviourTest, AWakeWithoutAnEnvironmentWaitsForIt) {
  XLuaManager* sub = XLuaManager::Instance();
  ResourcesManager::SetGameFolderName("Game001");
  // The routine runs up to its first wait inside this call, so the environment is already gone on
  // the next line. It then waits for the sub-game's content, which keeps the gap open for the
  // behaviours made below.
  Engine::RoutineHandle restart = Host()->StartCoroutine(sub->RestartGame());
  ASSERT_EQ(sub->luaEnv, nullptr);

  LuaBehaviour* waiting = Make("waiting", kProbe);
  LuaBehaviour* paused = Make("paused", kProbe);
  EXPECT_TRUE(waiting->IsWaitingForEnvironment());
  EXPECT_EQ(LogCount("Lua environment not ready, the script waits for it : waiting  ->  probe.lua"), 1);
  Step(3);
  paused->gameObject()->SetActive(false);  // stops its wait; enabling resumes it
  // A waiting behaviour already has its script, so setting another is refused just as for a
  // running one.
  waiting->SetScript("Scripts/other.lua.txt");
  EXPECT_EQ(ErrorCount("the script was setup!Don't set again"), 1);

  AssetBundleSubGameManager::Instance()->Relaunch("Game001", false);  // fails: nothing installed
  // A failed launch ends the wait too, so the restart finishes and makes a new environment. The
  // Step after it gives the waiting behaviour a frame in which to notice.
  ASSERT_TRUE(Await([&] { return !restart.IsRunning(); }));
  Step();
  EXPECT_FALSE(waiting->IsWaitingForEnvironment());
  EXPECT_EQ(waiting->luaEnv, sub->luaEnv);
  // Woken late: its enable and first frame are made up for, in order.
  EXPECT_EQ(TraceOf(), "Awake,OnEnable,Start");
  // The new environment exists by now, but an inactive object does not look for it. Enabling it
  // resumes the wait, and its hooks then come in the same order as for the other one.
  EXPECT_TRUE(paused->IsWaitingForEnvironment());
  paused->gameObject()->SetActive(true);
  Step();
  EXPECT_EQ(TraceOf(), "Awake,OnEnable,Start");
  EXPECT_FALSE(paused->IsWaitingForEnvironment());
}

TEST_F(LuaBehaviourTest, BehavioursOfADisposedEnvironmentFallSilent) {
  LaunchQuietMain();
  LuaBehaviour* old = Make("old", kProbe);
  XLuaManager* sub = XLuaManager::Instance();
  sub->QuitGame();
  Host()->StartCoroutine(sub->RestartGame());
  // The behaviour still holds the environment it woke in, now closed, and not the host's newer
  // one. Each call below has to notice that and leave Lua alone.
  ASSERT_TRUE(old->luaEnv->IsClosed());
  // Drops the lines logged by the quit and restart, so that the empty checks at the end speak only
  // for the old behaviour.
  ClearLog();
  old->gameObject()->SetActive(false);
  old->AnimationCallback("Jump");
  Engine::Destroy(old->gameObject());
  Step();
  EXPECT_TRUE(LogOf(Engine::LogLevel::Warning).empty());
  EXPECT_TRUE(LogOf(Engine::LogLevel::Error).empty());
}

TEST_F(LuaBehaviourTest, AContainerBehaviourBringsUpTheContainerHost) {
  // mInstance is read directly because Instance() would create the host and so spoil the check.
  EXPECT_EQ(XLuaManagerMain::mInstance.Get(), nullptr);
  LuaBehaviourMain* b = Make<LuaBehaviourMain>("menu", kProbe);
  ASSERT_NE(XLuaManagerMain::mInstance.Get(), nullptr);
  EXPECT_EQ(b->luaEnv, XLuaManagerMain::Instance()->luaEnv);
  EXPECT_EQ(XLuaManager::mInstance.Get(), nullptr);
  // The class has no hook for this message, so the trace below shows just the two names from
  // waking.
  b->gameObject()->SendMessage("Native_Callback", std::string("1#$#x#$#2"));
  EXPECT_EQ(TraceOf<XLuaManagerMain>(), "Awake,OnEnable");
}

TEST_F(LuaBehaviourTest, ScriptsStartingBeforeTheSubGameContentAreReported) {
  ResourcesManager::LoadPattern = std::make_shared<AssetBundleLoadPattern>();
  LuaBehaviour* early = Make("early", kProbe);
  // Under this load pattern a sub-game script is expected to start after its content is ready. The
  // early start is reported as an error but not refused.
  EXPECT_EQ(ErrorCount("Error script started, as subapp's AssetBundle manager is not ready : early"), 1);
  EXPECT_TRUE(early->GetTable().IsValid());  // started all the same
  Make<LuaBehaviourMain>("container", kProbe);
  ResourcesManager::LoadPattern = std::make_shared<DefaultLoadPattern>();
  Make("later", kProbe);
  // Still one: neither the container's behaviour nor a sub-game behaviour under the default
  // pattern adds a report.
  EXPECT_EQ(ErrorCount("is not ready"), 1);
}

TEST_F(LuaBehaviourTest, TheReadinessCheckBringsUpTheSubGameManagerUnderAnyPattern) {
  ResourcesManager::LoadPattern = std::make_shared<DefaultLoadPattern>();
  ASSERT_EQ(AssetBundleSubGameManager::mInstance.Get(), nullptr);
  Make<LuaBehaviourMain>("container", kProbe);
  EXPECT_EQ(AssetBundleSubGameManager::mInstance.Get(), nullptr);  // the container's behaviours check nothing
  // Waking this behaviour creates the manager as a side effect of asking whether it is ready. It
  // is not, yet nothing is logged, because the default pattern does not need it.
  Make("probe", kProbe);
  ASSERT_NE(AssetBundleSubGameManager::mInstance.Get(), nullptr);
  EXPECT_FALSE(AssetBundleSubGameManager::mInstance->IsReady);
  EXPECT_EQ(ErrorCount("is not ready"), 0);
}

TEST_F(LuaBehaviourTest, LuaHelpersTellTexturesAndLiveObjects) {
  LuaBehaviour* b = Make("probe", kProbe);
  auto texture = std::make_shared<Engine::Texture2D>(2, 2);
  texture->SetName("pic");
  auto note = Script("note", "text");
  Engine::Lua::LuaTable globals = b->luaEnv->Globals();
  globals.Set("Pic", texture);
  globals.Set("Note", note);
  // An element that is no texture becomes nil in its own place instead of being dropped, so the
  // third stays third.
  EXPECT_EQ(Get<XLuaManager>(R"((function()
      local t = CS.LuaExtensions.ToTextureArray({Pic, Note, Pic})
      return tostring(t[1] == Pic) .. ',' .. tostring(t[2]) .. ',' .. tostring(t[3] == Pic) end)())")
                .AsString(),
            "true,nil,true");
  // Lua still holds a value for a destroyed object, so comparing with nil would not tell that it
  // is gone; IsNull asks about the object itself.
  GameObject* gone = GameObject::Create("gone");
  globals.Set("Gone", gone);
  EXPECT_EQ(Get<XLuaManager>("CS.ArboEngineObjectExtention.IsNull(Gone)").AsBool(), false);
  EXPECT_EQ(Get<XLuaManager>("CS.ArboEngineObjectExtention.IsNull(nil)").AsBool(), true);
  Engine::Destroy(gone);
  EXPECT_EQ(Get<XLuaManager>("CS.ArboEngineObjectExtention.IsNull(Gone)").AsBool(), false);  // until the frame ends
  Step();
  EXPECT_EQ(Get<XLuaManager>("CS.ArboEngineObjectExtention.IsNull(Gone)").AsBool(), true);
  EXPECT_TRUE(ArboEngineObjectExtention::IsNull(Engine::Ref<Engine::Object>(nullptr)));
}

}  // namespace
}  // namespace LuaHostTest
