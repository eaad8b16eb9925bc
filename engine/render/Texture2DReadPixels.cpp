// Texture2D::ReadPixels lives here: it reads the render device, which
// engine/assets knows nothing of.
#include <cmath>
#include <cstring>

#include "engine/assets/Texture2D.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"

namespace Engine {

bool Texture2D::ReadPixels(const Rect& source, int destX, int destY) {
  const int x = static_cast<int>(std::lround(source.x)), y = static_cast<int>(std::lround(source.y));
  const int w = static_cast<int>(std::lround(source.width)), h = static_cast<int>(std::lround(source.height));
  if (w < 1 || h < 1 || mFormat != TextureFormat::RGBA8) return false;
  // Its pixels may be gone (the device has them): nothing to write into.
  if (!mReadable || !HasPixels()) {
    RefuseUnreadable(*this, "ReadPixels");
    return false;
  }
  const PixelImage read = RenderSystem::Get().ReadTarget(RenderTexture::active(), {x, y, w, h});
  if (read.Empty()) return false;
  // What was read starts where the source met the target; copy what fits here, a row
  // span at a time (rows from the top on both sides).
  const int offsetX = std::max(0, -x), offsetY = std::max(0, -y);
  const int left = destX + offsetX, bottom = destY + offsetY;
  const int x0 = std::max(left, 0), x1 = std::min(left + read.width, mWidth);
  const int y0 = std::max(bottom, 0), y1 = std::min(bottom + read.height, mHeight);
  if (x1 <= x0 || y1 <= y0) return false;
  const size_t span = static_cast<size_t>(x1 - x0) * 4;
  for (int ty = y0; ty < y1; ++ty) {
    const int row = ty - bottom;  // from the bottom of what was read
    const uint8_t* from = read.rgba.data() +
                          (static_cast<size_t>(read.height - 1 - row) * static_cast<size_t>(read.width) +
                           static_cast<size_t>(x0 - left)) * 4;
    uint8_t* to = mPixels.data() + (static_cast<size_t>(mHeight - 1 - ty) * static_cast<size_t>(mWidth) +
                                    static_cast<size_t>(x0)) * 4;
    std::memcpy(to, from, span);
  }
  MarkChanged(x0, mHeight - y1, x1, mHeight - y0);
  return true;
}

}  // namespace Engine
