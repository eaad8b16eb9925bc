// The physics and curve exports as scripts use them.
#include <gtest/gtest.h>

#include <string>

#include "engine/types/EngineTypes.h"
#include "tests/support/LuaScratch.h"
#include "tests/support/TestEngine.h"

namespace {

// Runs scripts against the registered engine types. Values that one Run call stores in Lua globals
// are there for the next, which lets a test build a scene once and question it step by step.
class PhysicsLuaTest : public ArboTest::TestEngine {
 protected:
  void SetUp() override {
    TestEngine::SetUp();
    Engine::RegisterEngineTypes();
    mLua.Open("test");
  }
  void TearDown() override {
    // Scripts hold engine objects, so their environment is closed before the engine itself is torn
    // down.
    mLua.Close();
    TestEngine::TearDown();
  }
  Engine::Lua::LuaValue Run(const std::string& text) { return mLua.Run(text); }
  ArboTest::LuaScratch mLua;
};

TEST_F(PhysicsLuaTest, ScriptsCastRaysAgainstTheirColliders) {
  // front, back and ray are left global for the later Run calls. The boxes are 2 deep, so Front
  // fills z from -1 to 1 and Back from 4 to 6, and the ray starts at z = -10 looking along +z.
  Run(R"(
    local E = CS.Engine
    local function box(name, z, layer)
      local go = E.GameObject.Create(name)
      go.transform.localPosition = E.Vector3(0, 0, z)
      go.layer = layer
      local c = go:AddComponent(typeof(E.BoxCollider))
      c.size = E.Vector3(2, 2, 2)
      return go
    end
    front = box('Front', 0, 0)
    back = box('Back', 5, 8)
    ray = E.Ray(E.Vector3(0, 0, -10), E.Vector3(0, 0, 1))
  )");
  EXPECT_EQ(Run("local ok, hit = CS.Engine.Physics.Raycast(ray) return tostring(ok) .. ' ' .. hit.collider.gameObject.name")
                .AsString(),
            "true Front");
  // From z = -10 to Front's near face at z = -1.
  EXPECT_NEAR(Run("local ok, hit = CS.Engine.Physics.Raycast(ray) return hit.distance").AsNumber(), 9.0, 0.05);
  // 256 is 1 << 8, the mask of Back's layer alone, so Front in layer 0 is passed over although it
  // is nearer.
  EXPECT_EQ(Run("local ok, hit = CS.Engine.Physics.Raycast(ray, 100, 256) return hit.transform.gameObject.name")
                .AsString(),
            "Back");
  // A ray of length 5 ends at z = -5, short of Front. A miss gives false and a nil hit.
  EXPECT_TRUE(Run("local ok, hit = CS.Engine.Physics.Raycast(ray, 5) return ok == false and hit == nil").AsBool());
  EXPECT_EQ(Run("local all = CS.Engine.Physics.RaycastAll(ray) return #all .. all[1].collider.gameObject.name .. "
                "all[2].collider.gameObject.name")
                .AsString(),
            "2FrontBack");
  EXPECT_EQ(Run("return CS.Engine.LayerMask.NameToLayer('Ignore Raycast')").AsInt(), 2);
  // -5 has every bit set but bit 2 (~4), so the default leaves out just the 'Ignore Raycast'
  // layer, number 2.
  EXPECT_EQ(Run("return CS.Engine.Physics.DefaultRaycastLayers").AsInt(), -5);
  EXPECT_TRUE(Run("return front:GetComponent(typeof(CS.Engine.BoxCollider)).attachedRigidbody == nil").AsBool());
}

TEST_F(PhysicsLuaTest, ScriptsEvaluateAndEditCurves) {
  // The line rises from 0 to 4 over 2 seconds, so time 1 gives 2. With Loop, time 3 wraps to 3 - 2
  // = 1 and gives 2 again.
  Run(R"(
    c = CS.Engine.AnimationCurve.Linear(0, 0, 2, 4)
    c.postWrapMode = CS.Engine.WrapMode.Loop
  )");
  EXPECT_NEAR(Run("return c:Evaluate(1)").AsNumber(), 2.0, 1e-5);
  EXPECT_NEAR(Run("return c:Evaluate(3)").AsNumber(), 2.0, 1e-5);
  // AddKey answers the index of the new key: time 1 falls between the keys at 0 and 2.
  EXPECT_EQ(Run("return c:AddKey(1, 9)").AsInt(), 1);
  EXPECT_EQ(Run("return c.length").AsInt(), 3);
  // A key already sits at time 1, so nothing is added and the answer is -1.
  EXPECT_EQ(Run("return c:AddKey(CS.Engine.Keyframe(1, 3))").AsInt(), -1);
  // Lua counts from 1, so keys[2] is the key with index 1. It still holds 9, not the refused 3.
  EXPECT_NEAR(Run("return c.keys[2].value").AsNumber(), 9.0, 1e-5);
}

}  // namespace
