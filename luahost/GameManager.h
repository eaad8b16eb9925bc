#pragma once
// The sub-game starter the container's scripts use: starts a sub-game's content
// and its Lua host, answers catalogue entries and local state, and gives the
// sub-game downloader the content address of a sub-game.
#include <functional>
#include <memory>
#include <string>

#include "content/catalogue/AppResInfo.h"
#include "content/catalogue/GameStateInfo.h"
#include "content/catalogue/LocalGameStateInfo.h"
#include "content/catalogue/SummaryModel.h"
#include "engine/core/Event.h"
#include "engine/routine/Routine.h"
#include "framework/core/MonoSingleton.h"

class GameManager : public MonoSingleton<GameManager> {
  ARBO_TYPE(GameManager, Engine::MonoBehaviour)
 public:
  using OnStartGameCallback = Engine::Event<>;

  std::shared_ptr<MainApp::LocalGameStateInfo> localGameStateInfo;  // set by the scripts
  std::function<void(float, float, float)> OnAssetBundleDownloadUpdate;
  OnStartGameCallback onStartGameCallback;

  static std::shared_ptr<MainApp::SummaryModel> SummaryInfo() { return MainApp::SummaryModel::Instance; }

  // Starts the start routine; returns at once.
  void StartGame(const std::string& gameName);
  // None without an entry (or without local state).
  std::shared_ptr<MainApp::GameStateInfo> GetGameStateInfo(const std::string& gameName) const;
  // Throws (an error in the calling script) for a game missing from the catalogue.
  std::shared_ptr<MainApp::AppResInfo> GetAppResInfo(const std::string& gameName) const;
  // url + "/"? + "game/" + gamename + "/" + version + "/AssetBundle/"; "" (logged) for an empty url.
  static std::string CalcAssetBundleDownloadURLBySubGame(const std::string& url, const std::string& gamename);

 protected:
  void Awake() override;

 private:
  Engine::Routine StartGameRoutine(std::string gameName);
};
