/*
 * Checks how a call from Lua finds its C++ function when several are bound under one name. Bind
 * registers classes whose overloads mostly return a text naming themselves, so the answer shows
 * which one ran. The fixture binds them into a fresh environment before each test, and Eval runs
 * one Lua expression and gives back either its result or the error text, so choices and failures
 * are compared alike. The tests go through the steps of the choice: the argument count, the kinds
 * of the arguments, the binding order, conversion, and the errors when none or several fit.
 */
#include "engine/lua/LuaOverloads.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Format.h"
#include "engine/lua/ClassBinder.h"
#include "engine/lua/LuaEnv.h"
#include "tests/support/TestEngine.h"

using Engine::Lua::ClassBinder;
using Engine::Lua::LuaEnv;
using Engine::Lua::LuaFunction;

namespace Picks {

// Base of the one inheritance pair here. Objects of the derived class are passed to overloads that
// take an Animal pointer.
struct Animal {
  virtual ~Animal() = default;
};
struct Dog : Animal {};
// Has no tie to Animal, so an overload for one cannot take the other, and its bound name shows up
// in the error texts.
struct Stone {};

struct Picker {};

// Records which Set overload ran. Those overloads return nothing, so the tests read the choice
// from last.
class Counter {
 public:
  std::string last;
};

// The order of the Function calls is part of what is tested. Pet and Walk hold the same two
// overloads in opposite order and are expected to answer differently, so sorting or regrouping
// these lines breaks the tests.
void Bind(LuaEnv& env) {
  ClassBinder<Animal>(env, "Picks.Animal").Constructor([] { return std::make_shared<Animal>(); });
  // The cases that hand a Dog to an Animal overload rest on this Base link.
  ClassBinder<Dog>(env, "Picks.Dog").Base<Animal>().Constructor([] { return std::make_shared<Dog>(); });
  ClassBinder<Stone>(env, "Picks.Stone").Constructor([] { return std::make_shared<Stone>(); });
  ClassBinder<Picker>(env, "Picks.Picker")
      // One argument, one overload per kind.
      .Function("Of", [](int) { return std::string("integer"); })
      .Function("Of", [](double) { return std::string("number"); })
      .Function("Of", [](const std::string&) { return std::string("string"); })
      .Function("Of", [](bool) { return std::string("boolean"); })
      .Function("Of", [](std::nullptr_t) { return std::string("nil"); })
      .Function("Of", [](const std::vector<int>&) { return std::string("table"); })
      .Function("Of", [](const LuaFunction&) { return std::string("function"); })
      .Function("Of", [](Stone*) { return std::string("Picks.Stone"); })
      .Function("Of", [](Animal*) { return std::string("Picks.Animal"); })
      // The first that takes the arguments wins, also for a derived class.
      .Function("Pet", [](Animal*) { return std::string("animal"); })
      .Function("Pet", [](Dog*) { return std::string("dog"); })
      .Function("Walk", [](Dog*) { return std::string("dog"); })
      .Function("Walk", [](Animal*) { return std::string("animal"); })
      // Counts first, then kinds.
      .Function("Mix", [](int) { return std::string("int"); })
      .Function("Mix", [](const std::string&) { return std::string("text"); })
      .Function("Mix", [](int, int) { return std::string("two"); })
      .Function("Mix", [](const std::string&, int, std::optional<int>) { return std::string("text, int, int?"); })
      .Function("Mix", [](int, const std::string&, std::optional<int>) { return std::string("int, text, int?"); })
      // The one overload of its count, told apart by count only.
      .Function("Alone", [](int v) { return v; })
      .Function("Alone", [](int a, int b) { return a + b; })
      // By conversion when nothing takes the arguments as they are.
      .Function("Convert", [](int v) { return "int " + Engine::Format::Int(v); })
      .Function("Convert", [](const std::vector<int>&) { return std::string("list"); })
      .Function("Keep", [](const std::string&, const std::vector<int>&) { return std::string("text, list"); })
      .Function("Keep", [](int v, bool) { return "int " + Engine::Format::Int(v); })
      .Function("Either", [](int) { return std::string("int"); })
      .Function("Either", [](const std::string&) { return std::string("text"); })
      .Function("Two", [](int, const std::string&) { return std::string("int, text"); })
      .Function("Two", [](const std::string&, int) { return std::string("text, int"); })
      // Lua cannot tell these two apart: the second replaces the first.
      .Function("Same", [](int) { return std::string("int"); })
      .Function("Same", [](long long) { return std::string("long"); });
  // Each Set overload leaves a different text in last: 4 gives "int 4" and 'x' gives "text x". The
  // property has a getter only, so scripts change it through Set.
  ClassBinder<Counter>(env, "Picks.Counter")
      .Constructor([] { return std::make_shared<Counter>(); })
      .Method("Set", [](Counter& c, int v) { c.last = "int " + Engine::Format::Int(v); })
      .Method("Set", [](Counter& c, const std::string& v) { c.last = "text " + v; })
      .Method("Set", [](Counter& c, Animal*) { c.last = "animal"; })
      .Property("last", [](const Counter& c) { return c.last; });
}

}  // namespace Picks

