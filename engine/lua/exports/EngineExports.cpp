#include "engine/lua/exports/EngineExports.h"

namespace Engine::Lua {

void OpenEngineExports(LuaEnv& env) {
  static void (*const kBinders[])(LuaEnv&) = {
      &BindObjectLua,  &BindGameObjectLua, &BindComponentLua, &BindTransformLua,
      &BindCameraLua,  &BindRectTransformLua, &BindUiLua, &BindVector2Lua, &BindVector3Lua,
      &BindDebugLua,   &BindTimeLua,       &BindApplicationLua,
      &BindTextAssetLua, &BindGameObjectTemplateLua, &BindAsyncOperationLua, &BindLoadSceneModeLua,
      &BindLuaEnvLua,  &BindAssetBundleLua, &BindAssetBundleManifestLua, &BindWebRequestLua,
      &BindTweenLua,   &BindPlayerPrefsLua,
  };
  for (auto bind : kBinders) bind(env);
}

}  // namespace Engine::Lua
