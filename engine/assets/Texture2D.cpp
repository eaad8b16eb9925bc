#include "engine/assets/Texture2D.h"

#include <climits>
#include <memory>

#include <stb/stb_image.h>

namespace Engine {

const TypeInfo& Texture2D::StaticType() {
  static const TypeInfo& t = TypeBuilder<Texture2D>("Texture2D").Done();
  return t;
}

Texture2D::Texture2D(int width, int height)
    : mWidth(width > 0 ? width : 0), mHeight(height > 0 ? height : 0),
      mPixels(static_cast<size_t>(mWidth) * static_cast<size_t>(mHeight) * 4, 0) {}

bool Texture2D::LoadImage(const std::vector<uint8_t>& data) {
  if (data.empty() || data.size() > static_cast<size_t>(INT_MAX)) return false;
  int w = 0, h = 0, channels = 0;
  std::unique_ptr<stbi_uc, void (*)(void*)> decoded(
      stbi_load_from_memory(data.data(), static_cast<int>(data.size()), &w, &h, &channels, 4), stbi_image_free);
  if (!decoded) return false;
  mWidth = w;
  mHeight = h;
  const stbi_uc* p = decoded.get();
  mPixels.assign(p, p + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  return true;
}

const char* Texture2D::LastDecodeError() {
  const char* reason = stbi_failure_reason();
  return reason ? reason : "unknown error";
}

}  // namespace Engine
