/*
 * Supplies two steps of the base class's script start: a content check before the script's code
 * runs, and contact forwarding once its instance exists.
 */
#include "luahost/LuaBehaviour.h"

#include "content/packages/AssetBundleSubGameManager.h"
#include "content/packages/ResourcesManager.h"
#include "engine/core/Log.h"

const Engine::TypeInfo& LuaBehaviour::StaticType() {
  static const auto& t = Engine::TypeBuilder<LuaBehaviour>("LuaBehaviour").Done();
  return t;
}

void LuaBehaviour::CheckAssetBundleManager() {
  // The manager is asked first, so a script starting under any pattern brings it up.
  AssetBundleSubGameManager* content = AssetBundleSubGameManager::Instance();
  if (content && content->IsReady) return;
  // Other load patterns, or none set, return silently. The error is only logged; the script still
  // runs.
  if (!ResourcesManager::LoadPattern ||
      ResourcesManager::LoadPattern->ResourcesLoadPatternEnum() != LoadPatternEnum::AssetBundle)
    return;
  Engine::Log::Error("Error script started, as subapp's AssetBundle manager is not ready : " + GetName(), this);
}

void LuaBehaviour::SetMessager() {
  if (SetMessagerSlot) SetMessagerSlot(*this);
}
