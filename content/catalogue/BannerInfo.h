#pragma once
// A banner picture of another app: in the catalogue the server's, in the local
// state the one cached on the device.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "content/paths/JsonRecord.h"

namespace MainApp {

class BannerInfo {
 public:
  // The app the banner belongs to; names its cache folder.
  std::optional<std::string> app = std::string();
  std::optional<std::string> url_prefix = std::string();
  std::optional<std::string> filename = std::string();
  int32_t version = 0;

  static auto JsonFields() {
    return std::make_tuple(JsonRecord::Field("app", &BannerInfo::app), JsonRecord::Field("url_prefix", &BannerInfo::url_prefix),
                           JsonRecord::Field("filename", &BannerInfo::filename),
                           JsonRecord::Field("version", &BannerInfo::version));
  }
};

}  // namespace MainApp
