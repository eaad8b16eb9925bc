// The curve asset: conversions both ways, its asset file and its Lua surface.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/assets/Resources.h"
#include "framework/FrameworkLua.h"
#include "framework/FrameworkTypes.h"
#include "framework/helpers/AnimationCurveAsset.h"
#include "tests/support/LuaScratch.h"
#include "tests/support/TestEngine.h"

using Engine::AnimationCurve;
using TAVRO::AnimationCurveAsset;

namespace {

class AnimationCurveAssetTest : public ArboTest::TestEngine {
 protected:
  void SetUp() override {
    TestEngine::SetUp();
    // Registration follows the engine's own set-up and precedes the test bodies, which name
    // TAVRO.AnimationCurveAsset in CreateInstance, in asset files and in Lua.
    RegisterFrameworkTypes();
    RegisterFrameworkLua();
  }
};

TEST_F(AnimationCurveAssetTest, AnAbsentAssetGivesANewLineEachTime) {
  auto a = AnimationCurveAsset::ToCurve(nullptr);
  auto b = AnimationCurveAsset::ToCurve(nullptr);
  ASSERT_TRUE(a && b);
  // This compares pointers, the next line values: two equal lines in separate objects, so editing
  // one result leaves the other alone.
  EXPECT_NE(a, b);
  EXPECT_EQ(*a, AnimationCurve::Linear(0, 0, 1, 1));
  EXPECT_NEAR(a->Evaluate(0.25f), 0.25f, 1e-6f);
}

TEST_F(AnimationCurveAssetTest, AnAssetSharesItsCurveBothWays) {
  auto asset = Engine::ScriptableObject::CreateInstance<AnimationCurveAsset>();
  // Equal pointers show that converting an asset hands out the curve it holds, not a fresh one as
  // for null.
  EXPECT_EQ(AnimationCurveAsset::ToCurve(asset.get()), AnimationCurveAsset::ToCurve(asset.get()));
  auto curve = std::make_shared<AnimationCurve>(AnimationCurve::Constant(0, 1, 5));
  auto made = AnimationCurveAsset::FromCurve(curve);
  // The very object passed to FromCurve comes back, so a change made through either side is seen
  // by both.
  EXPECT_EQ(AnimationCurveAsset::ToCurve(made.get()), curve);
  made->SetName("Bounce");
  EXPECT_EQ(made->ToString(), "Bounce");
  auto byName = Engine::ScriptableObject::CreateInstance("TAVRO.AnimationCurveAsset");
  EXPECT_TRUE(std::dynamic_pointer_cast<AnimationCurveAsset>(byName));
  // An unknown type name gives null and a log entry, not an exception.
  EXPECT_EQ(Engine::ScriptableObject::CreateInstance("Nothing"), nullptr);
  EXPECT_TRUE(LogContains("ScriptableObject.CreateInstance: no data asset type \"Nothing\""));
}

TEST_F(AnimationCurveAssetTest, AnAssetFileGivesItsCurve) {
  WriteAppFile("Resources/Curves/bounce.asset",
               R"({"type": "TAVRO.AnimationCurveAsset", "fields": {"curve": {"keys": [[0, 0], [1, 2]]}}})");
  // With no "fields" the asset still has a curve, the line from (0, 0) to (1, 1).
  WriteAppFile("Resources/Curves/plain.asset", R"({"type": "TAVRO.AnimationCurveAsset"})");
  auto bounce = Engine::Resources::Load<AnimationCurveAsset>("Curves/bounce");
  ASSERT_TRUE(bounce && bounce->curve);
  EXPECT_EQ(bounce->curve->length(), 2);
  // The last key is [1, 2], so evaluating at time 1 must give exactly 2.
  EXPECT_EQ(bounce->curve->Evaluate(1), 2.0f);
  auto plain = Engine::Resources::Load<AnimationCurveAsset>("Curves/plain");
  ASSERT_TRUE(plain && plain->curve);
  EXPECT_EQ(*plain->curve, AnimationCurve::Linear(0, 0, 1, 1));
}

TEST_F(AnimationCurveAssetTest, ScriptsConvertBothWays) {
  ArboTest::LuaScratch lua;
  lua.Open("test");
  // A, c and a are globals on purpose: the later Run calls are separate chunks and could not see
  // locals.
  lua.Run(R"(
    A = CS.TAVRO.AnimationCurveAsset
    c = CS.Engine.AnimationCurve.Linear(0, 0, 1, 10)
    a = A.op_Implicit(c)
  )");
  // op_Implicit picks its direction by argument: a curve gives an asset, an asset its curve.
  // rawequal skips metamethods, so this tests for the same Lua object, not for equal curves.
  EXPECT_TRUE(lua.Run("return rawequal(A.op_Implicit(a), c)").AsBool());
  EXPECT_TRUE(lua.Run("return rawequal(a.curve, c)").AsBool());
  // Nil gives the default line, 0.5 at its middle; c, which climbs to 10, would give 5 there.
  EXPECT_NEAR(lua.Run("return A.op_Implicit(nil):Evaluate(0.5)").AsNumber(), 0.5, 1e-6);
  EXPECT_FALSE(lua.Run("return rawequal(A.ToCurve(nil), A.ToCurve(nil))").AsBool());
  lua.Close();
}

}  // namespace
