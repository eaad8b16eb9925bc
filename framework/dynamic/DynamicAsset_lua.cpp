/*
 * Registers two classes with a Lua environment: the run-time texture component and the script that
 * picks a material for it. Where a property names a setter, a script's write runs that setter
 * instead of touching a field; the properties with a getter alone give scripts no setter to write
 * through.
 */
#include "framework/dynamic/DynamicAsset.h"

#include "engine/lua/ClassBinder.h"
#include "framework/FrameworkLua.h"

// Its fields (targetPath, autoLoad, textureWriteEnable, materialIndex, isForceNoUpdate,
// isAutoNativeSize, isForPreView, nameId, assetData) come from its field list.
void BindDynamicAssetLua(Engine::Lua::LuaEnv& env) {
  using A = DynamicAsset;
  Engine::Lua::ClassBinder<A>(env, "DynamicAsset")
      .Method("LoadTexture", &A::LoadTexture)
      .Property("dynamicAssetData", &A::dynamicAssetData, &A::SetDynamicAssetData)
      .Property("spriteName", &A::spriteName, &A::SetSpriteName)
      .Property("rect", [](A& a) { return a.rect(); })
      .Property("pivot", &A::pivot)
      .Property("offset", &A::offset)
      .Property("IsSpine", [](A& a) { return a.IsSpine(); })
      .Property("IsSpineUI", [](A& a) { return a.IsSpineUI(); })
      .Property("mainTexture", &A::mainTexture)
      .Property("target", &A::target)
      .Property("currentPath", &A::currentPath, &A::SetCurrentPath)
      .Property("spriteInfo", &A::spriteInfo)
      .Method("ChangeSpineSkeleton", &A::ChangeSpineSkeleton)
      .Method("CreateSprite", &A::CreateSprite);

  // Both methods are virtual, so a call bound here on the base class still reaches a subclass's
  // override.
  Engine::Lua::ClassBinder<SetTextureScript>(env, "SetTextureScript")
      .Method("GetMaterial", &SetTextureScript::GetMaterial)
      .Method("SetTexture", &SetTextureScript::SetTexture);
}
