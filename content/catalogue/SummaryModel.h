#pragma once
// The server's catalogue of the main app and its sub-games. Load asks the
// catalogue server and falls back to the copy in the settings store, then to
// the catalogue files shipped with the app; the accepted catalogue is
// published as SummaryModel::Instance.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "content/catalogue/AppResInfo.h"
#include "content/catalogue/BannerInfo.h"
#include "content/downloads/ExtendResInfo.h"
#include "content/hotfix/HotfixInfo.h"
#include "content/paths/JsonRecord.h"
#include "content/catalogue/MainAppResInfo.h"
#include "engine/core/PerRun.h"
#include "engine/routine/Routine.h"

namespace MainApp {

class SummaryModel {
 public:
  JsonRecord::List<std::shared_ptr<BannerInfo>> banner;
  JsonRecord::List<std::string> gamelist;
  std::optional<std::string> appver;
  int32_t forceUpdate = 0;
  // Names of the features switched off while in review, tested by substring.
  std::optional<std::string> disableInReview;
  std::optional<std::string> upurl;
  std::optional<std::string> img_prefix;
  std::shared_ptr<MainAppResInfo> mainapp;
  // One entry per sub-game, by name.
  JsonRecord::Table<AppResInfo> gameconfig;
  std::shared_ptr<AssetBundleBrowser::AssetBundlePacker::HotfixInfo> hotfixInfo;
  std::shared_ptr<AssetBundleBrowser::AssetBundlePacker::ExtendResInfo> extendResInfo;
  std::optional<std::string> otherinfo;
  int64_t infoVersion = 0;

  static auto JsonFields() {
    using R = SummaryModel;
    return std::make_tuple(
        JsonRecord::Field("banner", &R::banner), JsonRecord::Field("gamelist", &R::gamelist),
        JsonRecord::Field("appver", &R::appver), JsonRecord::Field("forceUpdate", &R::forceUpdate),
        JsonRecord::Field("disableInReview", &R::disableInReview), JsonRecord::Field("upurl", &R::upurl),
        JsonRecord::Field("img_prefix", &R::img_prefix), JsonRecord::Field("mainapp", &R::mainapp),
        JsonRecord::Field("gameconfig", &R::gameconfig), JsonRecord::Field("hotfixInfo", &R::hotfixInfo),
        JsonRecord::Field("extendResInfo", &R::extendResInfo), JsonRecord::Field("otherinfo", &R::otherinfo),
        JsonRecord::Field("infoVersion", &R::infoVersion));
  }

  // The catalogue accepted last; none until the first.
  static inline Engine::PerRun<std::shared_ptr<SummaryModel>> Instance;
  // True from the first accepted catalogue or the first load whose sources all failed.
  static inline Engine::PerRun<bool> isLoadFinish{false};

  // Catalogue servers (settings): production, and the debug server a debug build asks.
  static inline Engine::PerRun<std::string> PRODUCTION_SERVER{"https://summary.arbo.example"};
  static inline Engine::PerRun<std::string> DEBUG_SERVER{"https://summary-debug.arbo.example"};
  static inline const std::string PLATFORM = "android";
  static constexpr int TIMEOUT_SECONDS = 5;

  // Test seams: when set, take an accepted catalogue's hot-fix package and the start of
  // the task loop instead of the background hot-fix tasks.
  static inline Engine::PerRun<std::function<void(const std::string& url, const std::string& luaCmd)>> AddHotfixTaskForTests;
  static inline Engine::PerRun<std::function<void()>> RunHotfixTasksForTests;

  // Built by the call, run by the caller; at its end Instance holds an accepted
  // catalogue or every source failed, and isLoadFinish is true.
  static Engine::Routine Load(std::string mainAppName);
  // Loads running now.
  static int LoadsRunning() { return sLoadsRunning; }

  // False when disableInReview is none or empty; else whether it contains featureName.
  bool DisabledThisInReview(const std::string& featureName) const;

 private:
  // Parses and publishes one catalogue text. origin: the URL it came from, or
  // kShippedOrigin; what leads to code counts only from a source the code rule takes.
  static bool HandleJson(const std::string& jsonContent, const std::string& origin);
  static inline const std::string kShippedOrigin = "shipped with the app";

  static inline Engine::PerRun<int> sLoadsRunning{0};
};

}  // namespace MainApp
