#pragma once
#include <cstdint>
#include <vector>

#include "engine/render/RenderTypes.h"

namespace Engine {

// RGBA8 pixels read back from a target: rows from the top, as PNG files hold them.
struct PixelImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;

  bool Empty() const { return width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4; }
  // x, y from the bottom-left, as screen points count; transparent black outside.
  Color32 At(int x, int y) const {
    if (Empty() || x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
    const uint8_t* p = rgba.data() + (static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return {p[0], p[1], p[2], p[3]};
  }
};

}  // namespace Engine
