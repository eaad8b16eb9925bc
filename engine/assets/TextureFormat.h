#pragma once
// How textures hold and sample their pixels; shared by the assets and the render device.
#include "engine/core/EnumNames.h"

namespace Engine {

enum class TextureFormat { Alpha8 = 1, RGBA8 = 4 };
constexpr auto EnumNamesOf(TextureFormat) {
  using enum TextureFormat;
  return EnumTable<TextureFormat>({{Alpha8, "Alpha8"}, {RGBA8, "RGBA8"}});
}
// Bytes per pixel of a format.
constexpr int BytesPerPixel(TextureFormat f) { return f == TextureFormat::Alpha8 ? 1 : 4; }

// Values as scripts write them.
enum class FilterMode { Point = 0, Bilinear = 1, Trilinear = 2 };
constexpr auto EnumNamesOf(FilterMode) {
  using enum FilterMode;
  return EnumTable<FilterMode>({{Point, "Point"}, {Bilinear, "Bilinear"}, {Trilinear, "Trilinear"}});
}
enum class TextureWrapMode { Repeat = 0, Clamp = 1 };
constexpr auto EnumNamesOf(TextureWrapMode) {
  using enum TextureWrapMode;
  return EnumTable<TextureWrapMode>({{Repeat, "Repeat"}, {Clamp, "Clamp"}});
}

}  // namespace Engine
