#pragma once
// The Lua surface of the engine basics, under CS.Engine: one binder per class,
// each in its own "<Class>_lua.cpp" here (core itself includes no Lua header).
#include <stdexcept>

#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"

namespace Engine::Lua {

class LuaEnv;

// Every binder below, in base-first order.
void OpenEngineExports(LuaEnv& env);

void BindObjectLua(LuaEnv& env);       // CS.Engine.Object
void BindGameObjectLua(LuaEnv& env);   // CS.Engine.GameObject
void BindComponentLua(LuaEnv& env);    // CS.Engine.Component
void BindTransformLua(LuaEnv& env);    // CS.Engine.Transform
void BindVector4Lua(LuaEnv& env);        // CS.Engine.Vector4
void BindBoundsLua(LuaEnv& env);         // CS.Engine.Bounds, CS.Engine.Ray
void BindTextureLua(LuaEnv& env);        // CS.Engine.Texture, Texture2D, RenderTexture and their enums
void BindShaderLua(LuaEnv& env);         // CS.Engine.Shader
void BindMaterialLua(LuaEnv& env);       // CS.Engine.Material
void BindMeshLua(LuaEnv& env);           // CS.Engine.Mesh
void BindSpriteLua(LuaEnv& env);         // CS.Engine.Sprite
void BindRendererLua(LuaEnv& env);       // CS.Engine.Renderer, CS.Engine.MeshRenderer
void BindSpriteRendererLua(LuaEnv& env); // CS.Engine.SpriteRenderer, CS.Engine.SpriteDrawMode
void BindMeshFilterLua(LuaEnv& env);     // CS.Engine.MeshFilter
void BindScreenCaptureLua(LuaEnv& env);  // CS.Engine.ScreenCapture
void BindCameraLua(LuaEnv& env);         // CS.Engine.Camera, CS.Engine.CameraClearFlags
void BindAnimationCurveLua(LuaEnv& env); // CS.Engine.AnimationCurve, Keyframe, WrapMode, ScriptableObject
void BindPhysicsLua(LuaEnv& env);        // CS.Engine.Physics, RaycastHit, LayerMask, the colliders, Rigidbody
void BindRectTransformLua(LuaEnv& env);  // CS.Engine.RectTransform
void BindVector2Lua(LuaEnv& env);      // CS.Engine.Vector2
void BindVector3Lua(LuaEnv& env);      // CS.Engine.Vector3
void BindDebugLua(LuaEnv& env);        // CS.Engine.Debug
void BindTimeLua(LuaEnv& env);         // CS.Engine.Time
void BindInputLua(LuaEnv& env);        // CS.Engine.Input (keys)
void BindApplicationLua(LuaEnv& env);  // CS.Engine.Application
void BindTextAssetLua(LuaEnv& env);           // CS.Engine.TextAsset
void BindGameObjectTemplateLua(LuaEnv& env);  // CS.Engine.GameObjectTemplate
void BindAsyncOperationLua(LuaEnv& env);      // CS.Engine.AsyncOperation
void BindLoadSceneModeLua(LuaEnv& env);       // CS.Engine.LoadSceneMode
void BindLuaEnvLua(LuaEnv& env);              // CS.Engine.LuaEnv (a weak handle of an environment)
void BindAssetBundleLua(LuaEnv& env);         // CS.Engine.AssetBundle, CS.Engine.AssetBundleRequest
void BindAssetBundleManifestLua(LuaEnv& env); // CS.Engine.AssetBundleManifest, CS.Engine.Hash128
void BindWebRequestLua(LuaEnv& env);          // CS.Engine.WebRequest
void BindPlayerPrefsLua(LuaEnv& env);         // CS.Engine.PlayerPrefs
void BindUiLua(LuaEnv& env);                  // canvases, graphics, layout, events, controls (UiExports.h)
void BindTweenLua(LuaEnv& env);               // CS.Engine.Tween, CS.Engine.Tweens, CS.Engine.Ease, CS.Engine.LoopType
void BindAudioLua(LuaEnv& env);               // CS.Engine.AudioClip, AudioSource, AudioListener

// A scene-load mode read from Lua (a number): only the engine's two modes are
// loads; any other raises "a LoadSceneMode expected (Single 0, Additive 1), got <n>".
LoadSceneMode CheckedSceneMode(LoadSceneMode mode);

// Scripts may run without an engine (tools, tests); the engine calls then fail
// as Lua errors instead of aborting.
inline Runtime& RequireRuntime() {
  if (!Runtime::Exists()) throw std::runtime_error("no engine runtime is running");
  return Runtime::Get();
}

// A static engine function as a callable that first checks for the runtime.
template <auto F>
struct LiveCall;
template <class R, class... A, R (*F)(A...)>
struct LiveCall<F> {
  static R Call(A... args) {
    RequireRuntime();
    return F(args...);
  }
};

}  // namespace Engine::Lua
