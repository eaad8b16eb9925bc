// An injection's curve: read from a template, its own after a clone, and seen from Lua.
#include <memory>
#include <string>

#include "engine/assets/GameObjectTemplate.h"
#include "engine/assets/Instantiate.h"
#include "engine/core/GameObject.h"
#include "luahost/SceneInjections.h"
#include "tests/luahost/HostFixture.h"

namespace LuaHostTest {
namespace {

class InjectionCurveTest : public HostFixture {};

TEST_F(InjectionCurveTest, ATemplatesCurveReachesScriptsAndClonesGetTheirOwn) {
  // Each key reads as time, value and two tangents. The line from (0, 0) to (1, 2) with every
  // tangent at 2 is straight, so the value is twice the time, which makes the expected numbers
  // below easy to check by hand.
  WriteAppFile("Resources/Prefabs/curved.prefab", R"({
    "name": "Curved", "components": [{"type": "SceneInjections", "fields": {"variables": [
      {"name": "ease", "valueType": 6, "aniCurve": {"keys": [[0, 0, 2, 2], [1, 2, 2, 2]], "postWrapMode": 4}},
      {"name": "plain", "valueType": 0, "floatValue": 1}    ]}}]})");
  WriteAppFile("Resources/Prefabs/broken.prefab", R"({
    "name": "Broken", "components": [{"type": "SceneInjections", "fields": {"variables": [
      {"name": "broken", "valueType": 6, "aniCurve": {"keys": 3}}]}}]})");
  auto prefab = Engine::Resources::Load<Engine::GameObjectTemplate>("Prefabs/curved");
  ASSERT_NE(prefab, nullptr);
  Engine::GameObject* go = Engine::Instantiate(prefab);
  auto* injections = go->GetComponent<SceneInjections>();
  ASSERT_NE(injections, nullptr);
  ASSERT_EQ(injections->variables.size(), 2u);
  const auto& curve = injections->variables[0].aniCurve;
  ASSERT_TRUE(curve);
  // Time 0.5 gives 2 * 0.5 = 1. Time 1.5 lies past the last key and folds back to 2 - 1.5 = 0.5,
  // so it gives 1 again; without the wrap mode it would not.
  EXPECT_FLOAT_EQ(curve->Evaluate(0.5f), 1.0f);
  EXPECT_FLOAT_EQ(curve->Evaluate(1.5f), 1.0f);  // ping-pong back
  EXPECT_FALSE(injections->variables[1].aniCurve);
  Engine::Instantiate(Engine::Resources::Load<Engine::GameObjectTemplate>("Prefabs/broken"));
  EXPECT_TRUE(LogContains("\"keys\" must be an array"));

  Engine::GameObject* clone = Engine::Instantiate(go);
  const auto& cloned = clone->GetComponent<SceneInjections>()->variables[0].aniCurve;
  ASSERT_TRUE(cloned);
  // The first check compares the holders and the second the curves they hold: a clone that shared
  // its source's curve would pass the second and fail the first.
  EXPECT_NE(cloned, curve);
  EXPECT_EQ(*cloned, *curve);

  Run<XLuaManager>("V = CS.Engine.GameObject.Find('Curved(Clone)'):GetComponent('SceneInjections').variables");
  // V is a Lua global, so it outlives the Run that set it. Lua counts from 1, so V[1] is
  // variables[0], and 0.25 gives 2 * 0.25 = 0.5.
  EXPECT_NEAR(Get<XLuaManager>("V[1].aniCurve:Evaluate(0.25)").AsNumber(), 0.5, 1e-5);
  EXPECT_TRUE(Get<XLuaManager>("V[2].aniCurve == nil").AsBool());
  Run<XLuaManager>("local i = CS.Injection() i.aniCurve = CS.Engine.AnimationCurve.Constant(0, 1, 7) Made = i");
  EXPECT_NEAR(Get<XLuaManager>("Made.aniCurve:Evaluate(0.5)").AsNumber(), 7.0, 1e-6);
}

}  // namespace
}  // namespace LuaHostTest
