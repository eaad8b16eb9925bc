/*
 * Relays the engine's frame hooks to three Lua functions held as references. OnInit reads the
 * globals once, so a script that later redefines Update goes unnoticed until Restart. The hooks
 * all go through CallLogged, which skips an empty function and logs Lua errors instead of letting
 * them out of the hook. OnDispose must run before the environment goes, and OnDestroy calls it
 * too.
 */
#include "luahost/LuaUpdater.h"

#include <exception>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/TracedError.h"
#include "engine/lua/LuaEnv.h"
#include "engine/lua/LuaTimeLimit.h"

namespace {

using Engine::Lua::LuaFunction;

// Answers an empty function when the global is nil, has another type or cannot be read. Nil alone
// leaves no log line, since a script may do without a hook.
LuaFunction FetchGlobal(Engine::Lua::LuaEnv& env, const char* name) {
  try {
    Engine::Lua::LuaValue value = env.GetGlobal(name);
    if (value.IsFunction()) return value.AsFunction();
    if (!value.IsNil())
      Engine::Log::Warning(std::string("Lua global ") + name + " is a " + value.TypeName() +
                           ", not a function: not called");
  } catch (const std::exception& e) {
    Engine::Log::Error(std::string("Lua global ") + name + " cannot be read: " + Engine::ErrorText(e));
  }
  return {};
}

// A failing function is logged and stays, to be called again next time. One
// stopped by a time limit goes: called again it would hold every frame as long.
template <class... A>
void CallLogged(LuaFunction& fn, const char* name, const char* prefix, A... args) {
  if (!fn) return;
  try {
    fn.Invoke<void>(args...);
  } catch (const Engine::Lua::LuaStopped& e) {
    Engine::Log::Error(prefix + Engine::ErrorText(e));
    Engine::Log::Warning(std::string("LuaUpdater: ") + name + " was stopped by a time limit and is not called again");
    // The parameter is a reference to the updater's member, so this empties the member itself and
    // the next frame returns at the first test.
    fn.Reset();
  } catch (const Engine::Lua::LuaError& e) {
    Engine::Log::Error(prefix + Engine::ErrorText(e));
  }
}

}  // namespace

const Engine::TypeInfo& LuaUpdater::StaticType() {
  static const auto& t = Engine::TypeBuilder<LuaUpdater>("LuaUpdater").Done();
  return t;
}

void LuaUpdater::OnInit(Engine::Lua::LuaEnv& env) {
  luaUpdate = FetchGlobal(env, "Update");
  luaLateUpdate = FetchGlobal(env, "LateUpdate");
  luaFixedUpdate = FetchGlobal(env, "FixedUpdate");
}

// Overwrites all three references, so a global that has since gone leaves its member empty.
void LuaUpdater::Restart(Engine::Lua::LuaEnv& env) { OnInit(env); }

void LuaUpdater::OnDispose() {
  luaUpdate.Reset();
  luaLateUpdate.Reset();
  luaFixedUpdate.Reset();
}

void LuaUpdater::Update() {
  CallLogged(luaUpdate, "Update", "luaUpdate err : ", Engine::Time::deltaTime(), Engine::Time::unscaledDeltaTime());
}

void LuaUpdater::LateUpdate() { CallLogged(luaLateUpdate, "LateUpdate", "luaLateUpdate err : "); }

void LuaUpdater::FixedUpdate() { CallLogged(luaFixedUpdate, "FixedUpdate", "luaFixedUpdate err : ", Engine::Time::fixedDeltaTime()); }

void LuaUpdater::OnDestroy() { OnDispose(); }
