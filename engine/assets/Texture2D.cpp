#include "engine/assets/Texture2D.h"

#include <climits>
#include <memory>
#include <string>

#include <stb/stb_image.h>

#include "engine/core/Format.h"
#include "engine/core/Limits.h"
#include "engine/core/Log.h"

namespace Engine {

namespace {
// Our own reason for the last failed decode on this thread; empty: ask stb_image.
thread_local std::string tDecodeError;
}  // namespace

const TypeInfo& Texture2D::StaticType() {
  static const TypeInfo& t = TypeBuilder<Texture2D>("Texture2D").Done();
  return t;
}

Texture2D::Texture2D(int width, int height, TextureFormat format)
    : mWidth(width > 0 ? width : 0), mHeight(height > 0 ? height : 0), mFormat(format),
      mPixels(static_cast<size_t>(mWidth) * static_cast<size_t>(mHeight) * (format == TextureFormat::Alpha8 ? 1 : 4),
              0) {}

bool Texture2D::LoadImage(const std::vector<uint8_t>& data) {
  tDecodeError.clear();
  if (data.empty() || data.size() > static_cast<size_t>(INT_MAX)) return false;
  int w = 0, h = 0, channels = 0;
  // A few hundred bytes can declare a picture of gigabytes: the size is checked before decoding.
  const int side = Limits::imageSide.load();
  if (stbi_info_from_memory(data.data(), static_cast<int>(data.size()), &w, &h, &channels) && (w > side || h > side)) {
    tDecodeError = "the picture declares " + Format::Int(w) + "x" + Format::Int(h) +
                   " pixels; the bound (limits.imageSide) is " + Format::Int(side) + " a side";
    Log::Error("Texture2D.LoadImage: " + tDecodeError);
    return false;
  }
  std::unique_ptr<stbi_uc, void (*)(void*)> decoded(
      stbi_load_from_memory(data.data(), static_cast<int>(data.size()), &w, &h, &channels, 4), stbi_image_free);
  if (!decoded) return false;
  mWidth = w;
  mHeight = h;
  mFormat = TextureFormat::RGBA32;
  const stbi_uc* p = decoded.get();
  mPixels.assign(p, p + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  return true;
}

const char* Texture2D::LastDecodeError() {
  if (!tDecodeError.empty()) return tDecodeError.c_str();
  const char* reason = stbi_failure_reason();
  return reason ? reason : "unknown error";
}

}  // namespace Engine
