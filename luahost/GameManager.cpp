/*
 * Brings a sub-game up in a coroutine and answers lookups about it from the shared catalogue.
 * Starting a game sets the content folder, relaunches the content manager, waits for its outcome,
 * restarts the Lua host and, a frame later, raises onStartGameCallback. The catalogue is fetched
 * through SummaryInfo on each call, so answers follow whichever summary is current. Download
 * addresses are offered to other code through a hook in Common that Awake fills.
 */
#include "luahost/GameManager.h"

#include <stdexcept>

#include "content/packages/AssetBundleSubGameManager.h"
#include "content/paths/Common.h"
#include "content/packages/ResourcesManager.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "luahost/XLuaManager.h"

const Engine::TypeInfo& GameManager::StaticType() {
  static const Engine::TypeInfo& type = Engine::TypeBuilder<GameManager>("GameManager").Done();
  return type;
}

void GameManager::Awake() {
  MonoSingleton<GameManager>::Awake();
  // A static function is stored, so the hook holds no pointer to this component.
  Common::GetAssetBundleDownloadURLBySubGameFunc = &GameManager::CalcAssetBundleDownloadURLBySubGame;
}

void GameManager::StartGame(const std::string& gameName) { StartCoroutine(StartGameRoutine(gameName)); }

// The name is taken by value because the coroutine outlives StartGame's argument; a reference
// could dangle after the first suspension.
Engine::Routine GameManager::StartGameRoutine(std::string gameName) {
  ResourcesManager::SetGameFolderName(gameName);
  AssetBundleSubGameManager* content = AssetBundleSubGameManager::Instance();
  if (content) content->Relaunch(gameName, false);
  // Ready or failed: the scripts read the outcome from the content manager.
  auto isLaunched = [] {
    // The manager is looked up again on each poll, and a missing one counts as launched, so the
    // wait cannot hang on it.
    AssetBundleSubGameManager* m = AssetBundleSubGameManager::Instance();
    return !m || m->WaitForLaunch();
  };
  // A game that is already up takes no frame here.
  if (!isLaunched()) {
    Engine::WaitUntil launched(isLaunched);
    co_await launched;
  }
  if (XLuaManager* host = XLuaManager::Instance()) {
    Engine::Routine restart = host->RestartGame();
    co_await restart;
  }
  co_await Engine::NextFrame{};
  if (onStartGameCallback.HasHandlers()) onStartGameCallback.Invoke();
}

std::shared_ptr<MainApp::GameStateInfo> GameManager::GetGameStateInfo(const std::string& gameName) const {
  return localGameStateInfo ? localGameStateInfo->GetGameStateInfo(gameName) : nullptr;
}

std::shared_ptr<MainApp::AppResInfo> GameManager::GetAppResInfo(const std::string& gameName) const {
  const auto summary = SummaryInfo();
  if (summary && summary->gameconfig) {
    // An entry that exists but is null is returned as null; only a missing one throws.
    if (const std::shared_ptr<MainApp::AppResInfo>* entry = summary->gameconfig->Find(gameName)) return *entry;
  }
  throw std::out_of_range("GameManager.GetAppResInfo: no catalogue entry for game \"" + gameName + "\"");
}

std::string GameManager::CalcAssetBundleDownloadURLBySubGame(const std::string& url, const std::string& gamename) {
  if (url.empty()) {
    Engine::Log::Error("GameManager.CalcAssetBundleDownloadURLBySubGame: empty base address for game " +
                       Engine::Log::Quote(gamename));
    return {};
  }
  const std::string base = url.back() == '/' ? url : url + "/";
  int64_t version = 0;
  const auto summary = SummaryInfo();
  const std::shared_ptr<MainApp::AppResInfo>* entry =
      summary && summary->gameconfig ? summary->gameconfig->Find(gamename) : nullptr;
  // The game's own version wins, then the main app's, then 0. With base "cdn", game "chess" and
  // version 12 the result is "cdn/game/chess/12/AssetBundle/".
  if (entry && *entry) {
    version = (*entry)->version;
  } else if (summary && summary->mainapp) {
    version = summary->mainapp->version;
  }
  return base + "game/" + gamename + "/" + Engine::Format::Int(version) + "/AssetBundle/";
}
