/*
 * Exports a few small C++ classes to Lua with ClassBinder and checks from script text what comes
 * across: overloads, properties, inheritance, object identity, events, callbacks and error
 * messages. Demo::Bind does the exporting before each test, into an environment made with the
 * fixture. Scripts then act on the C++ objects, and the tests compare both sides. The state of
 * Utils is static and outlives each environment, so SetUp resets the level, the channel and the
 * event, and a test that fills the stored callback has to clear it before it ends.
 */
#include "engine/lua/ClassBinder.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Format.h"
#include "engine/lua/LuaEnv.h"
#include "tests/support/TestEngine.h"

using Engine::Lua::ClassBinder;
using Engine::Lua::LuaEnv;
using Engine::Lua::LuaError;
using Engine::Lua::LuaFunction;
using Engine::Lua::LuaTable;

namespace Demo {

// A static-only utility class, as the container exports several.
struct Utils {
  static int Add(int a, int b) { return a + b; }
  static int Add3(int a, int b, int c) { return a + b + c; }
  // The separator goes before each part but the first, so {a, b, c} with - gives a-b-c and an
  // empty list gives an empty string.
  static std::string Join(const std::vector<std::string>& parts, const std::string& sep) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? sep : "") + parts[i];
    return out;
  }
  // The optional parameter lets a script leave the argument out; it then arrives without a value.
  static std::string Greet(std::optional<std::string> name) { return "hi " + name.value_or("nobody"); }
  static void Fail(const std::string& why) { throw std::runtime_error(why); }
  // A Lua nil arrives as an empty function, which must not be called, so -1 marks that case.
  static int Apply(const std::function<int(int)>& f, int v) { return f ? f(v) : -1; }
  // Keeps the callback beyond the call, so tests can run it when no script is running, or after
  // the environment has closed.
  static void Later(std::function<void(std::string)> f) { stored = std::move(f); }
  static float Half(float v) { return v / 2; }
  static bool Not(bool v) { return !v; }
  static int level;
  static std::string channel;
  static std::function<void(std::string)> stored;
  static Engine::Event<int, std::string> OnBannerShow;
};
int Utils::level = 1;
std::string Utils::channel = "default";
std::function<void(std::string)> Utils::stored;
Engine::Event<int, std::string> Utils::OnBannerShow;

// Completed is 6 while its place in the list is 2, so a test that expects 6 cannot pass on the
// position.
enum class State { None = 0, Running = 1, Completed = 6 };
// The unnamed parameter just selects the overload for this enum; its value is not read.
constexpr auto EnumNamesOf(State) {
  using enum State;
  return Engine::EnumTable<State>({{None, "None"}, {Running, "Running"}, {Completed, "Completed"}});
}

// Polymorphic base of the instance tests. Area is virtual, so a call bound to Shape's member still
// answers for a Square.
class Shape {
 public:
  explicit Shape(std::string name) : mName(std::move(name)) {}
  virtual ~Shape() = default;
  const std::string& GetName() const { return mName; }
  void SetName(const std::string& n) { mName = n; }
  virtual double Area() const { return 0; }
  // The two Describe overloads differ in their number of arguments, which is what a script's call
  // is matched on.
  std::string Describe(int precision) const { return mName + "/" + Engine::Format::Int(precision); }
  std::string Describe() const { return mName; }
  int sides = 0;
  Engine::Event<> onChanged;
  State state = State::None;

 private:
  std::string mName;
};

// A shape of four sides. The count is set in the constructor body because a member of the base
// cannot be named in this class's initializer list.
class Square : public Shape {
 public:
  explicit Square(double side) : Shape("square"), mSide(side) { sides = 4; }
  double Area() const override { return mSide * mSide; }
  double Side() const { return mSide; }
  // Self gives the object through its base class and Ref through a reference, so the tests can
  // check that neither way loses its identity or its class.
  Shape* Self() { return this; }
  Square& Ref() { return *this; }

 private:
  double mSide;
};

// Handed to Lua by value: a script gets its own copy, unlike the shapes, which are shared with
// C++.
struct Point {
  int x = 0, y = 0;
};

