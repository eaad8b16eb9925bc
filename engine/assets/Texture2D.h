#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Asset.h"

namespace Engine {

// How pixels() holds a pixel: RGBA32 is four bytes (red, green, blue, alpha), what
// pictures decode to; Alpha8 is one byte of coverage, as glyph atlases hold.
enum class TextureFormat : uint8_t { RGBA32, Alpha8 };

// A picture in memory: pixels of its format, rows from the top of the image down.
class Texture2D : public Asset {
  ARBO_TYPE(Texture2D, Asset)
 public:
  Texture2D() = default;
  // A transparent black picture of that size (negative sizes count as 0).
  Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32);

  int width() const { return mWidth; }
  int height() const { return mHeight; }
  TextureFormat format() const { return mFormat; }
  const std::vector<uint8_t>& pixels() const { return mPixels; }
  std::vector<uint8_t>& pixels() { return mPixels; }

  // Decodes a PNG or JPEG file's bytes into this texture (as RGBA32); false (texture unchanged)
  // when they are not a picture stb_image can read.
  bool LoadImage(const std::vector<uint8_t>& data);
  // Why the last LoadImage on this thread failed. A picture that declares a side over
  // Limits::imageSide is refused before decoding, with an error log.
  static const char* LastDecodeError();

 private:
  int mWidth = 0;
  int mHeight = 0;
  TextureFormat mFormat = TextureFormat::RGBA32;
  std::vector<uint8_t> mPixels;
};

}  // namespace Engine
