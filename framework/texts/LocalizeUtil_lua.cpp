#include "framework/texts/LocalizeUtil.h"

#include "engine/lua/ClassBinder.h"
#include "framework/FrameworkLua.h"

void BindLocalizeUtilLua(Engine::Lua::LuaEnv& env) {
  Engine::Lua::ClassBinder<LocalizeUtil>(env, "LocalizeUtil")
      .StaticField("currentLanguage", &LocalizeUtil::currentLanguage)
      .Function("SetLanuage", &LocalizeUtil::SetLanuage)
      .Function("GetLanguage", &LocalizeUtil::GetLanguage)
      .Function("IsChinese", &LocalizeUtil::IsChinese);
}
