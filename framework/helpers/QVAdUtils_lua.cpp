/*
 * Makes TAVRO::QVAdUtils usable from Lua as TAVRO.QVAdUtils, binding its action numbers, level
 * enum, switch field and calls straight to the C++ members.
 */
#include "framework/helpers/QVAdUtils.h"

#include "engine/lua/ClassBinder.h"
#include "framework/FrameworkLua.h"

using TAVRO::QVAdUtils;

void BindQVAdUtilsLua(Engine::Lua::LuaEnv& env) {
  // Scripts find members by these strings, so renaming one breaks its callers.
  Engine::Lua::ClassBinder<QVAdUtils>(env, "TAVRO.QVAdUtils")
      .Constant("ACTION_VOID_SHOW_CHARTBOOST", QVAdUtils::ACTION_VOID_SHOW_CHARTBOOST)
      .Constant("ACTION_VOID_SET_AD_SWITCH", QVAdUtils::ACTION_VOID_SET_AD_SWITCH)
      .Enum<QVAdUtils::ChartboostLevel>("ChartboostLevel")
      .StaticField("IOSInGameEnabled", &QVAdUtils::IOSInGameEnabled)
      .Function("CallAction_Void", &QVAdUtils::CallAction_Void)
      .Function("ShowChartboost", &QVAdUtils::ShowChartboost)
      .Function("SetAdSwitch", &QVAdUtils::SetAdSwitch);
}
