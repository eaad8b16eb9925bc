/*
 * Supplies the two choices the shared behaviour code leaves to its kind of host: which Lua
 * environment to run in and where a script path is looked up. Either can answer null, so callers
 * must test for it.
 */
#include "luahost/LuaBehaviourMain.h"

#include "content/packages/ResourcesManager.h"
#include "luahost/XLuaManagerMain.h"

const Engine::TypeInfo& LuaBehaviourMain::StaticType() {
  static const auto& t = Engine::TypeBuilder<LuaBehaviourMain>("LuaBehaviourMain")
                             .Message("Native_Callback", &LuaBehaviourMain::Native_Callback)
                             .Done();
  return t;
}

std::shared_ptr<Engine::Lua::LuaEnv> LuaBehaviourMain::GetLuaEnv() {
  XLuaManagerMain* host = XLuaManagerMain::Instance();
  return host ? host->GetLuaEnv() : nullptr;
}

std::shared_ptr<Engine::TextAsset> LuaBehaviourMain::LoadLuaScript(const std::string& path) {
  // A resource that is not a TextAsset becomes null here instead of being misread.
  return std::dynamic_pointer_cast<Engine::TextAsset>(
      ResourcesManager::LoadMainAppResource(&Engine::TextAsset::StaticType(), path));
}

void LuaBehaviourMain::Native_Callback(const std::string&) {}
