/*
 * Makes TAVRO::QVChannelUtils usable from Lua as TAVRO.QVChannelUtils. Scripts get the ready-made
 * switches as well as the action numbers with the two CallAction functions, so they can also put a
 * question to the plug-in themselves. The functions are bound directly, except
 * GetLanguageByChannel, which goes through LiveCall because its fallback reads the system language
 * from the application.
 */
#include "framework/helpers/QVChannelUtils.h"

#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"
#include "framework/FrameworkLua.h"

using TAVRO::QVChannelUtils;

void BindQVChannelUtilsLua(Engine::Lua::LuaEnv& env) {
  // The more-games number and IsAllowMoreGame are two different sources: a script that sends 1107
  // through CallAction_RetBool gets the plug-in's answer, while IsAllowMoreGame asks the promotion
  // slot. An action added to the header must be added here too, since this list is written by
  // hand.
  Engine::Lua::ClassBinder<QVChannelUtils>(env, "TAVRO.QVChannelUtils")
      .Constant("ACTION_RETURN_STR_IS_ALLOW_INFO", QVChannelUtils::ACTION_RETURN_STR_IS_ALLOW_INFO)
      .Constant("ACTION_RETURN_STR_IS_ALLOW_LIKEUS", QVChannelUtils::ACTION_RETURN_STR_IS_ALLOW_LIKEUS)
      .Constant("ACTION_RETURN_STR_IS_ALLOW_CONTACTUS", QVChannelUtils::ACTION_RETURN_STR_IS_ALLOW_CONTACTUS)
      .Constant("ACTION_RETURN_STR_IS_ALLOW_RATEUS", QVChannelUtils::ACTION_RETURN_STR_IS_ALLOW_RATEUS)
      .Constant("ACTION_RETURN_STR_IS_ALLOW_READ_BTN", QVChannelUtils::ACTION_RETURN_STR_IS_ALLOW_READ_BTN)
      .Constant("ACTION_RETURN_STR_IS_ALLOW_MOREGAME", QVChannelUtils::ACTION_RETURN_STR_IS_ALLOW_MOREGAME)
      .Constant("ACTION_RETURN_STR_IS_ALLOW_FORPARENT", QVChannelUtils::ACTION_RETURN_STR_IS_ALLOW_FORPARENT)
      .Constant("ACTION_RETURN_STR_GET_SYSTEM_LANGUAGE", QVChannelUtils::ACTION_RETURN_STR_GET_SYSTEM_LANGUAGE)
      .Constant("ACTION_RETURN_STR_IS_NOTCHSCREEN", QVChannelUtils::ACTION_RETURN_STR_IS_NOTCHSCREEN)
      .Constant("ACTION_RETURN_STR_GET_NOTCH_WIDTH", QVChannelUtils::ACTION_RETURN_STR_GET_NOTCH_WIDTH)
      .Function("CallAction_RetStr", &QVChannelUtils::CallAction_RetStr)
      .Function("CallAction_RetBool", &QVChannelUtils::CallAction_RetBool)
      .Function("IsAllowInfo", &QVChannelUtils::IsAllowInfo)
      .Function("IsAllowLikeUs", &QVChannelUtils::IsAllowLikeUs)
      .Function("IsAllowContactUs", &QVChannelUtils::IsAllowContactUs)
      .Function("IsAllowRateUs", &QVChannelUtils::IsAllowRateUs)
      .Function("IsAllowReadBtn", &QVChannelUtils::IsAllowReadBtn)
      .Function("IsAllowForParent", &QVChannelUtils::IsAllowForParent)
      .Function("IsNotchScreen", &QVChannelUtils::IsNotchScreen)
      .Function("IsAllowMoreGame", &QVChannelUtils::IsAllowMoreGame)
      .Function("GetNotchWidth", &QVChannelUtils::GetNotchWidth)
      // The device language is the running app's.
      .Function("GetLanguageByChannel", &Engine::Lua::LiveCall<&QVChannelUtils::GetLanguageByChannel>::Call);
}
