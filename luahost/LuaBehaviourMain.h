#pragma once
// The container's Lua behaviour: its scripts run in the container's environment
// and load by path from the main app's content.
#include <string>

#include "luahost/LuaBehaviourBase.h"

class LuaBehaviourMain : public LuaBehaviourBase {
  ARBO_TYPE(LuaBehaviourMain, LuaBehaviourBase)
 public:
  std::shared_ptr<Engine::Lua::LuaEnv> GetLuaEnv() override;
  std::shared_ptr<Engine::TextAsset> LoadLuaScript(const std::string& path) override;
  // Takes a plug-in reply message sent to its object; it has no use for one.
  void Native_Callback(const std::string& param);
};
