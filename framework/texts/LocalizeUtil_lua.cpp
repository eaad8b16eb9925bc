/*
 * Exposes the language name and the functions that decide it to Lua.
 */
#include "framework/texts/LocalizeUtil.h"

#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"
#include "framework/FrameworkLua.h"

void BindLocalizeUtilLua(Engine::Lua::LuaEnv& env) {
  // The field is bound directly: a script that sets it to an empty string makes the next
  // GetLanguage or IsChinese decide again.
  Engine::Lua::ClassBinder<LocalizeUtil>(env, "LocalizeUtil")
      .StaticField("currentLanguage", &LocalizeUtil::currentLanguage)
      .Function("SetLanuage", &Engine::Lua::LiveCall<&LocalizeUtil::SetLanuage>::Call)
      .Function("GetLanguage", &Engine::Lua::LiveCall<&LocalizeUtil::GetLanguage>::Call)
      .Function("IsChinese", &Engine::Lua::LiveCall<&LocalizeUtil::IsChinese>::Call);
}
