#pragma once
// A sub-game's install state, as the Lua scripts set it (stored as its number).
#include <cstdint>

namespace MainApp {

enum class GameState : int32_t { NotInstall = 0, CanUpdate = 1, Latest = 2 };

}  // namespace MainApp
