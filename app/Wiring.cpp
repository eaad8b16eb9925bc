#include "app/Wiring.h"

#include "content/packages/AssetBundleManager.h"
#include "content/packages/AssetBundlePromiseLoads.h"
#include "content/packages/AssetBundleSubGameManager.h"
#include "content/ContentLua.h"
#include "content/ContentTypes.h"
#include "content/catalogue/LocalGameStateInfo.h"
#include "content/packages/ResourcesManager.h"
#include "engine/types/EngineTypes.h"
#include "framework/FrameworkLua.h"
#include "framework/FrameworkTypes.h"
#include "framework/dynamic/DynamicAssetManager.h"
#include "framework/sound/QVSound2D.h"
#include "framework/helpers/Extensions.h"
#include "framework/helpers/QVChannelUtils.h"
#include "framework/helpers/QVUtils.h"
#include "luahost/GameLaunchRoutine.h"
#include "luahost/LuaHostLua.h"
#include "luahost/LuaHostTypes.h"
#include "panels/PanelsLua.h"
#include "panels/PanelsTypes.h"
#include "panels/widgets/EventTriggerListener.h"
#include "promotion/PromoteManager.h"
#include "promotion/PromoteUIManager.h"
#include "promotion/PromotionLua.h"
#include "promotion/PromotionTypes.h"

namespace Arbo {

void WireApp() {
  // Types that templates and scenes name must be registered before a file names them.
  Engine::RegisterEngineTypes();
  RegisterFrameworkTypes();
  RegisterFrameworkLua();
  RegisterContentTypes();
  RegisterContentLua();
  RegisterLuaHostTypes();
  RegisterLuaHostLua();
  RegisterPanelsTypes();
  RegisterPanelsLua();
  RegisterPromotionTypes();
  RegisterPromotionLua();
  // The one-time cache wipe also clears the picture folders of the sub-games the local state knows.
  AssetBundleManager::GetGameListFunc = [] { return MainApp::LocalGameStateInfo::Instance()->GetGameList(); };
  // A blocking load that finds no package starts its fetch in the background.
  AssetBundlePromiseLoads::InstallBackgroundFetch<AssetBundleManager>();
  AssetBundlePromiseLoads::InstallBackgroundFetch<AssetBundleSubGameManager>();
  // Sound clips load as sub-game content: its packages, the main app's, then the built-in resources.
  QVSound2D::LoadAudioClipFunc = [](const std::string& path) {
    return ResourcesManager::Load<Engine::AudioClip>(path, false);
  };
  // Run-time pictures are text assets of the same content: the generic load, as sub-game content.
  DynamicAssetManager::LoadTextAssetFunc = [](const std::string& path) {
    return ResourcesManager::Load<Engine::TextAsset>(path, false);
  };
  // The framework's press-and-release click goes through the panels' pointer relay.
  HollinMain::Extensions::InstallCommonClickSlot = [](Engine::GameObject* go, auto onDown, auto onUp) {
    if (auto* relay = TAVRO::MODULE::EventTriggerListener::Get(go)) relay->SetCommonClick(std::move(onDown), std::move(onUp));
  };
  // The framework's promotion calls reach the service, made on first use.
  QVUtils::InitPromoteSlot = [] {
    if (auto* service = MoreGame::PromoteManager::Instance()) service->DoInit();
  };
  TAVRO::QVChannelUtils::MoreGameEnabledSlot = [] {
    auto* service = MoreGame::PromoteManager::Instance();
    return service && service->isMoreGameEnabled();
  };
  // The start-up routine's two promotion steps.
  GameLaunchRoutine::PromotionLogStepSlot = [] { MoreGame::PromoteManager::isPromoteLogEnabled = true; };
  GameLaunchRoutine::PromotionCallbackStepSlot = [] { MoreGame::PromoteUIManager::InitCallback(); };
}

}  // namespace Arbo
