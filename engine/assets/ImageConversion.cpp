/*
 * Encodes a texture to PNG in memory through stb_image_write, whose write callback appends to the
 * result vector.
 */
#include "engine/assets/ImageConversion.h"

#include <stb/stb_image_write.h>

namespace Engine::ImageConversion {

std::vector<uint8_t> EncodeToPNG(const Texture2D& texture) {
  std::vector<uint8_t> out;
  if (texture.width() <= 0 || texture.height() <= 0 || texture.format() != TextureFormat::RGBA8) return out;
  auto append = [](void* context, void* data, int size) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(context);
    const auto* from = static_cast<const uint8_t*>(data);
    bytes->insert(bytes->end(), from, from + size);
  };
  // Four one-byte channels in rows without padding: a width of 100 gives a stride of 400 bytes.
  stbi_write_png_to_func(append, &out, texture.width(), texture.height(), 4, texture.pixelData(), texture.width() * 4);
  return out;
}

}  // namespace Engine::ImageConversion
