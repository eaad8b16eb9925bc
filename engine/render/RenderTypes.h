#pragma once
// The values the render device and the draw list share: vertices, texture
// formats and sampling, blend, depth and stencil states, pixel rectangles.
#include <algorithm>
#include <cstdint>

#include "engine/assets/TextureFormat.h"
#include "engine/core/Math.h"

namespace Engine {

// A colour in bytes, as vertices carry it.
struct Color32 {
  uint8_t r = 255, g = 255, b = 255, a = 255;
  bool operator==(const Color32&) const = default;
  // NaN counts as 0, so no cast sees it.
  static uint8_t Byte(float v) { return v > 0 ? static_cast<uint8_t>(std::min(v, 1.0f) * 255.0f + 0.5f) : 0; }
  static Color32 Of(const Color& c) { return {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)}; }
  Color ToColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
};

// One vertex of every draw: 24 bytes.
struct Vertex {
  Vector3 position{0, 0, 0};
  Vector2 uv{0, 0};
  Color32 color;
};
static_assert(sizeof(Vertex) == 24);

// Pixels of a target from its bottom-left corner.
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PixelRect&) const = default;
  bool Empty() const { return width <= 0 || height <= 0; }
};

enum class BlendMode { Opaque, Alpha, Premultiplied, Additive, Multiply };

enum class CompareFunction { Disabled = 0, Never = 1, Less = 2, Equal = 3, LessEqual = 4, Greater = 5,
                             NotEqual = 6, GreaterEqual = 7, Always = 8 };
enum class StencilOp { Keep = 0, Zero = 1, Replace = 2, IncrementSaturate = 3, DecrementSaturate = 4,
                       Invert = 5, IncrementWrap = 6, DecrementWrap = 7 };

// Stencil test and write, as masks need them. Disabled: the stencil is neither
// tested nor written.
struct StencilState {
  CompareFunction compare = CompareFunction::Disabled;
  uint8_t reference = 0;
  uint8_t readMask = 255;
  uint8_t writeMask = 255;
  StencilOp pass = StencilOp::Keep;
  StencilOp fail = StencilOp::Keep;
  StencilOp depthFail = StencilOp::Keep;
  bool operator==(const StencilState&) const = default;
  bool enabled() const { return compare != CompareFunction::Disabled; }
};

// Which colour channels a draw writes (bits: red 8, green 4, blue 2, alpha 1).
enum ColorWriteMask : uint8_t { kColorWriteNone = 0, kColorWriteAll = 15 };

struct RenderState {
  BlendMode blend = BlendMode::Alpha;
  bool depthWrite = false;
  CompareFunction depthTest = CompareFunction::LessEqual;
  StencilState stencil;
  uint8_t colorMask = kColorWriteAll;
  bool operator==(const RenderState&) const = default;
};

enum class Primitive { Triangles, Lines };

}  // namespace Engine
