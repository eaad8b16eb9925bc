#pragma once
// The words of the tracking reports (the same words stand in G).
#include <string>

namespace MoreGame {

class C {
 public:
  static inline const std::string AD_ACTION_GET = "get";
  static inline const std::string AD_ACTION_BUFFER = "buffer";
  static inline const std::string AD_ACTION_SHOW = "show";
  static inline const std::string AD_ACTION_CLICK = "click";
  static inline const std::string AD_ACTION_INSTALL = "install";
  static inline const std::string GAME_ACTION_LAUNCH = "launch";
  static inline const std::string GAME_ACTION_INSTALL = "install";
  static inline const std::string GAME_ACTION_ACTIVE = "active";
  static inline const std::string GAME_ACTION_SESSION_IN = "sessionIn";
  static inline const std::string GAME_ACTION_SESSION_OUT = "sessionOut";
  static inline const std::string AD_SOURCE_INNER = "inner";
  static inline const std::string AD_SOURCE_OUTER = "outer";
  static inline const std::string AD_SOURCE_MOREGAME = "moregame";
  static inline const std::string AD_SHOW_TYPE_SPLASH = "splash";
  static inline const std::string AD_SHOW_TYPE_BANNER = "banner";
  static inline const std::string AD_SHOW_TYPE_INTER = "inter";
  static inline const std::string AD_SHOW_TYPE_VIDEO = "video";
  static inline const std::string AD_SHOW_TYPE_FLOAT = "float";
  static inline const std::string AD_SHOW_TYPE_MOREGAME_BUTTON_MAIN_ENTRY = "moregame_butt_main_entry";
  static inline const std::string AD_SHOW_TYPE_MOREGAME_BUTTON_GAME_OWN = "moregame_butt_game_own";
  static inline const std::string AD_SHOW_TYPE_MOREGAME_PROMOTION = "moregame_promotion";
  static constexpr int CACHE_DATA_HOURS = 24;
};

}  // namespace MoreGame
