/*
 * Binds the launch screen's scene fields, the values its start routine picks and ProgressTo to
 * Lua.
 */
#include "luahost/LaunchSceneScript.h"

#include "engine/lua/ClassBinder.h"
#include "luahost/LuaHostLua.h"

void BindLaunchSceneScriptLua(Engine::Lua::LuaEnv& env) {
  using L = LaunchSceneScript;
  // Loading, sourcePos and progressBarWidth are read on each tween update, so a script's change to
  // them takes effect in the middle of a move; ProgressBar is read once per ProgressTo call.
  Engine::Lua::ClassBinder<L>(env, "LaunchSceneScript")
      .Field("Panel_EN", &L::Panel_EN)
      .Field("Panel_CN", &L::Panel_CN)
      .Field("ProgressBar_CN", &L::ProgressBar_CN)
      .Field("ProgressBar_EN", &L::ProgressBar_EN)
      .Field("Loading_CN", &L::Loading_CN)
      .Field("Loading_EN", &L::Loading_EN)
      .Field("LoadingText_CN", &L::LoadingText_CN)
      .Field("LoadingText_EN", &L::LoadingText_EN)
      .Field("HealthText", &L::HealthText)
      .Field("CopyRightText", &L::CopyRightText)
      .Field("ProgressBar", &L::ProgressBar)
      .Field("Loading", &L::Loading)
      .Field("LoadingText", &L::LoadingText)
      .Field("sourcePos", &L::sourcePos)
      .Field("progressBarWidth", &L::progressBarWidth)
      .Method("ProgressTo", &L::ProgressTo);
}
