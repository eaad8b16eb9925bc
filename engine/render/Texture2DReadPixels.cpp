// Texture2D::ReadPixels lives here: it reads the render device, which
// engine/assets knows nothing of.
#include <cmath>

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
  // What was read starts where the source met the target; copy what fits here.
  const int offsetX = std::max(0, -x), offsetY = std::max(0, -y);
  bool any = false;
  for (int row = 0; row < read.height; ++row) {
    for (int col = 0; col < read.width; ++col) {
      const int tx = destX + offsetX + col, ty = destY + offsetY + row;
      if (tx < 0 || ty < 0 || tx >= mWidth || ty >= mHeight) continue;
      const Color32 c = read.At(col, row);
      uint8_t* p = mPixels.data() + (static_cast<size_t>(mHeight - 1 - ty) * static_cast<size_t>(mWidth) + static_cast<size_t>(tx)) * 4;
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
      p[3] = c.a;
      MarkChanged(tx, mHeight - 1 - ty, tx + 1, mHeight - ty);
      any = true;
    }
  }
  return any;
}

}  // namespace Engine
