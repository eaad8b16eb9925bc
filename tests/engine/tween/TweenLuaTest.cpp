/*
 * Drives tweens from Lua scripts and checks the results from C++, both through Run, which
 * evaluates a chunk, and through the engine objects themselves. Scripts keep handles and values in
 * globals, because later chunks of the same test read them back. Between chunks Step advances the
 * frames, so callbacks written in Lua run inside the engine's step. The cases cover waiting in a
 * coroutine, ids, getters and setters, script errors, and a Lua state that closes before its tween
 * ends.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/lua/LuaEnv.h"
#include "engine/tween/Tweens.h"
#include "engine/types/EngineTypes.h"
#include "tests/support/LuaTestEngine.h"

using namespace Engine;

namespace {

class TweenLuaTest : public ArboTest::LuaTestEngine {};

// The first Tick runs at frame 0 and parks the coroutine in Wait. The move takes 0.1 s, six
// frames, so it completes at frame 6. The scale then needs three frames of delay and three of
// motion, which gives frame 12.
TEST_F(TweenLuaTest, AScriptTweensAndWaitsInACoroutine) {
  Run(R"(
    local Tweens, Ease, V3 = CS.Engine.Tweens, CS.Engine.Ease, CS.Engine.Vector3
    go = CS.Engine.GameObject.Create('Hero')
    log = {}
    local function mark(what) log[#log + 1] = what .. '@' .. CS.Engine.Time.frameCount end
    routine = coroutine.create(function()
      local t = Tweens.Move(go.transform, V3(3, 0, 0), 0.1)
        :SetEase(Ease.Linear):SetId('walk')
        :OnStart(function() mark('start') end)
        :OnComplete(function() mark('complete') end)
      Tweens.Wait(t)
      mark('walked')
      Tweens.Wait(Tweens.Scale(go.transform, 2, 0.05):SetDelay(0.05))
      mark('grown')
    end)
    function Tick() if coroutine.status(routine) ~= 'dead' then assert(coroutine.resume(routine)) end end
    Tick()
  )");
  auto* hero = GameObject::Find("Hero");
  ASSERT_NE(hero, nullptr);
  for (int i = 0; i < 20; ++i) {
    Step(1);
    // Tick resumes the coroutine after each frame whether or not the tween is done, so Wait itself
    // has to keep yielding until then. Otherwise 'walked' would be marked at frame 1.
    Run("Tick()");
  }
  EXPECT_EQ(hero->transform()->position(), Vector3(3, 0, 0));
  EXPECT_EQ(hero->transform()->localScale, Vector3(2));
  EXPECT_EQ(Run("return table.concat(log, ' ')").AsString(), "start@1 complete@6 walked@6 grown@12");
  EXPECT_EQ(Run("return coroutine.status(routine)").AsString(), "dead");
}

TEST_F(TweenLuaTest, SettingsChainAndKillById) {
  Run(R"(
    local Tweens, V3 = CS.Engine.Tweens, CS.Engine.Vector3
    a = CS.Engine.GameObject.Create('A').transform
    t = Tweens.LocalMove(a, V3(1, 0, 0), 1):SetId(5):SetLoops(-1, CS.Engine.LoopType.Yoyo):SetUnscaledTime()
    other = Tweens.Scale(a, V3(2, 2, 2), 1):SetId('grow'):SetAutoKill(false)
  )");
  EXPECT_EQ(Run("return t.id").AsNumber(), 5);
  EXPECT_EQ(Run("return other.id").AsString(), "grow");
  EXPECT_EQ(Run("return CS.Engine.Tweens.Count(5)").AsNumber(), 1);
  // Ids keep their Lua type: the number 5 and the text '5' are different ids.
  EXPECT_EQ(Run("return CS.Engine.Tweens.Count('5')").AsNumber(), 0);
  // A setter hands back a handle equal to the one it was called on, which is what makes chaining
  // work.
  EXPECT_TRUE(Run("return t:IsPlaying() and t == t:SetEase(CS.Engine.Ease.InBack)").AsBool());
  EXPECT_EQ(Run("return CS.Engine.Tweens.Pause('grow')").AsNumber(), 1);
  EXPECT_FALSE(Run("return other:IsPlaying()").AsBool());
  EXPECT_EQ(Run("return CS.Engine.Tweens.Kill(5)").AsNumber(), 1);
  EXPECT_FALSE(Run("return t:IsActive()").AsBool());
  // Here the first argument is a target, not an id. The move on it is already dead, so the count
  // is just the paused scale, which jumps to its end of 2 and goes away in spite of
  // SetAutoKill(false).
  EXPECT_EQ(Run("return CS.Engine.Tweens.Kill(a, true)").AsNumber(), 1);
  EXPECT_EQ(Run("return a.localScale.x").AsNumber(), 2);
  EXPECT_EQ(Run("return CS.Engine.Tweens.ActiveCount()").AsNumber(), 0);
  EXPECT_EQ(Run("return CS.Engine.Ease.OutBack").AsNumber(), static_cast<double>(Ease::OutBack));
  EXPECT_EQ(Run("return CS.Engine.Ease.InOutBounce").AsNumber(), static_cast<double>(Ease::InOutBounce));
}

TEST_F(TweenLuaTest, AGenericFloatWithLuaGetterAndSetter) {
  Run(R"(
    value = 10
    t = CS.Engine.Tweens.To(function() return value end, function(v) value = v end, 20, 0.1)
      :SetEase(CS.Engine.Ease.Linear)
  )");
  // Three of six frames: halfway from 10 to 20 is 15.
  Step(3);
  EXPECT_NEAR(Run("return value").AsNumber(), 15, 1e-4);
  Step(3);
  EXPECT_EQ(Run("return value").AsNumber(), 20);
}

TEST_F(TweenLuaTest, AnchoredMoveAndShakesFromLua) {
  // Comes before the script, which asks for its component by the type name 'RectTransform'.
  RegisterEngineTypes();
  Run(R"(
    local go = CS.Engine.GameObject.Create('Panel')
    rt = go:AddComponent('RectTransform')
    CS.Engine.Tweens.AnchoredMove(rt, CS.Engine.Vector2(0, 20), 0.5)
    shaken = CS.Engine.GameObject.Create('Shaken').transform
    shake = CS.Engine.Tweens.ShakeScale(shaken, 0.3, 1.1, 2, 0, true)
    CS.Engine.Tweens.ShakePosition(shaken, 0.3)
    CS.Engine.Tweens.ShakeRotation(shaken, 0.3, CS.Engine.Vector3(0, 0, 15))
  )");
  // Thirty frames are the 0.5 s of the anchored move. The shakes of 0.3 s end at frame 18, so by
  // now scale and position must be back at their start values.
  Step(30);
  EXPECT_EQ(Run("return rt.anchoredPosition.y").AsNumber(), 20);
  EXPECT_FALSE(Run("return shake:IsActive()").AsBool());
  EXPECT_EQ(Run("return shaken.localScale.x").AsNumber(), 1);
  EXPECT_EQ(Run("return shaken.localPosition.x").AsNumber(), 0);
}

TEST_F(TweenLuaTest, AScriptErrorInACallbackIsLoggedAndTheTweenGoesOn) {
  Run(R"(
    local tr = CS.Engine.GameObject.Create('B').transform
    done = false
    CS.Engine.Tweens.LocalMove(tr, CS.Engine.Vector3(1, 0, 0), 0.05)
      :OnUpdate(function() error('bad update') end)
      :OnComplete(function() done = true end)
  )");
  Step(3);
  EXPECT_TRUE(Run("return done").AsBool());
  // The tween lasts three frames and OnUpdate fails in each, hence three log entries.
  EXPECT_EQ(LogCount("Engine.Tween.OnUpdate: "), 3);
  EXPECT_TRUE(LogContains("bad update"));
}

TEST_F(TweenLuaTest, BadArgumentsAreLuaErrors) {
  // From Lua a missing target raises an error, while the C++ call logs it and returns an empty
  // handle.
  EXPECT_NE(ErrorOf("CS.Engine.Tweens.Move(nil, CS.Engine.Vector3(1, 0, 0), 1)").find("the target is nil or destroyed"),
            std::string::npos);
  Run("tr = CS.Engine.GameObject.Create('C').transform");
  EXPECT_NE(ErrorOf("CS.Engine.Tweens.Fade(tr, 0, 1)").find("Transform has no colour to tween"), std::string::npos);
  EXPECT_NE(ErrorOf("CS.Engine.Tweens.Scale(tr, 2, 1):SetEase(99)").find("an Engine.Ease expected, got 99"),
            std::string::npos);
  EXPECT_NE(ErrorOf("CS.Engine.Tweens.Wait(CS.Engine.Tweens.Scale(tr, 2, 1))").find("outside a coroutine"),
            std::string::npos);
}

TEST_F(TweenLuaTest, ATweenOutlivesItsScriptQuietly) {
  Run(R"(
    value = 0
    CS.Engine.Tweens.To(function() return value end, function(v) value = v end, 1, 0.1)
      :OnUpdate(function() end)
  )");
  // Two of six frames are done, so the tween is still running when the state holding its getter,
  // setter and callback closes.
  Step(2);
  mLua.Close();
  ClearLog();
  Step(10);
  EXPECT_EQ(Engine::Tweens::ActiveCount(), 0);
  EXPECT_TRUE(LogOf(Engine::LogLevel::Warning).empty());
  EXPECT_TRUE(LogOf(Engine::LogLevel::Error).empty());
  mLua.Open("test");  // TearDown closes it
}

}  // namespace
