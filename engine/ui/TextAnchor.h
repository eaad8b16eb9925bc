#pragma once
#include <cstdint>

#include "engine/core/EnumNames.h"

namespace Engine {

// Where content sits in a rectangle: row (upper, middle, lower) by column (left,
// center, right). Layout groups align their children by it, texts their lines.
enum class TextAnchor : int32_t {
  UpperLeft = 0, UpperCenter = 1, UpperRight = 2,
  MiddleLeft = 3, MiddleCenter = 4, MiddleRight = 5,
  LowerLeft = 6, LowerCenter = 7, LowerRight = 8,
};
constexpr auto EnumNamesOf(TextAnchor) {
  using enum TextAnchor;
  return EnumTable<TextAnchor>({{UpperLeft, "UpperLeft"}, {UpperCenter, "UpperCenter"}, {UpperRight, "UpperRight"},
                                {MiddleLeft, "MiddleLeft"}, {MiddleCenter, "MiddleCenter"},
                                {MiddleRight, "MiddleRight"}, {LowerLeft, "LowerLeft"},
                                {LowerCenter, "LowerCenter"}, {LowerRight, "LowerRight"}});
}

}  // namespace Engine
