#pragma once
#include <cstdint>

#include "engine/core/EnumNames.h"

// Which sources the loading facade may use.
enum class LoadPatternEnum : int32_t {
  AssetBundle = 0,      // content packages only
  Original = 1,         // built-in resources only
  StreamingAssets = 2,  // no source: nothing loads
  All = 3,              // content packages, then built-in resources
};

constexpr auto EnumNamesOf(LoadPatternEnum) {
  using enum LoadPatternEnum;
  return Engine::EnumTable<LoadPatternEnum>(
      {{AssetBundle, "AssetBundle"}, {Original, "Original"}, {StreamingAssets, "StreamingAssets"}, {All, "All"}});
}
