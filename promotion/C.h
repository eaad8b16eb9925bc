/*
 * Gives code in the MoreGame namespace its own names for the tracking words held by G. Nothing is
 * defined anew: each member takes its value from the member of the same name in G, so a changed
 * word is changed there and both names follow.
 */
#pragma once
// The words of the tracking reports: the framework's own (G).
#include <string>

#include "framework/core/G.h"

namespace MoreGame {

// The strings are declared as references, so where G holds a std::string the name here stands for
// that very object and no second copy exists. Being inline, they can sit in this header and still
// be one definition across the program.
class C {
 public:
  static inline const std::string& AD_ACTION_GET = G::AD_ACTION_GET;
  static inline const std::string& AD_ACTION_BUFFER = G::AD_ACTION_BUFFER;
  static inline const std::string& AD_ACTION_SHOW = G::AD_ACTION_SHOW;
  static inline const std::string& AD_ACTION_CLICK = G::AD_ACTION_CLICK;
  static inline const std::string& AD_ACTION_INSTALL = G::AD_ACTION_INSTALL;
  static inline const std::string& GAME_ACTION_LAUNCH = G::GAME_ACTION_LAUNCH;
  static inline const std::string& GAME_ACTION_INSTALL = G::GAME_ACTION_INSTALL;
  static inline const std::string& GAME_ACTION_ACTIVE = G::GAME_ACTION_ACTIVE;
  static inline const std::string& GAME_ACTION_SESSION_IN = G::GAME_ACTION_SESSION_IN;
  static inline const std::string& GAME_ACTION_SESSION_OUT = G::GAME_ACTION_SESSION_OUT;
  static inline const std::string& AD_SOURCE_INNER = G::AD_SOURCE_INNER;
  static inline const std::string& AD_SOURCE_OUTER = G::AD_SOURCE_OUTER;
  static inline const std::string& AD_SOURCE_MOREGAME = G::AD_SOURCE_MOREGAME;
  static inline const std::string& AD_SHOW_TYPE_SPLASH = G::AD_SHOW_TYPE_SPLASH;
  static inline const std::string& AD_SHOW_TYPE_BANNER = G::AD_SHOW_TYPE_BANNER;
  static inline const std::string& AD_SHOW_TYPE_INTER = G::AD_SHOW_TYPE_INTER;
  static inline const std::string& AD_SHOW_TYPE_VIDEO = G::AD_SHOW_TYPE_VIDEO;
  static inline const std::string& AD_SHOW_TYPE_FLOAT = G::AD_SHOW_TYPE_FLOAT;
  static inline const std::string& AD_SHOW_TYPE_MOREGAME_BUTTON_MAIN_ENTRY = G::AD_SHOW_TYPE_MOREGAME_BUTTON_MAIN_ENTRY;
  static inline const std::string& AD_SHOW_TYPE_MOREGAME_BUTTON_GAME_OWN = G::AD_SHOW_TYPE_MOREGAME_BUTTON_GAME_OWN;
  static inline const std::string& AD_SHOW_TYPE_MOREGAME_PROMOTION = G::AD_SHOW_TYPE_MOREGAME_PROMOTION;
  // Unlike the strings this is a compile-time copy, which works only while G's value is itself a
  // constant expression.
  static constexpr int CACHE_DATA_HOURS = G::CACHE_DATA_HOURS;
};

}  // namespace MoreGame
