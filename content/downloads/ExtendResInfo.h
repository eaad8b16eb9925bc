/*
 * Holds the catalogue record of an extra file as plain data, with JsonFields tying each JSON key
 * to its member and EnumNamesOf giving the update kinds their text names.
 */
#pragma once
// One extra resource file and where it goes on the device.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "content/paths/JsonRecord.h"
#include "engine/core/EnumNames.h"

namespace AssetBundleBrowser::AssetBundlePacker {

class ExtendResInfo {
 public:
  enum class UpdateType : int32_t { None = 0, Delete = 1, Update = 2 };
  // Being a friend defined inside the class, it is found only by argument-dependent lookup through
  // the nested enum's type.
  friend constexpr auto EnumNamesOf(UpdateType) {
    using enum UpdateType;
    return Engine::EnumTable<UpdateType>({{None, "None"}, {Delete, "Delete"}, {Update, "Update"}});
  }

  std::optional<std::string> url;
  // Full local path of the file.
  std::optional<std::string> localPath;
  int64_t version = 0;
  std::optional<std::string> md5;
  UpdateType updateType = UpdateType::None;

  static auto JsonFields() {
    using R = ExtendResInfo;
    // The quoted names are the keys in the JSON text, separate from the C++ member names.
    return std::make_tuple(JsonRecord::Field("url", &R::url), JsonRecord::Field("localPath", &R::localPath),
                           JsonRecord::Field("version", &R::version), JsonRecord::Field("md5", &R::md5),
                           JsonRecord::Field("updateType", &R::updateType));
  }
};

}  // namespace AssetBundleBrowser::AssetBundlePacker
