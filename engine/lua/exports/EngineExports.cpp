/*
 * Runs the binders one after another against a single LuaEnv, so that its scripts can reach the
 * engine classes.
 */
#include "engine/lua/exports/EngineExports.h"

namespace Engine::Lua {

// Each binder receives the same env, and one that throws stops the rest.
void OpenEngineExports(LuaEnv& env) {
  // Bases stand before what derives from them, such as Component before Transform; keep that when
  // adding an entry.
  static void (*const kBinders[])(LuaEnv&) = {
      &BindObjectLua,  &BindGameObjectLua, &BindComponentLua, &BindTransformLua,
      &BindVector2Lua, &BindVector3Lua, &BindVector4Lua, &BindBoundsLua,
      &BindTextureLua, &BindShaderLua, &BindMaterialLua, &BindMeshLua, &BindSpriteLua,
      &BindRendererLua, &BindSpriteRendererLua, &BindMeshFilterLua, &BindScreenCaptureLua,
      &BindCameraLua,  &BindPhysicsLua, &BindAnimationCurveLua, &BindRectTransformLua, &BindUiLua,
      &BindDebugLua,   &BindTimeLua,       &BindApplicationLua,
      &BindTextAssetLua, &BindGameObjectTemplateLua, &BindAsyncOperationLua, &BindLoadSceneModeLua,
      &BindLuaEnvLua,  &BindAssetBundleLua, &BindAssetBundleManifestLua, &BindWebRequestLua,
      &BindTweenLua,   &BindPlayerPrefsLua, &BindAudioLua, &BindInputLua,
  };
  for (auto bind : kBinders) bind(env);
}

}  // namespace Engine::Lua
