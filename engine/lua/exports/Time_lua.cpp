/*
 * Exposes the engine's clock as static properties of Engine.Time. Every getter and setter is a
 * LiveCall wrapper around the Time function, so a script reads the value of the moment, not one
 * taken at binding. Scripts can write timeScale and fixedDeltaTime; the rest is read-only.
 */
#include "engine/core/Time.h"

#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"

namespace Engine::Lua {

void BindTimeLua(LuaEnv& env) {
  ClassBinder<Time>(env, "Engine.Time")
      .StaticProperty("deltaTime", &LiveCall<&Time::deltaTime>::Call)
      .StaticProperty("unscaledDeltaTime", &LiveCall<&Time::unscaledDeltaTime>::Call)
      .StaticProperty("time", &LiveCall<&Time::time>::Call)
      .StaticProperty("unscaledTime", &LiveCall<&Time::unscaledTime>::Call)
      .StaticProperty("realtimeSinceStartup", &LiveCall<&Time::realtimeSinceStartup>::Call)
      .StaticProperty("frameCount", &LiveCall<&Time::frameCount>::Call)
      .StaticProperty("timeScale", &LiveCall<&Time::timeScale>::Call, &LiveCall<&Time::SetTimeScale>::Call)
      .StaticProperty("fixedDeltaTime", &LiveCall<&Time::fixedDeltaTime>::Call,
                      &LiveCall<&Time::SetFixedDeltaTime>::Call);
}

}  // namespace Engine::Lua
