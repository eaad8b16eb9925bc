/*
 * Lets scripts request a scene change, follow its state and move the progress bar.
 */
#include "engine/lua/ClassBinder.h"
#include "luahost/LoadingSceneScript.h"
#include "luahost/LuaHostLua.h"

// The getters unwrap the PerRun holders, so Lua receives plain strings, numbers and booleans.
// IsAdPlaying is not among them.
void BindLoadingSceneScriptLua(Engine::Lua::LuaEnv& env) {
  using L = LoadingSceneScript;
  // Scripts switch scenes through it; its state is theirs to read, not to set.
  Engine::Lua::ClassBinder<L>(env, "LoadingSceneScript")
      .Function("Load", &L::Load)
      .StaticProperty("IsLoading", [] { return static_cast<bool>(L::IsLoading); })
      .StaticProperty("TargetSceneName", [] { return L::TargetSceneName.Value(); })
      .StaticProperty("CurrentSceneName", [] { return L::CurrentSceneName.Value(); })
      .StaticProperty("LoadingSceneName", [] { return L::LoadingSceneName.Value(); })
      .StaticProperty("LoadingWait", [] { return static_cast<float>(L::LoadingWait); })
      .Field("ProgressBar", &L::ProgressBar)
      .Method("ProgressTo", &L::ProgressTo);
}