// Exports the demo classes into one environment. Giving a name to Function twice adds an overload,
// so Add takes two or three arguments. A StaticProperty with a getter alone, such as version, can
// be read but not assigned.
void Bind(LuaEnv& env) {
  ClassBinder<Utils>(env, "QVUtils")
      .Function("Add", &Utils::Add)
      .Function("Add", &Utils::Add3)
      .Function("Join", &Utils::Join)
      .Function("Greet", &Utils::Greet)
      .Function("Fail", &Utils::Fail)
      .Function("Apply", &Utils::Apply)
      .Function("Later", &Utils::Later)
      .Function("Half", &Utils::Half)
      .Function("Not", &Utils::Not)
      .Function("Square", [](double side) { return std::make_shared<Square>(side); })
      .Function("Origin", [] { return Point{3, 4}; })
      .Function("SumPoint", [](const Point& p) { return p.x + p.y; })
      .StaticField("level", &Utils::level)
      .StaticProperty("channel", [] { return Utils::channel; })
      .StaticProperty("version", [] { return std::string("1.2"); })
      .Constant("MaxLevel", 99)
      .StaticEvent("OnBannerShow", Utils::OnBannerShow);
  // The casts choose between the two Describe members, whose bare address would be ambiguous.
  // Rename is a lambda with the object as its first parameter, which gives scripts a method the
  // C++ class does not have.
  ClassBinder<Shape>(env, "HollinMain.Shapes.Shape")
      .Method("Area", &Shape::Area)
      .Method("Describe", static_cast<std::string (Shape::*)(int) const>(&Shape::Describe))
      .Method("Describe", static_cast<std::string (Shape::*)() const>(&Shape::Describe))
      .Method("Rename", [](Shape& s, const std::string& n) { s.SetName(n + "!"); })
      .Property("name", &Shape::GetName, &Shape::SetName)
      .Field("sides", &Shape::sides)
      .Field("state", &Shape::state)
      .InstanceEvent("onChanged", &Shape::onChanged)
      .Enum<State>("emState");
  // The constructor returns a shared_ptr, so an object made by a script lives as long as Lua holds
  // it. The property side has no setter and is therefore read-only.
  ClassBinder<Square>(env, "HollinMain.Shapes.Square")
      .Base<Shape>()
      .Constructor([](double side) { return std::make_shared<Square>(side); })
      .Method("Side", &Square::Side)
      .Method("Self", &Square::Self)
      .Method("Ref", &Square::Ref)
      .Property("side", &Square::Side);
  // The __eq entry is needed because two equal points are separate userdata, which Lua would
  // otherwise compare by identity.
  ClassBinder<Point>(env, "Demo.Point")
      .Constructor([](int x, int y) { return Point{x, y}; })
      .Field("x", &Point::x)
      .Field("y", &Point::y)
      .Meta("__eq", [](const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; })
      .Meta("__tostring", [](const Point& p) { return "(" + Engine::Format::Int(p.x) + ", " + Engine::Format::Int(p.y) + ")"; });
}

}  // namespace Demo

