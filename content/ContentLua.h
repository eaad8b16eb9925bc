#pragma once
// The content system's Lua surface: the classes container and sub-game scripts
// reach under CS. Each class's glue sits beside it in "<Class>_lua.cpp"; the
// classes themselves include no Lua header.
#include <stdexcept>

#include "engine/routine/MonoBehaviour.h"

namespace Engine::Lua {
class LuaEnv;
}

// Adds every content binder to Engine::Lua::LuaExports once; the Lua hosts then
// install them into each environment they make.
void RegisterContentLua();

// CS.MainApp.SummaryModel and the catalogue's records (CS.MainApp.AppResInfo, MainAppResInfo,
// IconInfo, AdPicInfo, BannerInfo; CS.AssetBundleBrowser.AssetBundlePacker.HotfixInfo, ExtendResInfo)
void BindSummaryModelLua(Engine::Lua::LuaEnv& env);
// CS.MainApp.LocalGameStateInfo, GameStateInfo, MainAppStateInfo, GameState
void BindLocalGameStateInfoLua(Engine::Lua::LuaEnv& env);
// CS.GameDownloader (a run's state, progress and error code, emState) and CS.emErrorCode
void BindGameDownloaderLua(Engine::Lua::LuaEnv& env);
// CS.GameDownloaderManager: StartDownload, StartCheckDownloadSize, cancel, abort, reset, events
void BindGameDownloaderManagerLua(Engine::Lua::LuaEnv& env);
// CS.LoadPatternEnum, CS.ILoadPattern and the four pattern classes
void BindLoadPatternLua(Engine::Lua::LuaEnv& env);
// CS.ResourcesManager: the asset facade, blocking and promise loads, its pattern and folders
void BindResourcesManagerLua(Engine::Lua::LuaEnv& env);
// CS.SceneResourcesManager: scene loads, its pattern and the main-app prefix
void BindSceneResourcesManagerLua(Engine::Lua::LuaEnv& env);
// CS.ResourcesManifest, ResourcesManifestRawData (with its AssetBundle and Scene records), ResourcesManifestData
void BindResourcesManifestLua(Engine::Lua::LuaEnv& env);
// CS.ResourcesPackages, ResourcesPackagesData (with its Package record)
void BindResourcesPackagesLua(Engine::Lua::LuaEnv& env);
// CS.AssetBundleManager, CS.AssetBundleSubGameManager: instance, launch, state, manifests, queries,
// loads, preloads and the launch steps
void BindAssetBundleManagerLua(Engine::Lua::LuaEnv& env);
void BindAssetBundleSubGameManagerLua(Engine::Lua::LuaEnv& env);

// The component a routine started from Lua runs on; a missing one is an error in the script.
inline Engine::MonoBehaviour& LuaRoutineHost(Engine::MonoBehaviour* behaviour) {
  if (!behaviour) throw std::invalid_argument("no live MonoBehaviour to run the routine on");
  return *behaviour;
}
