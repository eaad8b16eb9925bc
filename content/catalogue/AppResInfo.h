/*
 * Holds plain data, with JsonFields pairing each JSON key with the member that carries its value.
 * GameStateInfo builds picture URLs from url_prefix and compares the versions inside icon and
 * adPic to decide what to fetch; the entry's own version takes no part in that.
 */
#pragma once
// One sub-game's entry in the catalogue.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "content/catalogue/AdPicInfo.h"
#include "content/catalogue/IconInfo.h"
#include "content/paths/JsonRecord.h"

namespace MainApp {

class AppResInfo {
 public:
  // The content version: a segment of the sub-game's content URL.
  int64_t version = 0;
  std::optional<std::string> minMainVersion;
  std::optional<std::string> md5_AssetBundle;
  std::optional<std::string> md5_ResourcesManifest_cfg;
  // May be null: DownloadIconOf then fetches no icon but still saves the local state.
  std::shared_ptr<IconInfo> icon;
  // In display order.
  JsonRecord::List<std::shared_ptr<AdPicInfo>> adPic;
  // Base URL of the sub-game's pictures.
  std::optional<std::string> url_prefix;
  std::optional<std::string> ab_urlprefix;
  std::optional<std::string> showName;

  // The keys are literal strings, so renaming a member leaves the JSON format as it is.
  static auto JsonFields() {
    using R = AppResInfo;
    return std::make_tuple(JsonRecord::Field("version", &R::version), JsonRecord::Field("minMainVersion", &R::minMainVersion),
                           JsonRecord::Field("md5_AssetBundle", &R::md5_AssetBundle),
                           JsonRecord::Field("md5_ResourcesManifest_cfg", &R::md5_ResourcesManifest_cfg),
                           JsonRecord::Field("icon", &R::icon), JsonRecord::Field("adPic", &R::adPic),
                           JsonRecord::Field("url_prefix", &R::url_prefix), JsonRecord::Field("ab_urlprefix", &R::ab_urlprefix),
                           JsonRecord::Field("showName", &R::showName));
  }
};

}  // namespace MainApp
