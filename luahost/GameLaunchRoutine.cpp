/*
 * Brings the app up as one coroutine, in an order the steps depend on. The root object and the
 * load patterns come first, then the waits for the package manager and the background tasks, and
 * only then is the launch template loaded and instantiated. Logging, the promotion steps and the
 * two runtime switch commands follow. The settings asset, which may be missing, steers several of
 * these choices.
 */
#include "luahost/GameLaunchRoutine.h"

#include <memory>
#include <string>
#include <vector>

#include "content/packages/AssetBundleManager.h"
#include "content/hotfix/BackgroundResManager.h"
#include "content/packages/ILoadPattern.h"
#include "content/packages/ResourcesManager.h"
#include "content/packages/SceneResourcesManager.h"
#include "engine/assets/GameObjectTemplate.h"
#include "engine/assets/Instantiate.h"
#include "engine/assets/Resources.h"
#include "engine/console/DebugConsole.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "framework/core/QVApplication.h"
#include "framework/core/RuntimeDebug.h"
#include "framework/core/SettingReader.h"
#include "luahost/XLuaManager.h"
#include "luahost/XLuaManagerMain.h"

namespace GameLaunchRoutine {
namespace {

using Engine::Log;
using Sequence = std::vector<CommandPosEnum>;

// Used when the settings asset brings no sequence of its own for the log switch.
const Sequence kLogSwitcherDefault = {CommandPosEnum::Right, CommandPosEnum::LeftBottom, CommandPosEnum::Right,
                                      CommandPosEnum::LeftBottom, CommandPosEnum::Top};
const Sequence kConsoleSwitcher = {CommandPosEnum::Bottom, CommandPosEnum::LeftTop, CommandPosEnum::Bottom,
                                   CommandPosEnum::LeftTop, CommandPosEnum::Right};

// Looks the host up at each call, so a runner registered early works with whichever host exists
// when text arrives. Without a host it returns a default-made result.
XLuaHost::RunResult RunInContainer(const std::string& text) {
  XLuaManagerMain* host = XLuaManagerMain::Instance();
  return host ? host->SafeDoString(text, true) : XLuaHost::RunResult();
}

XLuaHost::RunResult RunInSubGame(const std::string& text) {
  XLuaManager* host = XLuaManager::Instance();
  return host ? host->SafeDoString(text, true) : XLuaHost::RunResult();
}

void SwitchConsole(bool on, bool withLua) {
  Log::SetEnabled(on);
  if (on) {
    Engine::DebugConsole::StartServer(Engine::DebugConsole::kDefaultPort, true);
  } else {
    Engine::DebugConsole::StopServer();
  }
  if (!withLua) return;
  // The answer says how the text ended; a failure is logged with its stack too.
  Engine::DebugConsole::RegisterLuaRunners(
      [](const std::string& text) { return XLuaHost::ConsoleAnswer(RunInContainer(text)); },
      [](const std::string& text) { return XLuaHost::ConsoleAnswer(RunInSubGame(text)); }, "LUA:");
}

}  // namespace

// Takes the options by value, which keeps them in the coroutine's frame across the waits, after
// the caller's Start has returned.
Engine::Routine Run(Options options) {
  if (!QVApplication::AppInstance()) {
    if (auto root = Engine::Resources::Load<Engine::GameObjectTemplate>("Prefabs/_TGLibraryArbo_")) {
      Engine::Instantiate(*root);
    } else {
      Log::Error("GameLaunch: the built-in template Prefabs/_TGLibraryArbo_ is missing");
    }
  }
  SettingAsset* settings = SettingReader::ScriptableObject();
  if (settings) settings->IsNeedHotFix = true;

  // Outside the editor packages are used whatever the settings say; in the editor only when
  // isLoadFromAssetBundle is set, so missing settings there give the default pattern.
  const bool fromPackages = (settings && settings->isLoadFromAssetBundle) || !Engine::Application::isEditor();
  if (fromPackages) {
    SceneResourcesManager::LoadPattern = std::make_shared<AssetBundleLoadPattern>();
    ResourcesManager::LoadPattern = std::make_shared<AssetBundleLoadPattern>();
  } else {
    SceneResourcesManager::LoadPattern = std::make_shared<DefaultLoadPattern>();
    ResourcesManager::LoadPattern = std::make_shared<DefaultLoadPattern>();
  }

  // Ready or failed alike: the routine goes on either way.
  Engine::WaitUntil launched([] {
    // A missing manager counts as launched; otherwise the wait could go on with nothing to end it.
    AssetBundleManager* main = AssetBundleManager::Instance();
    return !main || main->WaitForLaunch();
  });
  co_await launched;

  // Set before the task check starts, so that the executor is in place for Lua text the tasks
  // bring.
  if (options.withLua) TAVRO::BackgroundResManager::SetLuaExecutor([](const std::string& text) { RunInContainer(text); });
  Engine::Routine deployed = TAVRO::BackgroundResManager::CheckTaskFinished();
  co_await deployed;

  auto launch = std::dynamic_pointer_cast<Engine::GameObjectTemplate>(
      ResourcesManager::LoadMainAppResource(&Engine::GameObjectTemplate::StaticType(), "Prefabs/GameLaunch.prefab"));
  // Ending here also skips the log setting, the promotion steps and both switch commands below.
  if (!launch) {
    Log::Error("GameLaunch: the template Prefabs/GameLaunch.prefab could not be loaded");
    co_return;
  }
  Engine::Instantiate(*launch);

  const bool logEnabled = settings && settings->IsLogEnabled;
  // Written before the switch is applied, so the notice goes out under the previous log state even
  // when logging is about to be turned off.
  Log::Error(logEnabled ? kLogOnNotice : kLogOffNotice);
  Log::SetEnabled(logEnabled);
  if (options.promotionLogStep) options.promotionLogStep();

  if (settings) {
    // The default is stored in the settings object itself, so later readers of that object see it
    // too.
    if (settings->CommandPostions.empty()) settings->CommandPostions = kLogSwitcherDefault;
    if (!settings->CommandPostions.empty())
      RuntimeDebug::CreateRuntimeCommand("LogSwitcher", settings->CommandPostions, [](bool on) { Log::SetEnabled(on); });
  }
  // Copied to a local so that the command's callback holds a plain bool and not a reference into
  // this coroutine's frame, which it can outlive.
  const bool withLua = options.withLua;
  RuntimeDebug::CreateRuntimeCommand("ConsoleServerSwitcher", kConsoleSwitcher,
                                     [withLua](bool on) { SwitchConsole(on, withLua); });
  if (options.promotionCallbackStep) options.promotionCallbackStep();
}

}  // namespace GameLaunchRoutine
