/*
 * The parts of the Lua hosts that need no host type: running text, building an environment,
 * writing the small Lua calls and finding script files. SafeDoString turns errors into a
 * RunResult, which ConsoleAnswer words for the console. The text builders quote their argument
 * through LuaStringLiteral, and their result is meant to be run as Lua text. FindScript does the
 * search for a host's module loader, which supplies the places in order.
 */
#include "luahost/XLuaBaseManager.h"

#include <algorithm>
#include <cstdint>
#include <exception>

#include "content/packages/ResourcesManager.h"
#include "engine/assets/GameObjectTemplate.h"
#include "engine/assets/Instantiate.h"
#include "engine/assets/Resources.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/Log.h"
#include "engine/core/TracedError.h"
#include "engine/lua/LuaExports.h"
#include "engine/lua/LuaTimeLimit.h"
#include "luahost/LuaEnvStarter.h"
#include "luahost/LuaStringLiteral.h"

namespace XLuaHost {

std::string ExceptionLine(const std::exception& e) {
  auto* traced = dynamic_cast<const Engine::TracedError*>(&e);
  return std::string("xLua exception : ") + e.what() + "\n " + (traced ? traced->Trace() : std::string());
}

RunResult SafeDoString(Engine::Lua::LuaEnv* env, const std::string& text, bool isLoggingError) {
  using Outcome = RunResult::Outcome;
  // A default RunResult already carries NoEnvironment, so callers can tell this from text that
  // ran.
  if (!env) return {};
  try {
    env->DoString(text, "chunk");
    return {Outcome::Ran, ""};
  } catch (const Engine::Lua::LuaStopped& e) {
    // This handler must stand before the one for std::exception, which would also catch LuaStopped
    // and report it as Failed, logged only on request.
    Engine::Log::Error(ExceptionLine(e));
    return {Outcome::Stopped, e.Message()};
  } catch (const std::exception& e) {
    if (isLoggingError) Engine::Log::Error(ExceptionLine(e));
    return {Outcome::Failed, e.what()};
  }
}

std::string ConsoleAnswer(const RunResult& result) {
  using Outcome = RunResult::Outcome;
  switch (result.outcome) {
    case Outcome::Ran:
      return "DONE";
    case Outcome::Failed:
      return "FAILED: " + result.message;
    case Outcome::Stopped:
      return "STOPPED: " + result.message;
    case Outcome::NoEnvironment:
      break;
  }
  return "NOT RUN: no Lua environment";
}

std::shared_ptr<Engine::Lua::LuaEnv> NewEnv(Engine::Lua::LuaEnv::Loader loader) {
  try {
    auto env = std::make_shared<Engine::Lua::LuaEnv>();
    // Exports and loader go in before the environment is handed out, so no script can run without
    // them. An error in any of these steps drops the half-built environment.
    Engine::Lua::LuaExports::InstallAll(*env);
    env->AddLoader(std::move(loader));
    return env;
  } catch (const std::exception& e) {
    Engine::Log::Error(ExceptionLine(e));
    return nullptr;
  }
}

void InstantiateStarter() {
  LuaEnvStarter::StaticType();  // its template names it
  auto starter = Engine::Resources::Load<Engine::GameObjectTemplate>("LuaEnvStarter");
  if (!starter) {
    Engine::Log::Error("You haven't generated xlua wrap classes!!!");
    return;
  }
  Engine::Instantiate(starter);
}

std::string RequireText(const std::string& scriptName) {
  return "require(" + LuaStringLiteral(scriptName, '\'') + ")";
}

std::string UnloadText(const std::string& scriptName) {
  return "package.loaded[" + LuaStringLiteral(scriptName, '\'') + "] = nil";
}

std::string LevelLoadedText(const std::string& sceneName) {
  return "GameMain.OnLevelWasLoaded(" + LuaStringLiteral(sceneName, '"') + ")";
}

// The hook is pasted into the expression unquoted, so it must be a plain Lua name. Testing
// GameMain first keeps a missing table from raising an error: the answer is then false, not a
// failed query.
bool GameMainHas(Engine::Lua::LuaEnv* env, const std::string& hook) {
  if (!env) return false;
  const auto asked = env->TryDoString("return GameMain ~= nil and GameMain." + hook + " ~= nil", "chunk");
  return !asked.ok || (!asked.values.empty() && asked.values[0].AsBool());
}

std::string ModulePath(const std::string& moduleName) {
  std::string path = moduleName;
  // Replaces every dot, so "ui.shop.Main" becomes "ui/shop/Main"; a name passed with a file
  // extension would have that dot turned into a slash as well.
  std::replace(path.begin(), path.end(), '.', '/');
  return path;
}

FoundScript FindScript(const std::vector<ScriptPlace>& places, const std::string& notFoundPath) {
  // The first place that has the script wins, so the order of places decides which copy overrides
  // another.
  for (size_t i = 0; i < places.size(); ++i) {
    const ScriptPlace& place = places[i];
    std::shared_ptr<Engine::TextAsset> script;
    if (place.source == ScriptSource::BuiltIn) {
      script = Engine::Resources::Load<Engine::TextAsset>(place.asset);
    } else {
      const bool isMainApp = place.source == ScriptSource::MainAppContent;
      // An asset of another kind becomes null in this cast and counts as not found, so the search
      // moves on to the next place.
      script = std::dynamic_pointer_cast<Engine::TextAsset>(
          ResourcesManager::Load(&Engine::TextAsset::StaticType(), place.asset, isMainApp));
    }
    if (!script) continue;
    const std::vector<uint8_t>& bytes = script->bytes();
    // An empty script still counts as found: its text is an empty string, not an absent one, and
    // the search ends there.
    return {std::string(bytes.begin(), bytes.end()), static_cast<int>(i)};
  }
  // Reached only after the last place has failed; a miss at an earlier place is normal and stays
  // unlogged.
  Engine::Log::Error("Load lua script error with all paths:" + notFoundPath);
  return {};
}

}  // namespace XLuaHost
