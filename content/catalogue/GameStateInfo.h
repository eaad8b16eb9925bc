#pragma once
// One sub-game's local state: install state, version, display name and the
// pictures cached for it. Records are held by std::shared_ptr (the state file's
// reader, the Lua scripts), which the picture routines keep while they run.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "content/catalogue/AdPicInfo.h"
#include "content/catalogue/GameState.h"
#include "content/catalogue/IconInfo.h"
#include "content/paths/JsonRecord.h"
#include "engine/assets/Texture2D.h"
#include "engine/core/Event.h"
#include "engine/routine/Routine.h"

namespace MainApp {

class GameStateInfo : public std::enable_shared_from_this<GameStateInfo> {
 public:
  // The key under which the record is stored.
  std::optional<std::string> gameName;
  // A GameState value.
  int32_t gameState = static_cast<int32_t>(GameState::NotInstall);
  bool isNewGame = false;
  std::optional<std::string> showName;
  int64_t version = 0;
  std::shared_ptr<IconInfo> iconInfo = std::make_shared<IconInfo>();
  // By position, as the catalogue lists them.
  JsonRecord::List<std::shared_ptr<AdPicInfo>> adPic = std::vector<std::shared_ptr<AdPicInfo>>{};

  // Not stored.
  Engine::Event<std::string> OnGameStateChangeCallback;
  Engine::Event<std::shared_ptr<IconInfo>> OnIconDownloadCallback;
  Engine::Event<std::shared_ptr<AdPicInfo>, int> OnAdPicDownloadCallback;

  static auto JsonFields() {
    using R = GameStateInfo;
    return std::make_tuple(JsonRecord::Field("gameName", &R::gameName), JsonRecord::Field("gameState", &R::gameState),
                           JsonRecord::Field("isNewGame", &R::isNewGame), JsonRecord::Field("showName", &R::showName),
                           JsonRecord::Field("version", &R::version), JsonRecord::Field("iconInfo", &R::iconInfo),
                           JsonRecord::Field("adPic", &R::adPic));
  }

  GameState GetGameState() const { return static_cast<GameState>(gameState); }
  // Stores the state and raises OnGameStateChangeCallback, also when it did not change.
  void SetGameState(GameState state);

  // The cached icon; none when missing or not a picture.
  std::shared_ptr<Engine::Texture2D> GetIcon();
  // Routines, run by the caller: fetch the icon or the ad pictures when the
  // catalogue's version is newer or the file is missing, record and announce
  // them, and save the local state.
  Engine::Routine DownloadIcon();
  Engine::Routine DownloadAdPic();

  // The record's name, "" when none.
  std::string Name() const { return gameName.value_or(""); }

 private:
  static Engine::Routine DownloadIconOf(std::shared_ptr<GameStateInfo> self);
  static Engine::Routine DownloadAdPicOf(std::shared_ptr<GameStateInfo> self);
};

}  // namespace MainApp
