/*
 * Drives the engine's Lua exports with script text and checks the outcome on the C++ side, or the
 * other way round: objects, components, transforms, vectors, logging, time and application
 * settings. The demo components play the part of a higher layer that adds its own classes through
 * the export list. SetUp registers their binder before it opens the environment, and TearDown
 * closes Lua before the engine. Destroy takes effect at the end of a frame, so a test steps once
 * before it treats an object as dead.
 */
#include "engine/lua/exports/EngineExports.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/lua/ClassBinder.h"
#include "engine/lua/LuaEnv.h"
#include "engine/lua/LuaExports.h"
#include "tests/support/LuaScratch.h"
#include "tests/support/TestEngine.h"

using Engine::GameObject;
using Engine::Lua::LuaEnv;
using Engine::Lua::LuaValue;

namespace Demo {

// A component type of a higher layer, exported with its own members.
class Probe : public Engine::Component {
  ARBO_TYPE(Probe, Engine::Component)
 public:
  // Adds up instead of storing, so a test can tell that each of several messages arrived.
  void Ping(int64_t value) { pings += value; }
  void Poke() { onPoked.Invoke(pings); }
  int64_t pings = 0;
  Engine::Event<int64_t> onPoked;
};

const Engine::TypeInfo& Probe::StaticType() {
  // Built once, at the first call. Demo.Probe is the name by which AddComponent finds the type
  // from Lua, and the Message entry lets SendMessage reach Ping by its name.
  static const Engine::TypeInfo& type =
      Engine::TypeBuilder<Probe>("Probe", "Demo.Probe").Message("Ping", &Probe::Ping).Done();
  return type;
}

// A subclass without a registered type of its own: it shares the probe's.
class LoudProbe : public Probe {
 public:
  std::string Shout() const { return "PING " + Engine::Format::Int(pings); }
};

// Neither class names a base here, yet the tests expect the inherited members, such as gameObject
// on a Probe and pings on a LoudProbe, to be reachable.
void BindProbeLua(LuaEnv& env) {
  Engine::Lua::ClassBinder<Probe>(env, "Demo.Probe")
      .Field("pings", &Probe::pings)
      .Method("Poke", &Probe::Poke)
      .InstanceEvent("onPoked", &Probe::onPoked);
  Engine::Lua::ClassBinder<LoudProbe>(env, "Demo.LoudProbe").Method("Shout", &LoudProbe::Shout);
}

}  // namespace Demo

