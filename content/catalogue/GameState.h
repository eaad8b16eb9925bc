#pragma once
// A sub-game's install state, as the Lua scripts set it (stored as its number).
#include <cstdint>

#include "engine/core/EnumNames.h"

namespace MainApp {

enum class GameState : int32_t { NotInstall = 0, CanUpdate = 1, Latest = 2 };

constexpr auto EnumNamesOf(GameState) {
  using enum GameState;
  return Engine::EnumTable<GameState>({{NotInstall, "NotInstall"}, {CanUpdate, "CanUpdate"}, {Latest, "Latest"}});
}

}  // namespace MainApp
