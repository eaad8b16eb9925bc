#pragma once
// The main app's local state; kept for the Lua scripts.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "content/paths/JsonRecord.h"

namespace MainApp {

class MainAppStateInfo {
 public:
  std::optional<std::string> minVersion;
  int64_t version = 0;

  static auto JsonFields() {
    return std::make_tuple(JsonRecord::Field("minVersion", &MainAppStateInfo::minVersion),
                           JsonRecord::Field("version", &MainAppStateInfo::version));
  }
};

}  // namespace MainApp
