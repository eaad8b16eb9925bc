/*
 * Calls StaticType on the component classes of the layer. One such as LuaBehaviourMain's builds
 * its type info in a function-local static on the first call, so running this early makes the type
 * known before a scene names it, and later calls build nothing new.
 */
#include "luahost/LuaHostTypes.h"

#include "luahost/ArboGameLauncher.h"
#include "luahost/GameLaunch.h"
#include "luahost/GameManager.h"
#include "luahost/LaunchSceneScript.h"
#include "luahost/LoadingSceneScript.h"
#include "luahost/LuaBehaviour.h"
#include "luahost/LuaBehaviourMain.h"
#include "luahost/LuaEnvStarter.h"
#include "luahost/LuaUpdater.h"
#include "luahost/SceneInjections.h"
#include "luahost/XLuaManager.h"
#include "luahost/XLuaManagerMain.h"

void RegisterLuaHostTypes() {
  LuaEnvStarter::StaticType();
  XLuaManager::StaticType();
  XLuaManagerMain::StaticType();
  LuaUpdater::StaticType();
  SceneInjections::StaticType();
  LuaBehaviourBase::StaticType();
  LuaBehaviour::StaticType();
  LuaBehaviourMain::StaticType();
  GameManager::StaticType();
  GameLaunch::StaticType();
  ArboGameLauncher::StaticType();
  LaunchSceneScript::StaticType();
  LoadingSceneScript::StaticType();
}