namespace {

class ClassBinderTest : public ArboTest::TestEngine {
 protected:
  void SetUp() override {
    TestEngine::SetUp();
    Demo::Utils::level = 1;
    Demo::Utils::channel = "default";
    Demo::Utils::OnBannerShow.Clear();
    Demo::Bind(*mEnv);
  }
  // Gives the first result and drops the others; a chunk that returns nothing reads as nil.
  Engine::Lua::LuaValue Run(const std::string& text) {
    auto r = mEnv->DoString(text);
    return r.empty() ? Engine::Lua::LuaValue() : r[0];
  }
  // The Lua error message of text.
  std::string ErrorOf(const std::string& text) {
    // EXPECT and not ASSERT, as a fatal assertion cannot be used in a function that returns a
    // value. If the text succeeds, the test is marked failed and goes on.
    auto r = mEnv->TryDoString(text, "test");
    EXPECT_FALSE(r.ok) << text;
    return r.message;
  }
  // Made with the fixture, before SetUp binds into it, and held by pointer for the whole test.
  std::unique_ptr<LuaEnv> mEnv = std::make_unique<LuaEnv>();
};

TEST_F(ClassBinderTest, StaticFunctionsFieldsAndPropertiesUnderTheirFullName) {
  EXPECT_EQ(Run("return CS.QVUtils.Add(2, 3)").AsInt(), 5);
  EXPECT_EQ(Run("return CS.QVUtils.Add(2, 3, 4)").AsInt(), 9);
  EXPECT_EQ(Run("return CS.QVUtils.Join({'a', 'b', 'c'}, '-')").AsString(), "a-b-c");
  EXPECT_EQ(Run("return CS.QVUtils.Greet()").AsString(), "hi nobody");
  EXPECT_EQ(Run("return CS.QVUtils.Greet('ann')").AsString(), "hi ann");
  EXPECT_DOUBLE_EQ(Run("return CS.QVUtils.Half(3)").AsNumber(), 1.5);
  // A bool parameter follows Lua's truth rule, so nil arrives as false and Not gives true.
  EXPECT_TRUE(Run("return CS.QVUtils.Not(nil)").AsBool());
  EXPECT_EQ(Run("return CS.QVUtils.MaxLevel").AsInt(), 99);

  EXPECT_EQ(Run("return CS.QVUtils.level").AsInt(), 1);
  // StaticField is given the variable's address, so the assignment lands in the C++ static itself.
  Run("CS.QVUtils.level = 7");
  EXPECT_EQ(Demo::Utils::level, 7);
  // Changed from C++ after the binding: the property calls its getter on each read and so shows
  // the new value.
  Demo::Utils::channel = "huawei";
  EXPECT_EQ(Run("return CS.QVUtils.channel").AsString(), "huawei");
  // Writing to a name that cannot be written is an error, while reading an unknown name just gives
  // nil.
  EXPECT_NE(ErrorOf("CS.QVUtils.version = '2'").find("no writable static member 'version'"), std::string::npos);
  EXPECT_TRUE(Run("return CS.QVUtils.NoSuchThing").IsNil());
  // Namespaces are plain tables on the way.
  EXPECT_EQ(Run("return type(CS.HollinMain.Shapes)").AsString(), "table");
}

TEST_F(ClassBinderTest, InstancesMethodsPropertiesAndInheritance) {
  // The global sq is used to the end of this test, and later checks rely on what earlier ones left
  // in it.
  Run("sq = CS.HollinMain.Shapes.Square(3)");
  EXPECT_DOUBLE_EQ(Run("return sq:Area()").AsNumber(), 9);  // virtual, declared on the base
  EXPECT_DOUBLE_EQ(Run("return sq:Side()").AsNumber(), 3);
  EXPECT_DOUBLE_EQ(Run("return sq.side").AsNumber(), 3);
  EXPECT_EQ(Run("return sq.name").AsString(), "square");
  Run("sq.name = 'box'");
  EXPECT_EQ(Run("return sq.name").AsString(), "box");
  // The lambda adds an exclamation mark, so crate! shows that it ran and not the plain setter.
  // Both Describe checks below build on this name.
  Run("sq:Rename('crate')");
  EXPECT_EQ(Run("return sq.name").AsString(), "crate!");
  EXPECT_EQ(Run("return sq.sides").AsInt(), 4);
  Run("sq.sides = 5");
  EXPECT_EQ(Run("return sq.sides").AsInt(), 5);
  EXPECT_EQ(Run("return sq:Describe()").AsString(), "crate!");
  EXPECT_EQ(Run("return sq:Describe(2)").AsString(), "crate!/2");
  // The enum is held in C++ as State but reaches the script as the plain integer 6, and such an
  // integer is accepted on the way in.
  EXPECT_EQ(Run("sq.state = CS.HollinMain.Shapes.Shape.emState.Completed return sq.state").AsInt(), 6);
  EXPECT_TRUE(Run("return sq.unknownMember").IsNil());
  // The two messages tell a member that exists without a setter from one that does not exist.
  EXPECT_NE(ErrorOf("sq.side = 4").find("'HollinMain.Shapes.Square.side' is read-only"), std::string::npos);
  EXPECT_NE(ErrorOf("sq.color = 4").find("has no writable member 'color'"), std::string::npos);
  // No __tostring is bound for this class, so the text is its exported name.
  EXPECT_EQ(Run("return tostring(sq)").AsString(), "HollinMain.Shapes.Square");
  // Returned through a base-class pointer or a reference, it is still the same userdata.
  EXPECT_TRUE(Run("return rawequal(sq:Self(), sq) and rawequal(sq:Ref(), sq)").AsBool());
  EXPECT_DOUBLE_EQ(Run("return sq:Self():Side()").AsNumber(), 3);
}

TEST_F(ClassBinderTest, OneUserdataPerObject) {
  // A local object handed over by pointer: C++ keeps ownership, and the object must outlive its
  // use by the scripts.
  Demo::Square square(2);
  mEnv->SetGlobal("a", &square);
  mEnv->SetGlobal("b", static_cast<Demo::Shape*>(&square));
  EXPECT_TRUE(Run("return rawequal(a, b)").AsBool());
  // The userdata refers to the object and holds no copy, so the write shows in C++.
  Run("a.sides = 9");
  EXPECT_EQ(square.sides, 9);
  // Pushed through the base class first, the object still shows its derived members once known.
  Demo::Square other(5);
  mEnv->SetGlobal("base", static_cast<Demo::Shape*>(&other));
  EXPECT_TRUE(Run("return base.side").IsNil());
  // The second push finds the userdata made for the base pointer and raises its class to Square,
  // so side becomes readable through the old global as well.
  mEnv->SetGlobal("derived", &other);
  EXPECT_TRUE(Run("return rawequal(base, derived)").AsBool());
  EXPECT_DOUBLE_EQ(Run("return base.side").AsNumber(), 5);
  // Values are copies: one userdata each.
  EXPECT_FALSE(Run("return rawequal(CS.QVUtils.Origin(), CS.QVUtils.Origin())").AsBool());
  // These are two userdata, so the equality comes from __eq comparing 3 with 3 and 4 with 4.
  EXPECT_TRUE(Run("return CS.QVUtils.Origin() == CS.Demo.Point(3, 4)").AsBool());
  EXPECT_EQ(Run("return tostring(CS.Demo.Point(1, 2))").AsString(), "(1, 2)");
  // Origin gives (3, 4); with x set to 10 the copy is passed back and sums to 10 + 4 = 14.
  EXPECT_EQ(Run("local p = CS.QVUtils.Origin() p.x = 10 return CS.QVUtils.SumPoint(p)").AsInt(), 14);
  // Shared objects made for Lua stay alive while Lua holds them.
  Run("kept = CS.QVUtils.Square(4)");
  // The factory's own shared_ptr is gone by now. If the userdata held no share, the call to Area
  // below would touch a freed object.
  mEnv->FullGc();
  EXPECT_DOUBLE_EQ(Run("return kept:Area()").AsNumber(), 16);
}

TEST_F(ClassBinderTest, StaticEventAddsAndRemovesTheSameFunction) {
  Run("got = {}\n"
      "function onShow(code, text) got[#got + 1] = text .. code end\n"
      "CS.QVUtils.OnBannerShow('+', onShow)");
  Demo::Utils::OnBannerShow.Invoke(1, "shown");
  EXPECT_EQ(Run("return got[1]").AsString(), "shown1");
  Run("CS.QVUtils.OnBannerShow('+', onShow)");  // added twice: called twice
  // One entry came from the first call, and two registrations now add two more, which makes three.
  Demo::Utils::OnBannerShow.Invoke(2, "again");
  EXPECT_EQ(Run("return #got").AsInt(), 3);
  // Takes out one of the two registrations, so the next Invoke adds a single entry: 3 + 1 = 4.
  Run("CS.QVUtils.OnBannerShow('-', onShow)");
  Demo::Utils::OnBannerShow.Invoke(3, "once");
  EXPECT_EQ(Run("return #got").AsInt(), 4);
  Run("CS.QVUtils.OnBannerShow('-', onShow)\nCS.QVUtils.OnBannerShow('-', onShow)");  // removing more is harmless
  // A function expression makes a new function value, different from onShow, so there is nothing
  // to remove and no error either.
  Run("CS.QVUtils.OnBannerShow('-', function() end)");
  EXPECT_FALSE(Demo::Utils::OnBannerShow.HasHandlers());
  EXPECT_NE(ErrorOf("CS.QVUtils.OnBannerShow('add', onShow)").find("'+' or '-' expected"), std::string::npos);
  EXPECT_NE(ErrorOf("CS.QVUtils.OnBannerShow('+', 5)").find("bad argument #2 to 'QVUtils.OnBannerShow' (function expected, got number)"),
            std::string::npos);

  // Handlers an environment added go away with it.
  Run("CS.QVUtils.OnBannerShow('+', onShow)");
  EXPECT_TRUE(Demo::Utils::OnBannerShow.HasHandlers());
  // The event is static and outlives the environment, so a handler left in it would call into a
  // closed one.
  mEnv->Close();
  EXPECT_FALSE(Demo::Utils::OnBannerShow.HasHandlers());
}

TEST_F(ClassBinderTest, InstanceEventKeepsItsBookAcrossCollections) {
  // C++ owns the shape, so dropping the Lua global and collecting its userdata does not end the
  // object.
  auto shape = std::make_unique<Demo::Shape>("s");
  mEnv->SetGlobal("s", shape.get());
  Run("count = 0\nfunction bump() count = count + 1 end\ns:onChanged('+', bump)\ns = nil");
  mEnv->FullGc();  // the userdata is gone; a new one comes for the same object
  shape->onChanged.Invoke();
  EXPECT_EQ(Run("return count").AsInt(), 1);
  // This userdata is new, yet removal must find the function added through the collected one. The
  // record of added handlers therefore has to follow the object and not its userdata.
  mEnv->SetGlobal("s", shape.get());
  Run("s:onChanged('-', bump)");
  shape->onChanged.Invoke();
  // Still 1, as the second Invoke reached no handler.
  EXPECT_EQ(Run("return count").AsInt(), 1);
  EXPECT_FALSE(shape->onChanged.HasHandlers());
}

TEST_F(ClassBinderTest, CallbacksFromLuaAndAfterClose) {
  EXPECT_EQ(Run("return CS.QVUtils.Apply(function(v) return v * 3 end, 5)").AsInt(), 15);
  EXPECT_EQ(Run("return CS.QVUtils.Apply(nil, 5)").AsInt(), -1);
  // An error inside the callback goes through the C++ frame back to Lua.
  std::string message = ErrorOf("CS.QVUtils.Apply(function(v) error('inner ' .. v) end, 5)");
  EXPECT_NE(message.find("inner 5"), std::string::npos) << message;
  // pcall gives false and then the message; select(2, ...) picks the message. The error passed
  // through the C++ call and was still caught inside the script.
  EXPECT_NE(Run("return select(2, pcall(CS.QVUtils.Apply, function() error('x') end, 1))").AsString().find("x"),
            std::string::npos);

  // Nothing in Lua refers to this function after the chunk ends; the C++ callback has to keep it
  // from being collected.
  Run("CS.QVUtils.Later(function(s) last = s end)");
  Demo::Utils::stored("called");
  EXPECT_EQ(Run("return last").AsString(), "called");
  mEnv->Close();
  Demo::Utils::stored("ignored");  // no crash: a warning instead
  EXPECT_TRUE(LogContains("Lua function called after its environment was closed"));
  // Utils::stored is static, so a callback left here would carry the closed environment into later
  // tests.
  Demo::Utils::stored = nullptr;
}

TEST_F(ClassBinderTest, ExceptionsAndBadArgumentsBecomeLuaErrors) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Messages name the class that declares a member, so Area called on a Square is reported under
  // Shape. In Join the number 2 passes as a string and the table after it is refused as element 3.
  // 2^40 is 1099511627776, too large for a 32-bit int. sq.Area() with a dot passes no object,
  // which the message explains.
  const Case cases[] = {
      {"CS.QVUtils.Fail('disk full')", "test:1: QVUtils.Fail: disk full"},
      {"CS.QVUtils.Add('a', 1)", "bad argument #1 to 'QVUtils.Add' (number expected, got string)"},
      {"CS.QVUtils.Add(1, {})", "bad argument #2 to 'QVUtils.Add' (number expected, got table)"},
      {"CS.QVUtils.Add(1)", "no overload of 'QVUtils.Add' takes 1 arguments"},
      {"CS.QVUtils.Join({'a', 2, {}}, '-')", "bad argument #1 to 'QVUtils.Join' (element 3: string expected, got table)"},
      {"CS.QVUtils.Join('a', '-')", "bad argument #1 to 'QVUtils.Join' (table expected, got string)"},
      {"CS.QVUtils.level = 'high'", "bad value for 'QVUtils.level' (number expected, got string)"},
      {"CS.QVUtils.level = 2^40", "bad value for 'QVUtils.level' (number out of range)"},
      {"CS.QVUtils.SumPoint(CS.QVUtils.Square(1))", "bad argument #1 to 'QVUtils.SumPoint' (Demo.Point expected, got HollinMain.Shapes.Square)"},
      {"local sq = CS.HollinMain.Shapes.Square(2) sq.Area()", "bad self for 'HollinMain.Shapes.Shape.Area' (HollinMain.Shapes.Shape expected, got no value; call it as obj:Area(...))"},
      {"CS.HollinMain.Shapes.Square(2):Rename({})", "bad argument #1 to 'HollinMain.Shapes.Shape.Rename' (string expected, got table)"},
      {"CS.HollinMain.Shapes.Square(2):Describe(1, 2, 3)", "no overload of 'HollinMain.Shapes.Shape.Describe' takes 3 arguments"},
      {"CS.HollinMain.Shapes.Square(2).sides = 'many'", "bad value for 'HollinMain.Shapes.Shape.sides' (number expected, got string)"},
      {"CS.HollinMain.Shapes.Square('big')", "bad argument #1 to 'HollinMain.Shapes.Square.new' (number expected, got string)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The leading @ marks the chunk name as a file name, so Lua puts test:1: before its messages.
    auto r = mEnv->TryDoString(c.text, "@test");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
    // rfind with position 0 looks at the very start of the message and nowhere else.
    EXPECT_EQ(r.message.rfind("test:1:", 0), 0u) << r.message;  // the script's position comes first
  }
  // Lua code can catch them like any error.
  EXPECT_FALSE(Run("return pcall(CS.QVUtils.Fail, 'x')").AsBool());
  EXPECT_EQ(Run("return CS.QVUtils.Add(2.9, 1)").AsInt(), 3);  // truncated like a cast
  // Failed calls must leave the Lua stack as they found it; values left behind would pile up in a
  // long-lived environment.
  EXPECT_EQ(lua_gettop(mEnv->State()), 0);
}

TEST_F(ClassBinderTest, ArgumentConversions) {
  // The same name as in Bind, so these functions join the members Point already has. The unary
  // plus turns a lambda without captures into a plain function pointer.
  ClassBinder<Demo::Point>(*mEnv, "Demo.Point")
      .Function("Byte", +[](uint8_t v) { return v; })
      .Function("Long", +[](int64_t v) { return v; })
      .Function("Double", +[](double v) { return v; })
      .Function("Text", +[](const char* v) { return std::string(v); })
      .Function("Names", +[](const std::map<std::string, int>& m) { return m.at("a") + m.at("b"); })
      .Function("Maybe", +[](std::optional<int> v) { return v ? *v : -1; })
      .Function("Pair", +[](int v) { return std::make_tuple(v, Engine::Format::Int(v), v > 0); })
      .Function("Enum", +[](Demo::State s) { return s == Demo::State::Completed; })
      .Function("Value", +[](Engine::Lua::LuaValue v) { return std::string(v.TypeName()); })
      .Function("Table", +[](LuaTable t) { return t ? t.Get<int>("n") : -1; })
      .Function("Shape", +[](Demo::Shape* s) { return s ? s->GetName() : std::string("none"); });
  struct Case {
    const char* expr;
    const char* expect;  // tostring of the result, or the start of the error message
  };
  // Integers outside the parameter's range are refused, not wrapped: uint8_t takes 255 but neither
  // 256 nor -1. A float with a whole value such as 2^53 passes as int64_t. A number converts to
  // text, but the string '7' does not convert to a number. A tuple becomes several results:
  // Pair(5) returns three, and select(2, ...) starts at the second, the text 5.
  const Case cases[] = {
      {"P.Byte(255)", "255"},
      {"P.Byte(256)", "bad argument #1 to 'Demo.Point.Byte' (number out of range)"},
      {"P.Byte(-1)", "bad argument #1 to 'Demo.Point.Byte' (number out of range)"},
      {"P.Long(2^53)", "9007199254740992"},
      {"P.Long(1e300)", "bad argument #1 to 'Demo.Point.Long' (number out of range)"},
      {"P.Long('7')", "bad argument #1 to 'Demo.Point.Long' (number expected, got string)"},
      {"P.Double(3)", "3.0"},
      {"P.Text(12)", "12"},
      {"P.Text(nil)", "bad argument #1 to 'Demo.Point.Text' (string expected, got nil)"},
      {"P.Names({a = 1, b = 2})", "3"},
      {"P.Names({a = 'x', b = 2})", "bad argument #1 to 'Demo.Point.Names' (field 'a': number expected, got string)"},
      {"P.Names({1, 2})", "bad argument #1 to 'Demo.Point.Names' (table with string keys expected)"},
      {"P.Maybe()", "-1"},
      {"P.Maybe(nil)", "-1"},
      {"P.Maybe(4)", "4"},
      {"select('#', P.Pair(5))", "3"},
      {"select(2, P.Pair(5))", "5"},
      {"P.Enum(6)", "true"},
      {"P.Value({})", "table"},
      {"P.Value()", "nil"},
      {"P.Table({n = 8})", "8"},
      {"P.Table(nil)", "-1"},
      {"P.Table(1)", "bad argument #1 to 'Demo.Point.Table' (table expected, got number)"},
      {"P.Shape(CS.HollinMain.Shapes.Square(1))", "square"},
      {"P.Shape(nil)", "none"},
      {"P.Shape(CS.Demo.Point(1, 1))", "bad argument #1 to 'Demo.Point.Shape' (HollinMain.Shapes.Shape expected, got Demo.Point)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    // The leading = makes Lua use conv as the chunk name just as it stands. P is a local, so it is
    // declared again in each chunk.
    auto r = mEnv->TryDoString(std::string("local P = CS.Demo.Point return tostring(") + c.expr + ")", "=conv");
    std::string got = r.ok ? r.values[0].AsString() : r.message;
    EXPECT_NE(got.find(c.expect), std::string::npos) << got;
  }
}

TEST_F(ClassBinderTest, CoroutinesCallIntoCppAndBack) {
  auto r = mEnv->DoString(
      "local co = coroutine.create(function(a)\n"
      "  local r = CS.QVUtils.Apply(function(v) return v + 1 end, a)\n"
      "  CS.QVUtils.Later(function(s) fromCpp = s end)\n"
      "  local b = coroutine.yield(r)\n"
      "  return CS.QVUtils.Add(b, 1)\n"
      "end)\n"
      "local _, first = coroutine.resume(co, 1)\n"
      "suspended = co\n"
      "return first");
  // Apply ran the callback on 1, and the coroutine yielded the result, 2. The global suspended
  // keeps it for the resume below.
  EXPECT_EQ(r[0].AsInt(), 2);
  Demo::Utils::stored("while suspended");  // a callback made inside the coroutine, called from C++
  EXPECT_EQ(Run("return fromCpp").AsString(), "while suspended");
  // yield returns the 10 passed to resume, and Add makes it 11.
  EXPECT_EQ(Run("local _, v = coroutine.resume(suspended, 10) return v").AsInt(), 11);
  // A yield inside a callback cannot cross the C++ call (callbacks run on the
  // main thread): a clean Lua error in the coroutine.
  auto yielded = mEnv->DoString(
      "local co = coroutine.create(function() CS.QVUtils.Apply(function(v) coroutine.yield(v) end, 1) end)\n"
      "return coroutine.resume(co)");
  // resume reports the failure as false and a message, so the error stays within the coroutine.
  EXPECT_FALSE(yielded[0].AsBool());
  EXPECT_NE(yielded[1].AsString().find("attempt to yield"), std::string::npos) << yielded[1].AsString();
  Demo::Utils::stored = nullptr;
}

// Each level calls f again through Apply and so nests another C++ call, without an end. Lua's own
// limit has to stop this before the native stack runs out.
TEST_F(ClassBinderTest, RecursionThroughCppEndsInALuaError) {
  auto r = mEnv->TryDoString("local function f(n) return CS.QVUtils.Apply(f, n + 1) end\nreturn f(0)");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.message.find("stack overflow"), std::string::npos) << r.message;
  EXPECT_EQ(Run("return CS.QVUtils.Add(1, 2)").AsInt(), 3);  // still usable
}

TEST_F(ClassBinderTest, ExportingTwiceUnderAnotherNameIsRefused) {
  // Binding a type again under its own name extends it: Extra gives 1 and Add(1, 1), still there,
  // gives 2.
  ClassBinder<Demo::Utils>(*mEnv, "QVUtils").Function("Extra", [] { return 1; });  // the same name adds members
  EXPECT_EQ(Run("return CS.QVUtils.Extra() + CS.QVUtils.Add(1, 1)").AsInt(), 3);
  // A C++ class has one Lua name per environment, so a second one throws on the C++ side instead
  // of becoming a Lua error.
  EXPECT_THROW(ClassBinder<Demo::Utils>(*mEnv, "Other.Utils"), std::logic_error);
  // An enum may stand under several names: State is already bound as emState of Shape.
  Engine::Lua::BindEnum<Demo::State>(*mEnv, "GameDownloader.emState");
  EXPECT_EQ(Run("return CS.GameDownloader.emState.Completed").AsInt(), 6);
}

}  // namespace
