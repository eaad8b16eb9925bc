/*
 * Calls C++ lambdas from Lua snippets to check how Rect, Color and JSON values cross the language
 * boundary in both directions. The fixture binds the lambdas as functions of one Lua table before
 * each test. A helper then runs a snippet and answers either its result or its error message as
 * text, so conversions and refusals are compared the same way.
 */
#include "engine/lua/LuaEngineTypes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/lua/ClassBinder.h"
#include "engine/lua/LuaEnv.h"
#include "tests/support/TestEngine.h"

using Engine::Color;
using Engine::Rect;
using Json = nlohmann::json;

namespace {

struct Shapes {};

class LuaEngineTypesTest : public ArboTest::TestEngine {
 protected:
  void SetUp() override {
    TestEngine::SetUp();
    Engine::Lua::ClassBinder<Shapes>(*mEnv, "Types.Shapes")
        .Function("Grow", [](const Rect& r) { return Rect{r.x - 1, r.y - 1, r.width + 2, r.height + 2}; })
        .Function("Dim", [](Color c) {
          c.a /= 2;
          return c;
        })
        .Function("Echo", [](const Json& j) { return j; })
        .Function("Dump", [](const Json& j) { return j.dump(); })
        .Function("Parse", [](const std::string& text) { return Json::parse(text); });
  }
  std::string Eval(const std::string& text) {
    auto r = mEnv->TryDoString("local S = CS.Types.Shapes " + text, "=types");
    return r.ok ? r.values[0].AsString() : r.message;
  }
  std::unique_ptr<Engine::Lua::LuaEnv> mEnv = std::make_unique<Engine::Lua::LuaEnv>();
};

TEST_F(LuaEngineTypesTest, RectsAndColoursAreTablesOfTheirParts) {
  EXPECT_EQ(Eval("local r = S.Grow({x = 1, y = 2, width = 3, height = 4}) "
                 "return table.concat({r.x, r.y, r.width, r.height}, ',')"),
            "0.0,1.0,5.0,6.0");
  // Missing rect parts count as 0: x is 0 - 1 = -1 and width is 0 + 2 = 2.
  EXPECT_EQ(Eval("local r = S.Grow({}) return table.concat({r.x, r.y, r.width, r.height}, ',')"), "-1.0,-1.0,2.0,2.0");
  // Missing colour parts count as 1, so alpha comes back as 1 / 2 = 0.5.
  EXPECT_EQ(Eval("local c = S.Dim({r = 0.5}) return table.concat({c.r, c.g, c.b, c.a}, ',')"), "0.5,1.0,1.0,0.5");
  EXPECT_EQ(Eval("return S.Grow({x = 1, w = 2})"), "types:1: Types.Shapes.Grow: a rect has x, y, width and height; got 'w'");
  EXPECT_EQ(Eval("return S.Dim({red = 1})"), "types:1: Types.Shapes.Dim: a colour has r, g, b and a; got 'red'");
  EXPECT_EQ(Eval("return S.Grow(3)"), "types:1: bad argument #1 to 'Types.Shapes.Grow' (table expected, got number)");
}

TEST_F(LuaEngineTypesTest, JsonValuesAreLuaValues) {
  EXPECT_EQ(Eval("return S.Dump({a = {1, 2.5, 'x', true}, b = {}})"), R"({"a":[1,2.5,"x",true],"b":{}})");
  // Keys 1 and 3 leave a gap, so the table becomes an object with text keys, not an array.
  EXPECT_EQ(Eval("return S.Dump({[1] = 'a', [3] = 'c'})"), R"({"1":"a","3":"c"})");
  EXPECT_EQ(Eval("return S.Dump(nil)"), "null");
  EXPECT_EQ(Eval("local v = S.Parse('{\"list\": [10, 20], \"n\": null}') return v.list[2] .. ',' .. tostring(v.n)"),
            "20,nil");
  EXPECT_EQ(Eval("return S.Echo({k = {'v'}}).k[1]"), "v");
  EXPECT_EQ(Eval("return S.Dump({f = print})"), "types:1: Types.Shapes.Dump: a function has no JSON form");
  // The table holds itself, so only the depth limit ends the conversion.
  EXPECT_EQ(Eval("local t = {} t.t = t return S.Dump(t)"),
            "types:1: Types.Shapes.Dump: tables nested deeper than 64 (a cycle?)");
}

}  // namespace
