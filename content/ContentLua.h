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

// The component a routine started from Lua runs on; a missing one is an error in the script.
inline Engine::MonoBehaviour& LuaRoutineHost(Engine::MonoBehaviour* behaviour) {
  if (!behaviour) throw std::invalid_argument("no live MonoBehaviour to run the routine on");
  return *behaviour;
}
