#pragma once
// How textures hold and sample their pixels; shared by the assets and the render device.

namespace Engine {

enum class TextureFormat { RGBA8 = 4, Alpha8 = 1 };
// Bytes per pixel of a format.
constexpr int BytesPerPixel(TextureFormat f) { return f == TextureFormat::Alpha8 ? 1 : 4; }

// Values as scripts write them.
enum class FilterMode { Point = 0, Bilinear = 1, Trilinear = 2 };
enum class TextureWrapMode { Repeat = 0, Clamp = 1 };

}  // namespace Engine
