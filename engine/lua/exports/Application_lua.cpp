/*
 * Gives Lua the application's settings and facts as static properties, and Quit as a function.
 * isEditor and platform are bound directly; the other properties go through LiveCall, and Quit
 * calls RequireRuntime itself.
 */
#include "engine/core/Application.h"

#include <optional>

#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"

namespace Engine::Lua {

void BindApplicationLua(LuaEnv& env) {
  ClassBinder<Application>(env, "Engine.Application")
      .Function("Quit", [](std::optional<int> exitCode) {
        // Has to come before Quit: nothing is tested afterwards, so an error raised in here is
        // what can stop the call. Without an argument the exit code is 0.
        RequireRuntime();
        Application::Quit(exitCode.value_or(0));
      })
      .StaticProperty("targetFrameRate", &LiveCall<&Application::targetFrameRate>::Call,
                      &LiveCall<&Application::SetTargetFrameRate>::Call)
      .StaticProperty("runInBackground", &LiveCall<&Application::runInBackground>::Call,
                      &LiveCall<&Application::SetRunInBackground>::Call)
      .StaticProperty("isEditor", &Application::isEditor)
      .StaticProperty("platform", &Application::platform)
      .StaticProperty("isDebugBuild", &LiveCall<&Application::isDebugBuild>::Call)
      .StaticProperty("version", &LiveCall<&Application::version>::Call)
      .StaticProperty("identifier", &LiveCall<&Application::identifier>::Call)
      .StaticProperty("systemLanguage", &LiveCall<&Application::systemLanguage>::Call);
  BindEnum<SystemLanguage>(env, "Engine.SystemLanguage");
}

}  // namespace Engine::Lua
