/*
 * Checks that one list of serialised fields in a component feeds both the type registry and the
 * Lua binding. Gauge supplies the list, and BigGauge derives from it without one. The fixture
 * opens a Lua environment with the engine's exports and creates one live Gauge. The Lua tests then
 * bind the class, publish an object as a global, run script text and compare the C++ object with
 * what the script saw.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/MathFields.h"
#include "engine/core/TypeRegistry.h"
#include "engine/lua/ClassBinder.h"
#include "engine/lua/LuaEnv.h"
#include "engine/lua/LuaExports.h"
#include "tests/support/TestEngine.h"

namespace Demo {

// A component whose serialised fields are listed once, for templates and Lua alike.
class Gauge : public Engine::Component {
  ARBO_TYPE(Gauge, Engine::Component)
 public:
  float level = 0.5f;
  int count = 3;
  std::string label = "fuel";
  Engine::Vector2 size{1, 2};
  std::vector<std::string> marks;
  bool hidden = false;  // not serialised
  // Pairs of name and member pointer; their order here is the order in TypeInfo::fields. hidden is
  // left out, and that alone keeps it from both the registry and Lua.
  static constexpr auto SerialisedFields() {
    return std::tuple{Engine::FieldDef{"level", &Gauge::level}, Engine::FieldDef{"count", &Gauge::count},
                      Engine::FieldDef{"label", &Gauge::label}, Engine::FieldDef{"size", &Gauge::size},
                      Engine::FieldDef{"marks", &Gauge::marks}};
  }
};

const Engine::TypeInfo& Gauge::StaticType() {
  static const Engine::TypeInfo& type = Engine::TypeBuilder<Gauge>("Gauge", "Demo.Gauge").Done();
  return type;
}

// No list of its own: it has its base's fields, registered and exported once, by the base.
class BigGauge : public Gauge {
  ARBO_TYPE(BigGauge, Gauge)
 public:
  int scale = 10;
};

const Engine::TypeInfo& BigGauge::StaticType() {
  static const Engine::TypeInfo& type = Engine::TypeBuilder<BigGauge>("BigGauge", "Demo.BigGauge").Done();
  return type;
}

// BigGauge can call the inherited SerialisedFields(), so the trait has to tell a class's own list
// from one it merely inherits. If it were true here, the base's fields would count as BigGauge's
// own too.
static_assert(Engine::HasSerialisedFields<Gauge> && !Engine::HasSerialisedFields<BigGauge>);

}  // namespace Demo

namespace {

using Engine::Lua::ClassBinder;
using Engine::Lua::LuaEnv;

class RegisteredFieldsTest : public ArboTest::TestEngine {
 protected:
  void SetUp() override {
    TestEngine::SetUp();
    Engine::Lua::LuaExports::InstallAll(*mEnv);  // the engine's vectors
    mGauge = Engine::GameObject::Create("Gauge")->AddComponent<Demo::Gauge>();
  }
  Engine::Lua::LuaValue Run(const std::string& text) {
    auto r = mEnv->DoString(text);
    // A chunk that returns nothing yields a default LuaValue, so plain statements can go through
    // Run as well; results after the first are dropped.
    return r.empty() ? Engine::Lua::LuaValue() : r[0];
  }
  std::string ErrorOf(const std::string& text) {
    auto r = mEnv->TryDoString(text, "test");
    // A script that succeeds unexpectedly fails the test here, but the run goes on and the caller
    // still searches whatever message there is.
    EXPECT_FALSE(r.ok) << text;
    return r.message;
  }
  std::unique_ptr<LuaEnv> mEnv = std::make_unique<LuaEnv>();
  Demo::Gauge* mGauge = nullptr;
};

TEST_F(RegisteredFieldsTest, TheTypeRegistersTheListedFieldsInOrder) {
  const Engine::TypeInfo& type = Demo::Gauge::StaticType();
  std::string names;
  for (const auto& f : type.fields) names += f.name + ";";
  EXPECT_EQ(names, "level;count;label;size;marks;");
  EXPECT_EQ(type.FindField("label")->write(*mGauge), "fuel");
  EXPECT_EQ(type.FindField("size")->write(*mGauge).dump(), "[1.0,2.0]");
  EXPECT_EQ(type.FindField("hidden"), nullptr);
  EXPECT_TRUE(Demo::BigGauge::StaticType().fields.empty());
  EXPECT_NE(Demo::BigGauge::StaticType().FindField("count"), nullptr);  // through its base
}

TEST_F(RegisteredFieldsTest, LuaReadsAndWritesEveryRegisteredFieldWithoutABindingLine) {
  ClassBinder<Demo::Gauge>(*mEnv, "Demo.Gauge");
  mEnv->SetGlobal("g", mGauge);
  EXPECT_DOUBLE_EQ(Run("return g.level").AsNumber(), 0.5);
  EXPECT_EQ(Run("return g.count").AsInt(), 3);
  EXPECT_EQ(Run("return g.label").AsString(), "fuel");
  EXPECT_DOUBLE_EQ(Run("return g.size.y").AsNumber(), 2);
  // Each assignment crosses a conversion: 7.9 loses its fraction and arrives as 7, the number 12
  // becomes the text "12", and a Lua table becomes a vector of strings.
  Run("g.level = 0.25 g.count = 7.9 g.label = 12 g.size = CS.Engine.Vector2(3, 4) g.marks = {'a', 'b'}");
  EXPECT_FLOAT_EQ(mGauge->level, 0.25f);
  EXPECT_EQ(mGauge->count, 7);
  EXPECT_EQ(mGauge->label, "12");
  EXPECT_FLOAT_EQ(mGauge->size.x, 3);
  EXPECT_EQ(mGauge->marks, (std::vector<std::string>{"a", "b"}));
  // The usual conversions and their errors.
  EXPECT_NE(ErrorOf("g.count = 1e12").find("bad value for 'Demo.Gauge.count' (number out of range)"),
            std::string::npos);
  EXPECT_NE(ErrorOf("g.size = 1").find("bad value for 'Demo.Gauge.size' (Engine.Vector2 expected, got number)"),
            std::string::npos);
  EXPECT_NE(ErrorOf("g.label = {}").find("bad value for 'Demo.Gauge.label' (string expected, got table)"),
            std::string::npos);
  // Reading an unknown member gives nil, whereas writing one raises an error.
  EXPECT_TRUE(Run("return g.hidden == nil").AsBool());
  EXPECT_NE(ErrorOf("g.hidden = true").find("'Demo.Gauge' has no writable member 'hidden'"), std::string::npos);
}

TEST_F(RegisteredFieldsTest, ASubclassReachesTheFieldsThroughItsBase) {
  ClassBinder<Demo::Gauge>(*mEnv, "Demo.Gauge");
  ClassBinder<Demo::BigGauge>(*mEnv, "Demo.BigGauge").Field("scale", &Demo::BigGauge::scale);
  auto* big = Engine::GameObject::Create("Big")->AddComponent<Demo::BigGauge>();
  mEnv->SetGlobal("b", big);
  // count is found through the Gauge binding and scale through BigGauge's own line; both writes
  // land in the same object.
  Run("b.count = 9 b.scale = 2");
  EXPECT_EQ(big->count, 9);
  EXPECT_EQ(big->scale, 2);
}

TEST_F(RegisteredFieldsTest, ABindingLineChangesWhatLuaSeesOfAField) {
  // Explicit lines win over the automatic binding of a field of the same name: label loses its
  // setter, count disappears and comes back as amount, and level is shown as a percentage, so
  // writing 80 stores 80 / 100 = 0.8.
  ClassBinder<Demo::Gauge>(*mEnv, "Demo.Gauge")
      .ReadOnlyField("label", &Demo::Gauge::label)                                            // read-only
      .Without("count")                                                                       // another name
      .Property("amount", [](const Demo::Gauge& g) { return g.count; }, [](Demo::Gauge& g, int v) { g.count = v; })
      .Property("level", [](const Demo::Gauge& g) { return g.level * 100; },                  // a conversion
                [](Demo::Gauge& g, float percent) { g.level = percent / 100; });
  mEnv->SetGlobal("g", mGauge);
  EXPECT_EQ(Run("return g.label").AsString(), "fuel");
  EXPECT_NE(ErrorOf("g.label = 'oil'").find("'Demo.Gauge.label' is read-only"), std::string::npos);
  EXPECT_EQ(mGauge->label, "fuel");
  EXPECT_TRUE(Run("return g.count == nil").AsBool());
  EXPECT_NE(ErrorOf("g.count = 1").find("'Demo.Gauge' has no writable member 'count'"), std::string::npos);
  Run("g.amount = 5 g.level = 80");
  EXPECT_EQ(mGauge->count, 5);
  EXPECT_FLOAT_EQ(mGauge->level, 0.8f);
  // A later binder of the class adds members and leaves those changes alone.
  ClassBinder<Demo::Gauge>(*mEnv, "Demo.Gauge").Method("Fill", [](Demo::Gauge& g) { g.level = 1; });
  // Had the second binder put the listed fields back, label would be writable again and count
  // visible.
  EXPECT_NE(ErrorOf("g.label = 'oil'").find("'Demo.Gauge.label' is read-only"), std::string::npos);
  EXPECT_TRUE(Run("return g.count == nil").AsBool());
  Run("g:Fill()");
  EXPECT_FLOAT_EQ(mGauge->level, 1);
}

}  // namespace
