/*
 * Hosts the Lua scripts of the current sub-game and rebuilds their environment when the game
 * folder changes. CurrentGameFolder records which folder the environment belongs to: Init and
 * RestartGame copy it from ResourcesManager, and CustomLoader reads it through gamePathFolder. It
 * must therefore be set before any script is loaded.
 */
#include "luahost/XLuaManager.h"

#include "content/packages/AssetBundleSubGameManager.h"
#include "content/packages/ResourcesManager.h"
#include "framework/core/SettingReader.h"
#include "luahost/XLuaBaseManager.inl"

const Engine::TypeInfo& XLuaManager::StaticType() {
  static const auto& t = Engine::TypeBuilder<XLuaManager>("XLuaManager").Done();
  return t;
}

void XLuaManager::Init() {
  if (ResourcesManager::GAME_FOLDER.empty()) {
    const SettingAsset* settings = SettingReader::ScriptableObject();
    if (settings) ResourcesManager::SetGameFolderName(settings->GameName);
    else Engine::Log::Error("XLuaManager: no settings asset, so no game folder for the sub-game scripts");
  }
  CurrentGameFolder = ResourcesManager::GAME_FOLDER;
  XLuaBaseManager<XLuaManager>::Init();
}

Engine::Routine XLuaManager::RestartGame() {
  // The routine may run for another component: it must not outlive this host.
  Engine::Ref<XLuaManager> self(this);
  if (CurrentGameFolder != ResourcesManager::GAME_FOLDER) {
    CurrentGameFolder = ResourcesManager::GAME_FOLDER;
    // The old environment goes before the wait, so luaEnv is empty until the content launch is
    // over and BuildEnv runs.
    Dispose();
    Engine::WaitUntil launched([] {
      AssetBundleSubGameManager* content = AssetBundleSubGameManager::Instance();
      // Without a content manager there is nothing to wait for, so the routine goes on.
      return !content || content->WaitForLaunch();
    });
    co_await launched;
    // The host may have been destroyed during the wait; the members used below would then be gone.
    if (!self) co_return;
    BuildEnv();
    // CommonMain has to run before FetchGlobals, which looks up global functions, and the game
    // scripts start last.
    LoadScript(commonMainScriptName);
    FetchGlobals();
    StartGameScripts();
  }
  Engine::NextFrame next;
  co_await next;
}

void XLuaManager::QuitGame() { CurrentGameFolder = ""; }

std::optional<std::string> XLuaManager::CustomLoader(std::string& filepath) {
  using XLuaHost::ScriptSource;
  const std::string path = XLuaHost::ModulePath(filepath);
  const std::string file = path + ".lua.txt";
  // For module "ui.Shop" and game folder "Demo" the places are
  // "Assets/Game/Demo/LuaScripts/ui/Shop.lua.txt", then "LuaScripts/ui/Shop.lua" with the default
  // framework folder, then "ui/Shop.lua.txt". A sub-game can thus override a built-in script.
  const std::vector<XLuaHost::ScriptPlace> places = {
      {ScriptSource::SubGameContent, gamePathFolder() + file},
      {ScriptSource::BuiltIn, frameworkPathFolder + path + ".lua"},
      {ScriptSource::SubGameContent, file},
  };
  XLuaHost::FoundScript found = XLuaHost::FindScript(places, file);
  filepath = file;
  return found.text;
}

Engine::Lua::LuaEnv::Loader XLuaManager::GetCustomLoader() {
  return [](std::string& path) { return CustomLoader(path); };
}

// After StaticType: the members name it.
template class XLuaBaseManager<XLuaManager>;
