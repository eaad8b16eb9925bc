#pragma once
// The ad class of the native plug-in: Chartboost ads at named levels and ad switches.
#include <string>

#include "engine/core/EnumNames.h"
#include "engine/core/PerRun.h"

namespace TAVRO {

class QVAdUtils {
 public:
  enum class ChartboostLevel : int {
    LEVEL_START_UP = 0,
    LEVEL_CLICK_PLAY_BUTTON = 1,
    LEVEL_RESUME = 2,
    LEVEL_PICTURE = 3,
    LEVEL_LOADING_IN_GAME = 4,
    LEVEL_LOADING_OUT_GAME = 5,
  };
  friend constexpr auto EnumNamesOf(ChartboostLevel) {
    using enum ChartboostLevel;
    return Engine::EnumTable<ChartboostLevel>({{LEVEL_START_UP, "LEVEL_START_UP"},
                                               {LEVEL_CLICK_PLAY_BUTTON, "LEVEL_CLICK_PLAY_BUTTON"},
                                               {LEVEL_RESUME, "LEVEL_RESUME"},
                                               {LEVEL_PICTURE, "LEVEL_PICTURE"},
                                               {LEVEL_LOADING_IN_GAME, "LEVEL_LOADING_IN_GAME"},
                                               {LEVEL_LOADING_OUT_GAME, "LEVEL_LOADING_OUT_GAME"}});
  }

  static constexpr int ACTION_VOID_SHOW_CHARTBOOST = 2000;
  static constexpr int ACTION_VOID_SET_AD_SWITCH = 2100;

  // For scripts only; nothing here reads it.
  static inline Engine::PerRun<bool> IOSInGameEnabled{false};

  // No answer, no log.
  static void CallAction_Void(int actiontype, const std::string& param);
  static void ShowChartboost(ChartboostLevel location);
  static void SetAdSwitch(const std::string& switchTag);
};

}  // namespace TAVRO
