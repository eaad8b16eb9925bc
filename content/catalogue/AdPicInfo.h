#pragma once
// One ad picture of a sub-game, by position: in the catalogue the server's, in
// the local state the one cached on the device.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "content/paths/JsonRecord.h"

namespace MainApp {

class AdPicInfo {
 public:
  // "image" and "video" are the kinds the pictures tell apart.
  std::optional<std::string> type = std::string("image");
  std::optional<std::string> filename = std::string();
  int64_t version = 0;
  // Groups the pictures; a segment of their URL.
  std::optional<std::string> subtype = std::string();

  static auto JsonFields() {
    return std::make_tuple(JsonRecord::Field("type", &AdPicInfo::type), JsonRecord::Field("filename", &AdPicInfo::filename),
                           JsonRecord::Field("version", &AdPicInfo::version),
                           JsonRecord::Field("subtype", &AdPicInfo::subtype));
  }
};

}  // namespace MainApp
