/*
 * Makes the curve asset usable from Lua scripts, with its conversions to and from a bare curve and
 * its text form.
 */
#include "framework/helpers/AnimationCurveAsset.h"

#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"
#include "framework/FrameworkLua.h"

using TAVRO::AnimationCurveAsset;

// Both conversions are op_Implicit, told apart by the argument (nil is the absent asset).
void BindAnimationCurveAssetLua(Engine::Lua::LuaEnv& env) {
  // The implicit and the named conversions end in the same two C++ functions, so a change to
  // ToCurve or FromCurve reaches scripts through both.
  Engine::Lua::ClassBinder<AnimationCurveAsset>(env, "TAVRO.AnimationCurveAsset")
      .Function("op_Implicit", [](const AnimationCurveAsset* asset) { return AnimationCurveAsset::ToCurve(asset); })
      .Function("op_Implicit", [](std::shared_ptr<Engine::AnimationCurve> curve) {
        return AnimationCurveAsset::FromCurve(std::move(curve));
      })
      .Function("ToCurve", [](const AnimationCurveAsset* asset) { return AnimationCurveAsset::ToCurve(asset); })
      .Function("FromCurve", [](std::shared_ptr<Engine::AnimationCurve> curve) {
        return AnimationCurveAsset::FromCurve(std::move(curve));
      })
      .Method("ToString", &AnimationCurveAsset::ToString);
}
