/*
 * Gives Lua keyframes, animation curves and the creation of scriptable objects by type name. The
 * curve constructor and the Linear, EaseInOut and Constant factories pass their result through
 * Shared, so scripts and C++ can own one curve together. Keyframes go by value instead: a changed
 * key reaches its curve when the list is assigned to keys, which calls SetKeys.
 */
#include "engine/core/AnimationCurve.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/lua/ClassBinder.h"
#include "engine/lua/LuaEnum.h"
#include "engine/lua/exports/EngineExports.h"

namespace Engine::Lua {

namespace {

using CurvePtr = std::shared_ptr<AnimationCurve>;

CurvePtr Shared(AnimationCurve curve) { return std::make_shared<AnimationCurve>(std::move(curve)); }

}  // namespace

// Curves travel by a share, so an asset and a script hold the same curve; keys are
// copied values.
void BindAnimationCurveLua(LuaEnv& env) {
  BindEnum<WrapMode>(env, "Engine.WrapMode");

  ClassBinder<Keyframe>(env, "Engine.Keyframe")
      .Constructor([](std::optional<float> time, std::optional<float> value, std::optional<float> inTangent,
                      std::optional<float> outTangent) {
        // Missing arguments become 0, so 1 and 5 alone give time 1, value 5 and both tangents 0.
        // The braces fill by position, so the order here matters.
        return Keyframe{time.value_or(0), value.value_or(0), inTangent.value_or(0), outTangent.value_or(0)};
      })
      .Field("time", &Keyframe::time)
      .Field("value", &Keyframe::value)
      .Field("inTangent", &Keyframe::inTangent)
      .Field("outTangent", &Keyframe::outTangent);

  // No key list gives an empty curve. AddKey is bound twice, told apart by its arguments: a time
  // and a value, or a whole Keyframe.
  ClassBinder<AnimationCurve>(env, "Engine.AnimationCurve")
      .Constructor([](std::optional<std::vector<Keyframe>> keys) { return Shared(AnimationCurve(keys.value_or(std::vector<Keyframe>{}))); })
      .Function("Linear", [](float t0, float v0, float t1, float v1) { return Shared(AnimationCurve::Linear(t0, v0, t1, v1)); })
      .Function("EaseInOut",
                [](float t0, float v0, float t1, float v1) { return Shared(AnimationCurve::EaseInOut(t0, v0, t1, v1)); })
      .Function("Constant", [](float t0, float t1, float v) { return Shared(AnimationCurve::Constant(t0, t1, v)); })
      .Method("Evaluate", &AnimationCurve::Evaluate)
      .Property("keys", [](const AnimationCurve& c) { return c.keys(); },
                [](AnimationCurve& c, std::vector<Keyframe> keys) { c.SetKeys(std::move(keys)); })
      .Property("length", &AnimationCurve::length)
      .Method("AddKey", [](AnimationCurve& c, float time, float value) { return c.AddKey(time, value); })
      .Method("AddKey", [](AnimationCurve& c, const Keyframe& key) { return c.AddKey(key); })
      .Method("MoveKey", &AnimationCurve::MoveKey)
      .Method("RemoveKey", &AnimationCurve::RemoveKey)
      .Field("preWrapMode", &AnimationCurve::preWrapMode)
      .Field("postWrapMode", &AnimationCurve::postWrapMode);

  // The type is given as a string, and CreateInstance's result goes back to the script unchecked.
  ClassBinder<ScriptableObject>(env, "Engine.ScriptableObject")
      .Function("CreateInstance", [](const std::string& typeName) { return ScriptableObject::CreateInstance(typeName); });
}

}  // namespace Engine::Lua