namespace {

class EngineExportsTest : public ArboTest::TestEngine {
 protected:
  void SetUp() override {
    TestEngine::SetUp();
    // Must come before Open, so that the environment opened there already has the Demo classes.
    Engine::Lua::LuaExports::Add("Demo.Probe", &Demo::BindProbeLua);
    mLua.Open("test");
  }
  void TearDown() override {
    // Lua goes first, so it lets go of engine objects and event handlers before the engine is
    // taken down.
    mLua.Close();
    TestEngine::TearDown();
  }
  LuaValue Run(const std::string& text) { return mLua.Run(text); }
  std::string ErrorOf(const std::string& text) { return mLua.ErrorOf(text); }
  ArboTest::LuaScratch mLua;
};

TEST_F(EngineExportsTest, GameObjectsFromLua) {
  Run("go = CS.Engine.GameObject.Create('Hero')");
  GameObject* hero = GameObject::Find("Hero");
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(Run("return go.name").AsString(), "Hero");
  Run("go.name = 'Knight'");
  EXPECT_EQ(hero->GetName(), "Knight");
  // Find gives the very userdata that Create gave, so scripts can compare objects or use them as
  // table keys.
  EXPECT_TRUE(Run("return rawequal(CS.Engine.GameObject.Find('Knight'), go)").AsBool());
  EXPECT_EQ(Run("return go:GetInstanceID()").AsInt(), hero->GetInstanceID());
  EXPECT_EQ(Run("return tostring(go)").AsString(), "Engine.GameObject: Knight");
  EXPECT_TRUE(Run("return go.activeSelf and go.activeInHierarchy").AsBool());
  Run("go:SetActive(false)");
  EXPECT_FALSE(hero->activeSelf());
  EXPECT_FALSE(Run("return go.activeInHierarchy").AsBool());
  Run("go:SetActive(true)");
  // Calling the class table does the same as Create.
  EXPECT_TRUE(Run("return CS.Engine.GameObject('Other').name == 'Other'").AsBool());
  EXPECT_TRUE(Run("return CS.Engine.GameObject.Find('Nobody') == nil").AsBool());
  EXPECT_EQ(Run("go.tag = 'Player' go.layer = 5 return go.tag .. go.layer").AsString(), "Player5");

  // The transform is a component whose object is the same userdata.
  EXPECT_TRUE(Run("return rawequal(go.transform.gameObject, go)").AsBool());
  // A component can be asked for by type name or by class table, and both give one userdata.
  EXPECT_TRUE(Run("return rawequal(go:GetComponent('Transform'), go.transform)").AsBool());
  EXPECT_TRUE(Run("return rawequal(go:GetComponent(typeof(CS.Engine.Transform)), go.transform)").AsBool());
  // An unknown type name reads as nil here, while AddComponent raises an error for it.
  EXPECT_TRUE(Run("return go:GetComponent('NoSuchType') == nil").AsBool());

  Run("CS.Engine.Object.DontDestroyOnLoad(go.transform)");  // a component keeps its object
  EXPECT_TRUE(mRuntime->IsKept(hero));
}

TEST_F(EngineExportsTest, DestroyedObjectsReadAsDeadNotDangling) {
  // Keeps the object and its transform in globals, so both can be examined after they are freed.
  Run("go = CS.Engine.GameObject.Create('Doomed') t = go.transform\n"
      "CS.Engine.Object.Destroy(go)");
  // Destruction waits for the end of the frame.
  EXPECT_TRUE(Run("return go:IsAlive()").AsBool());
  EXPECT_EQ(Run("return go.name").AsString(), "Doomed");
  Step();
  EXPECT_EQ(GameObject::Find("Doomed"), nullptr);
  EXPECT_FALSE(Run("return go:IsAlive()").AsBool());
  EXPECT_FALSE(Run("return t:IsAlive()").AsBool());
  // Lua never finds a userdata equal to nil, even when its object is dead. Scripts need IsNull to
  // cover dead objects and nil alike.
  EXPECT_TRUE(Run("return IsNull(go) and IsNull(t) and IsNull(nil)").AsBool());
  EXPECT_FALSE(Run("return IsNull(CS.Engine.GameObject.Create('Fresh'))").AsBool());
  EXPECT_EQ(Run("return tostring(go)").AsString(), "null");
  struct Case {
    const char* text;
    const char* message;
  };
  // The name in the message is that of the declaring class: name belongs to Engine.Object, also
  // when it is read from a GameObject.
  const Case cases[] = {
      {"go:SetActive(false)", "Engine.GameObject.SetActive: object was destroyed"},
      {"return go.name", "Engine.Object.name: object was destroyed"},
      {"go.name = 'x'", "Engine.Object.name: object was destroyed"},
      {"return t.position", "Engine.Transform.position: object was destroyed"},
  };
  for (const Case& c : cases) EXPECT_NE(ErrorOf(c.text).find(c.message), std::string::npos) << c.text;
  // As an argument a freed object is null: destroying it again is harmless.
  EXPECT_TRUE(mLua.env->TryDoString("CS.Engine.Object.Destroy(go)").ok);

  // A new object, wherever it is allocated, never takes the dead one's userdata.
  Run("for i = 1, 20 do CS.Engine.GameObject.Create('N' .. i) end");
  // Twenty new objects give the allocator a good chance to reuse the freed address. A lookup by
  // address alone would then hand out the dead userdata.
  EXPECT_TRUE(Run("for i = 1, 20 do if rawequal(CS.Engine.GameObject.Find('N' .. i), go) then return false end end return true").AsBool());

  // Refs from C++ to a freed object come to Lua as nil.
  GameObject* gone = GameObject::Create("Gone");
  // Taken while the object is alive. After the step the Ref is empty, and it is pushed as a plain
  // nil and not as a dead userdata.
  Engine::Ref<GameObject> ref(gone);
  Engine::Destroy(gone);
  Step();
  mLua.env->SetGlobal("fromRef", ref);
  EXPECT_TRUE(Run("return fromRef == nil").AsBool());
}

TEST_F(EngineExportsTest, ComponentsByTypeNameWithTheirMostDerivedClass) {
  Run("go = CS.Engine.GameObject.Create('Box')\n"
      "probe = go:AddComponent('Demo.Probe')");
  GameObject* box = GameObject::Find("Box");
  auto* probe = box->GetComponent<Demo::Probe>();
  ASSERT_NE(probe, nullptr);
  // Added by type name, it comes back as its own class: base members and its own.
  EXPECT_EQ(Run("return getmetatable(probe).__name").AsString(), "Demo.Probe");
  EXPECT_TRUE(Run("return rawequal(probe.gameObject, go) and probe.enabled").AsBool());
  // A component has no name of its own and answers with that of its object.
  EXPECT_EQ(Run("return probe.name").AsString(), "Box");
  Run("probe.enabled = false");
  EXPECT_FALSE(probe->enabled());
  Run("probe.enabled = true");
  // Pushed from C++ through the base type, still the same userdata.
  mLua.env->SetGlobal("asComponent", static_cast<Engine::Component*>(probe));
  EXPECT_TRUE(Run("return rawequal(asComponent, probe) and rawequal(go:GetComponent(typeof(CS.Demo.Probe)), probe)").AsBool());
  EXPECT_EQ(Run("return #go:GetComponents('Component')").AsInt(), 2);  // the transform and the probe

  // 4 + 3 makes the 7 checked next. A message that no component handles passes without an error.
  Run("go:SendMessage('Ping', 4) go:SendMessage('Ping', 3) go:SendMessage('Nobody')");
  EXPECT_EQ(probe->pings, 7);
  EXPECT_EQ(Run("return probe.pings").AsInt(), 7);

  // A string that names no type and a value that cannot be a type fail with different messages.
  EXPECT_NE(ErrorOf("go:AddComponent('NoSuchType')").find("no component type of that name"), std::string::npos);
  EXPECT_NE(ErrorOf("go:AddComponent(42)").find("bad argument #1 to 'Engine.GameObject.AddComponent'"), std::string::npos);

  // An instance event of an engine object; the subscription dies with either side.
  Run("seen = 0 function onPoked(n) seen = n end probe:onPoked('+', onPoked)");
  // Passes the running total, 7, to the Lua handler.
  probe->Poke();
  EXPECT_EQ(Run("return seen").AsInt(), 7);
  Run("probe:onPoked('-', onPoked)");
  EXPECT_FALSE(probe->onPoked.HasHandlers());
  // Left in place on purpose: the step below frees the probe while Lua still has this handler on
  // record.
  Run("probe:onPoked('+', onPoked)");
  Run("CS.Engine.Object.Destroy(go)");
  Step();
  mLua.env->Close();  // removing the handler of a freed object must not touch it
}

// Both components share one registered type, so that type cannot tell them apart. The class a
// script sees has to come from the C++ type of the object itself.
TEST_F(EngineExportsTest, SubclassWithoutItsOwnTypeDoesNotTakeOverItsBase) {
  GameObject* go = GameObject::Create("Both");
  auto* plain = go->AddComponent<Demo::Probe>();
  auto* loud = go->AddComponent<Demo::LoudProbe>();
  loud->pings = 2;
  mLua.env->SetGlobal("plain", plain);
  mLua.env->SetGlobal("loud", loud);
  EXPECT_EQ(Run("return getmetatable(plain).__name").AsString(), "Demo.Probe");
  EXPECT_EQ(Run("return getmetatable(loud).__name").AsString(), "Demo.LoudProbe");
  EXPECT_EQ(Run("return loud:Shout() .. ' ' .. loud.pings .. ' ' .. loud.gameObject.name").AsString(), "PING 2 2 Both");
  // Pushing the LoudProbe must not add its members to the plain Probe.
  EXPECT_TRUE(Run("return plain.Shout == nil").AsBool());
}

TEST_F(EngineExportsTest, TransformsAndVectors) {
  // The parent is neither rotated nor scaled, so the child's world position is (1, 2, 3) + (1, 0,
  // 0) = (2, 2, 3). A table with x, y and z is accepted in place of a Vector3.
  Run("parent = CS.Engine.GameObject.Create('Parent').transform\n"
      "child = CS.Engine.GameObject.Create('Child').transform\n"
      "child:SetParent(parent)\n"
      "parent.position = CS.Engine.Vector3(1, 2, 3)\n"
      "child.localPosition = {x = 1, y = 0, z = 0}\n"
      "child.localScale = CS.Engine.Vector3.one * 2");
  EXPECT_TRUE(Run("return rawequal(child.parent, parent) and parent.childCount == 1").AsBool());
  EXPECT_TRUE(Run("return rawequal(parent:GetChild(0), child) and rawequal(parent:Find('Child'), child)").AsBool());
  EXPECT_TRUE(Run("return child.position == CS.Engine.Vector3.new(2, 2, 3)").AsBool());
  EXPECT_EQ(Run("return tostring(child.localScale)").AsString(), "(2, 2, 2)");
  // Detaching keeps the local position, so the child now stands at (1, 0, 0) in the world.
  Run("child.parent = nil");
  EXPECT_EQ(Run("return parent.childCount").AsInt(), 0);
  // The true asks to keep the world position (1, 0, 0), so the local one has to become (0, -2, -3)
  // under the parent at (1, 2, 3).
  Run("child:SetParent(parent, true)");
  EXPECT_TRUE(Run("return child.position == CS.Engine.Vector3(1, 0, 0)").AsBool());  // world position kept

  // Vectors are values: changing a copy leaves the transform alone.
  Run("local p = parent.position p.x = 100");
  EXPECT_FLOAT_EQ(GameObject::Find("Parent")->transform()->position().x, 1);

  struct Case {
    const char* expr;
    double value;
  };
  // 2 * v has the number on the left, so the operator must find the vector on either side.
  // Components left out of new count as 0: new() gives x 0 and new(7) gives x 7.
  const Case cases[] = {
      {"(CS.Engine.Vector3(1, 2, 3) + CS.Engine.Vector3(1, 1, 1)).z", 4},
      {"(CS.Engine.Vector3(1, 2, 3) - CS.Engine.Vector3.one).y", 1},
      {"(2 * CS.Engine.Vector3(1, 2, 3)).x", 2},
      {"(CS.Engine.Vector3(1, 2, 3) / 2).z", 1.5},
      {"(-CS.Engine.Vector3(1, 2, 3)).x", -1},
      {"CS.Engine.Vector3.Distance(CS.Engine.Vector3.zero, CS.Engine.Vector3(3, 4, 0))", 5},
      {"CS.Engine.Vector3(3, 4, 0).magnitude", 5},
      {"CS.Engine.Vector3(0, 5, 0).normalized.y", 1},
      {"CS.Engine.Vector3.new().x + CS.Engine.Vector3.new(7).x", 7},
      {"CS.Engine.Vector2(3, 4).magnitude", 5},
  };
  for (const Case& c : cases) EXPECT_NEAR(Run(std::string("return ") + c.expr).AsNumber(), c.value, 1e-6) << c.expr;
  // Argument 2 is the right operand, as an operator gets its operands as arguments.
  EXPECT_NE(ErrorOf("return CS.Engine.Vector3(1, 2, 3) * 'x'").find("bad argument #2"), std::string::npos);
  EXPECT_NE(ErrorOf("parent.position = 5").find("bad value for 'Engine.Transform.position' (Engine.Vector3 expected, got number)"),
            std::string::npos);
}

TEST_F(EngineExportsTest, DebugTimeAndApplication) {
  // Values that are not strings are logged as tostring shows them: 12, nil, and class and name for
  // an engine object.
  Run("CS.Engine.Debug.Log('plain') CS.Engine.Debug.LogWarning(12) CS.Engine.Debug.LogError(nil)\n"
      "CS.Engine.Debug.Log(CS.Engine.GameObject.Create('Ctx'))");
  EXPECT_TRUE(LogContains("plain"));
  EXPECT_EQ(LogOf(Engine::LogLevel::Warning).back(), "12");
  EXPECT_EQ(LogOf(Engine::LogLevel::Error).back(), "nil");
  EXPECT_TRUE(LogContains("Engine.GameObject: Ctx"));

  Step(3);
  EXPECT_EQ(Run("return CS.Engine.Time.frameCount").AsInt(), Engine::Time::frameCount());
  // A test frame lasts 1/60 of a second.
  EXPECT_NEAR(Run("return CS.Engine.Time.deltaTime").AsNumber(), 1.0 / 60, 1e-6);
  EXPECT_NEAR(Run("return CS.Engine.Time.time").AsNumber(), Engine::Time::time(), 1e-6);
  Run("CS.Engine.Time.timeScale = 0.5 CS.Engine.Time.fixedDeltaTime = 0.01");
  EXPECT_FLOAT_EQ(Engine::Time::timeScale(), 0.5f);
  EXPECT_FLOAT_EQ(Engine::Time::fixedDeltaTime(), 0.01f);
  // The new scale shows in deltaTime after the next frame: 0.5/60, while unscaledDeltaTime stays
  // at 1/60.
  Step();
  EXPECT_NEAR(Run("return CS.Engine.Time.deltaTime").AsNumber(), 0.5 / 60, 1e-6);
  EXPECT_NEAR(Run("return CS.Engine.Time.unscaledDeltaTime").AsNumber(), 1.0 / 60, 1e-6);

  Run("CS.Engine.Application.targetFrameRate = 30");
  EXPECT_EQ(Engine::Application::targetFrameRate(), 30);
  EXPECT_EQ(Run("return CS.Engine.Application.targetFrameRate").AsInt(), 30);
  // Quit records a request and the exit code in the runtime and returns, so the test goes on.
  Run("CS.Engine.Application.Quit(3)");
  EXPECT_TRUE(mRuntime->QuitRequested());
  EXPECT_EQ(mRuntime->ExitCode(), 3);
}

TEST_F(EngineExportsTest, ExportListInstallsTheLastBinderOfAName) {
  using Engine::Lua::LuaExports;
  // Two binders under one name; the marker must end as 2, which lets a later layer replace an
  // earlier export.
  LuaExports::Add("Demo.Marker", [](LuaEnv& env) { env.SetGlobal("marker", 1); });
  LuaExports::Add("Demo.Marker", [](LuaEnv& env) { env.SetGlobal("marker", 2); });
  EXPECT_TRUE(LuaExports::Has("Demo.Marker"));
  // A separate environment, as the fixture's was opened before these binders were added.
  LuaEnv fresh;
  LuaExports::InstallAll(fresh);
  EXPECT_EQ(fresh.GetGlobal<int>("marker"), 2);
  EXPECT_EQ(fresh.DoString("return CS.Engine.Vector3.one.x")[0].AsInt(), 1);
}

TEST_F(EngineExportsTest, WithoutARuntimeEngineCallsFailAsLuaErrors) {
  // Lua stays open without a runtime. A property read, an object creation and a plain call must
  // each notice this when they are called and raise an error a script can catch.
  mRuntime.reset();
  for (const char* text : {"return CS.Engine.Time.deltaTime", "CS.Engine.GameObject.Create('x')",
                           "CS.Engine.Application.Quit()"})
    EXPECT_NE(ErrorOf(text).find("no engine runtime is running"), std::string::npos) << text;
}

}  // namespace
