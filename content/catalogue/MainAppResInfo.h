#pragma once
// The main app's entry in the catalogue.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "content/paths/JsonRecord.h"

namespace MainApp {

class MainAppResInfo {
 public:
  std::optional<std::string> minVersion;
  // Also the content version of a sub-game the catalogue has no entry for.
  int64_t version = 0;
  std::optional<std::string> md5_AssetBundle;
  std::optional<std::string> md5_ResourcesManifest_cfg;
  std::optional<std::string> url_prefix;
  std::optional<std::string> ab_urlprefix;

  static auto JsonFields() {
    using R = MainAppResInfo;
    return std::make_tuple(JsonRecord::Field("minVersion", &R::minVersion), JsonRecord::Field("version", &R::version),
                           JsonRecord::Field("md5_AssetBundle", &R::md5_AssetBundle),
                           JsonRecord::Field("md5_ResourcesManifest_cfg", &R::md5_ResourcesManifest_cfg),
                           JsonRecord::Field("url_prefix", &R::url_prefix), JsonRecord::Field("ab_urlprefix", &R::ab_urlprefix));
  }
};

}  // namespace MainApp
