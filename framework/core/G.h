#pragma once
// Values several parts share: ready-made waits, limits, server addresses and
// the vocabulary of the tracking reports.
#include <cstdint>
#include <string>

#include "engine/core/PerRun.h"
#include "engine/routine/Routine.h"

class G {
 public:
  G() = default;

  // Shared waits in scaled game time: co_await G::OneSecond;
  static inline const Engine::WaitForSeconds QuarterSeconds{0.25f};
  static inline const Engine::WaitForSeconds HalfSeconds{0.5f};
  static inline const Engine::WaitForSeconds OneSecond{1.0f};
  static inline const Engine::WaitForSeconds TwoSeconds{2.0f};
  static inline const Engine::WaitForSeconds ThreeSeconds{3.0f};
  static inline const Engine::WaitForSeconds FiveSeconds{5.0f};
  static inline const Engine::WaitForSeconds TenSeconds{10.0f};

  // Download speed limit in KB/s of the background transfers.
  static inline Engine::PerRun<int64_t> SPEED_LIMITATION{400};
  // Age in hours up to which a cached file counts as fresh.
  static constexpr int CACHE_DATA_HOURS = 24;
  static inline const std::string FrameworkLuaScriptsPath = "TGLibraryArboHollin/XLua/LuaScripts/";

  // Servers (plain HTTP).
  static inline const std::string PROMOTE_HOST = "http://promote.arbo.example";
  static inline const std::string MOREGAME_HOST = "http://moregame.arbo.example";
  static inline const std::string REPORT_HOST = "http://report.arbo.example";

  static inline const std::string BASE_PROMOTE_URL = PROMOTE_HOST + "/promote_app";
  static inline const std::string AD_ICON_ENTRY_URL = PROMOTE_HOST + "/promote_app/more/icon_info/v1";
  static inline const std::string AD_URL_INTERSITIAL = PROMOTE_HOST + "/promote_app/cross/ad_info/v1";
  static inline const std::string BASE_URL = MOREGAME_HOST;
  static inline const std::string AD_URL_MANAGE_INFO = MOREGAME_HOST + "/moregame_manage/app/an/ad_manage_info/v0827";
  static inline const std::string REPORT_BASE_URL = REPORT_HOST + "/v2";
  static inline const std::string REPORT_URL_AD = REPORT_HOST + "/v2/promo";
  static inline const std::string DEFAULT_URL_IOS = "https://store.arbo.example/ios/developer/arbo-kids";
  static inline const std::string DEFAULT_URL_IOS_EDU = "https://store.arbo.example/ios/developer/arbo-edu";
  static inline const std::string DEVELOPER_PAGE_ANDROID = "https://store.arbo.example/android/developer/arbo-kids";

  // Report vocabulary.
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

  // False for a missing file; else whether its last write is at most
  // CACHE_DATA_HOURS ago (a write in the future counts as fresh).
  static bool IsCacheValid(const std::string& path);
  // Today's local date as "2024-3-5".
  static std::string GetDateString();
  // The store page of this app: the developer page for the "google" channel,
  // else the market link of the bundle id.
  static std::string DEFAULT_URL_ANDROID();
};
