#include "luahost/LuaEnvStarter.h"

#include "content/ContentLua.h"
#include "engine/core/Runtime.h"
#include "framework/FrameworkLua.h"
#include "luahost/LuaHostLua.h"

const Engine::TypeInfo& LuaEnvStarter::StaticType() {
  static const auto& t = Engine::TypeBuilder<LuaEnvStarter>("LuaEnvStarter").Done();
  return t;
}

void LuaEnvStarter::Awake() {
  // Adding a binder again replaces it, so each host's starter may do it.
  RegisterFrameworkLua();
  RegisterContentLua();
  RegisterLuaHostLua();
}

void LuaEnvStarter::Start() { Engine::Destroy(gameObject()); }
