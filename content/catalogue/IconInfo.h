#pragma once
// A sub-game's icon picture: in the catalogue the server's, in the local state
// the one cached on the device.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "content/paths/JsonRecord.h"

namespace MainApp {

class IconInfo {
 public:
  std::optional<std::string> filename = std::string();
  int64_t version = 0;

  static auto JsonFields() {
    return std::make_tuple(JsonRecord::Field("filename", &IconInfo::filename),
                           JsonRecord::Field("version", &IconInfo::version));
  }
};

}  // namespace MainApp
