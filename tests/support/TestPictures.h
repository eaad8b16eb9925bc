#pragma once
// PNG and JPEG files made by the test (stb_image_write from Debian's libstb).
#include <stb/stb_image_write.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ArboTest {

enum class PictureKind { Png, Jpeg };

// An opaque picture of that size, its pixels a gradient so the encoders have something to do.
inline std::string PictureBytes(PictureKind kind, int width, int height) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
  std::string out;
  auto append = [](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
  };
  if (kind == PictureKind::Png)
    stbi_write_png_to_func(append, &out, width, height, 3, pixels.data(), width * 3);
  else
    stbi_write_jpg_to_func(append, &out, width, height, 3, pixels.data(), 90);
  return out;
}

inline std::string Png(int width, int height) { return PictureBytes(PictureKind::Png, width, height); }
inline std::string Jpeg(int width, int height) { return PictureBytes(PictureKind::Jpeg, width, height); }

}  // namespace ArboTest