namespace {

class LuaOverloadsTest : public ArboTest::TestEngine {
 protected:
  void SetUp() override {
    TestEngine::SetUp();
    Picks::Bind(*mEnv);
  }
  // tostring of the first result, or the error message.
  std::string Eval(const std::string& expr) {
    // Lua takes a chunk name that starts with @ as a file name and drops the @, so errors begin
    // with "test:1:". The whole chunk has to stay on one line for that 1 to hold. tostring makes
    // one string of any result, numbers and booleans included.
    auto r = mEnv->TryDoString("local P = CS.Picks.Picker return tostring(" + expr + ")", "@test");
    return r.ok ? r.values[0].AsString() : r.message;
  }
  // Built together with the fixture object, so it already exists when SetUp binds into it, and no
  // binding is carried from one test to the next.
  std::unique_ptr<LuaEnv> mEnv = std::make_unique<LuaEnv>();
};

// Nine one-argument overloads compete, so only the kind can decide. 3.0 has an exact integer value
// and goes to the int overload, which is bound before the double one; 2.5 has none and falls
// through to double.
TEST_F(LuaOverloadsTest, OverloadsOfOneCountAreChosenByTheKindOfTheArguments) {
  struct Case {
    const char* expr;
    const char* expect;
  };
  const Case cases[] = {
      {"P.Of(3)", "integer"},
      {"P.Of(3.0)", "integer"},  // a number with an integer value
      {"P.Of(2.5)", "number"},
      {"P.Of('3')", "string"},
      {"P.Of(false)", "boolean"},
      {"P.Of(nil)", "nil"},
      {"P.Of({1, 2})", "table"},
      {"P.Of(print)", "function"},
      {"P.Of(CS.Picks.Stone())", "Picks.Stone"},
      {"P.Of(CS.Picks.Animal())", "Picks.Animal"},
      {"P.Of(CS.Picks.Dog())", "Picks.Animal"},  // a derived class is taken by its base's overload
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    EXPECT_EQ(Eval(c.expr), c.expect);
  }
}

// When several overloads take the arguments as they are, binding order settles it, not the closest
// class. Pet never reaches its Dog overload, because the Animal one before it accepts a Dog too.
// Walk tries Dog first, so a plain Animal is turned down there and goes on to the second.
TEST_F(LuaOverloadsTest, TheFirstBoundThatTakesTheArgumentsWins) {
  EXPECT_EQ(Eval("P.Pet(CS.Picks.Dog())"), "animal");
  EXPECT_EQ(Eval("P.Pet(CS.Picks.Animal())"), "animal");
  EXPECT_EQ(Eval("P.Walk(CS.Picks.Dog())"), "dog");
  EXPECT_EQ(Eval("P.Walk(CS.Picks.Animal())"), "animal");
  EXPECT_EQ(Eval("P.Walk(nil)"), "dog");  // both take nil
}

TEST_F(LuaOverloadsTest, TheCountChoosesBeforeTheKinds) {
  EXPECT_EQ(Eval("P.Mix(1)"), "int");
  EXPECT_EQ(Eval("P.Mix('a')"), "text");
  EXPECT_EQ(Eval("P.Mix(1, 2)"), "two");
  EXPECT_EQ(Eval("P.Mix('a', 1, 2)"), "text, int, int?");
  EXPECT_EQ(Eval("P.Mix(1, 'a', 2)"), "int, text, int?");
  // The longest Mix overload has three parameters, so four arguments already fail on the count,
  // and the message speaks of the count instead of listing kinds.
  EXPECT_NE(Eval("P.Mix(1, 2, 3, 4)").find("no overload of 'Picks.Picker.Mix' takes 4 arguments"), std::string::npos);
  // One overload of the count: called straight, its conversion names what is wrong.
  EXPECT_EQ(Eval("P.Alone(2, 3)"), "5");
  EXPECT_EQ(Eval("P.Alone({})"), "test:1: bad argument #1 to 'Picks.Picker.Alone' (number expected, got table)");
}

TEST_F(LuaOverloadsTest, AConversionDecidesWhenOnlyOneOverloadCanConvert) {
  // 2.5 is neither an integer nor a table, so no overload takes it as it is. Only int can convert
  // it, cutting it to 2, and that makes the choice clear.
  EXPECT_EQ(Eval("P.Convert(2.5)"), "int 2");
  EXPECT_EQ(Eval("P.Convert({})"), "list");
  // The text overload takes '7' as it is, so turning it into the integer 7 is not considered.
  EXPECT_EQ(Eval("P.Either('7')"), "text");
  // Trying an overload leaves the arguments as they were: the number read as
  // text by the first is still a number for the second.
  EXPECT_EQ(Eval("P.Keep(7.5, 1)"), "int 7");
  // An exact match again: 7 is an integer, so its possible reading as text does not make the call
  // ambiguous.
  EXPECT_EQ(Eval("P.Either(7)"), "int");
}

TEST_F(LuaOverloadsTest, AmbiguousAndUnmatchedCallsNameTheMemberAndTheArguments) {
  // Neither overload takes 2.5 directly, yet both could convert it, to 2 or to "2.5". Binding
  // order breaks ties between direct matches only; between conversions the call is an error.
  EXPECT_EQ(Eval("P.Either(2.5)"),
            "test:1: ambiguous call of 'Picks.Picker.Either' with (number): (integer) and (string) take it by conversion");
  // A bool and a nullptr_t parameter convert anything.
  EXPECT_EQ(Eval("P.Of(coroutine.create(print))"),
            "test:1: ambiguous call of 'Picks.Picker.Of' with (thread): (boolean) and (nil) take it by conversion");
  // A table converts to neither an integer nor a string, so both overloads drop out. The message
  // gives the kinds that were passed and then the overloads in binding order.
  EXPECT_EQ(Eval("P.Two({}, CS.Picks.Stone())"),
            "test:1: no overload of 'Picks.Picker.Two' takes (table, Picks.Stone); there are (integer, string), "
            "(string, integer)");
  // Lua code can catch them like any error.
  EXPECT_EQ(Eval("pcall(P.Either, 2.5)"), "false");
  // Failed choices must leave nothing on the Lua stack, or each caught error would make it grow.
  EXPECT_EQ(lua_gettop(mEnv->State()), 0);
}

// int and long long both arrive as a Lua integer, so the two bindings have the same parameter
// kinds. Were both kept, the first would win and the answer would be "int".
TEST_F(LuaOverloadsTest, ABindingLuaCannotTellFromAnEarlierOneReplacesIt) {
  EXPECT_EQ(Eval("P.Same(1)"), "long");
}

TEST_F(LuaOverloadsTest, MethodsAreChosenTheSameWay) {
  // Each call makes a new Counter, so last cannot hold the text of an earlier call.
  auto last = [this](const std::string& call) {
    return mEnv->DoString("local c = CS.Picks.Counter() c:Set(" + call + ") return c.last")[0].AsString();
  };
  EXPECT_EQ(last("4"), "int 4");
  EXPECT_EQ(last("'x'"), "text x");
  EXPECT_EQ(last("CS.Picks.Dog()"), "animal");
  // The list shows the arguments after the object itself, which is not counted. A pointer
  // parameter also accepts nil and is therefore shown as (Picks.Animal|nil).
  EXPECT_NE(mEnv->TryDoString("CS.Picks.Counter():Set({})").message.find(
                "no overload of 'Picks.Counter.Set' takes (table); there are (integer), (string), (Picks.Animal|nil)"),
            std::string::npos);
}

}  // namespace
