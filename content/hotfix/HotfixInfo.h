#pragma once
// The background hot-fix package a catalogue may name.
#include <optional>
#include <string>
#include <tuple>

#include "content/paths/JsonRecord.h"

namespace AssetBundleBrowser::AssetBundlePacker {

class HotfixInfo {
 public:
  // Full URL of a zip package; its last "/" segment is the file name.
  std::optional<std::string> url;
  // Lua text run once the package is in place.
  std::optional<std::string> luaCmd;

  static auto JsonFields() {
    return std::make_tuple(JsonRecord::Field("url", &HotfixInfo::url), JsonRecord::Field("luaCmd", &HotfixInfo::luaCmd));
  }
};

}  // namespace AssetBundleBrowser::AssetBundlePacker
