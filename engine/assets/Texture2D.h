#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/assets/Texture.h"
#include "engine/core/Math.h"
#include "engine/core/Rect.h"

namespace Engine {

// A picture in memory: RGBA8 pixels (or one alpha byte each for Alpha8, the glyph
// atlases' format), rows from the top of the image down. Pixel coordinates of
// GetPixel, SetPixel and ReadPixels count from the bottom-left, as texture
// coordinates do. Changes reach the device at its next upload: writes through
// pixels() and LoadImage at once, SetPixel and SetPixels after Apply().
class Texture2D : public Texture {
  ARBO_TYPE(Texture2D, Texture)
 public:
  Texture2D() { ++sLive; }
  // A transparent black picture of that size (negative sizes count as 0).
  Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA8);
  ~Texture2D() override { --sLive; }

  // Texture2D objects in memory, on every thread: what a test of releases counts.
  static int LiveCount() { return sLive.load(); }

  int width() const override { return mWidth; }
  int height() const override { return mHeight; }
  TextureFormat format() const { return mFormat; }
  const std::vector<uint8_t>& pixels() const;
  // The caller may change any pixel: the whole picture goes to the device again.
  std::vector<uint8_t>& pixels();
  // The same bytes without making them a vector (a decoded picture keeps the decoder's
  // buffer until pixels() is asked for); null when there are none.
  const uint8_t* pixelData() const { return mDecoded ? mDecoded.get() : mPixels.data(); }
  size_t pixelBytes() const { return mDecoded ? DecodedBytes() : mPixels.size(); }

  // Decodes a PNG or JPEG file's bytes into this texture (RGBA8); false (texture unchanged)
  // when they are not a picture stb_image can read. markNonReadable: the pixels stay in
  // memory only until the device has its copy.
  bool LoadImage(const std::vector<uint8_t>& data, bool markNonReadable = false);
  // False once a load marked it non-readable: GetPixel answers transparent black (an error
  // line), SetPixel and SetPixels change nothing.
  bool isReadable() const { return mReadable; }
  // The device took its copy: a non-readable texture lets its pixels go. Main thread.
  void DeviceTookPixels() const;
  // The pixels are in memory (not let go after the device took them).
  bool HasPixels() const { return pixelBytes() == static_cast<size_t>(mWidth) * static_cast<size_t>(mHeight) * static_cast<size_t>(BytesPerPixel(mFormat)); }
  // Why the last LoadImage on this thread failed. A picture that declares a side over
  // Limits::imageSide is refused before decoding, with an error log.
  static const char* LastDecodeError();

  // A new size and format, every pixel transparent black.
  void Reinitialize(int width, int height, TextureFormat format);

  // Coordinates outside the picture read the nearest edge pixel; none: transparent black.
  // Alpha8 pixels read as white with their alpha.
  Color GetPixel(int x, int y) const;
  // Outside the picture: nothing happens.
  void SetPixel(int x, int y, const Color& color);
  // A block of width x height pixels at (x, y) from the bottom-left, rows from the
  // top of the block, BytesPerPixel(format()) each; false (nothing written) when the
  // block leaves the picture or the bytes are too few.
  bool SetPixels(int x, int y, int width, int height, const std::vector<uint8_t>& block);
  // Sends what SetPixel and SetPixels changed to the device at its next upload.
  void Apply();

  // Copies source (pixels of the active render target, RenderTexture::active or the
  // screen, from its bottom-left) into this picture at (destX, destY); false when
  // nothing could be read. Defined in engine/render, which reads the device; call
  // Apply to draw the result.
  bool ReadPixels(const Rect& source, int destX, int destY);

  // The part changed since the device last took it, in rows from the top: x0, y0
  // inclusive, x1, y1 exclusive; empty when x1 <= x0.
  struct Region {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
  };
  const Region& changedRegion() const { return mChanged; }
  // The device took the changes.
  void ClearChangedRegion() const { mChanged = Region{}; }

 private:
  void MarkChanged(int x0, int y0, int x1, int y1);
  // One error line for an operation that needs the pixels of a non-readable texture.
  static void RefuseUnreadable(const Texture2D& texture, const char* operation);
  void MarkAllChanged() { MarkChanged(0, 0, mWidth, mHeight); }
  size_t DecodedBytes() const { return static_cast<size_t>(mWidth) * static_cast<size_t>(mHeight) * 4; }
  // Moves a decoded picture into mPixels: the one copy, paid only by who asks for the vector.
  void TakeDecoded() const;
  uint8_t* MutablePixelData() { return mDecoded ? mDecoded.get() : mPixels.data(); }
  struct FreeDecoded {
    void operator()(uint8_t* pixels) const;
  };

  int mWidth = 0;
  int mHeight = 0;
  TextureFormat mFormat = TextureFormat::RGBA8;
  mutable std::vector<uint8_t> mPixels;  // emptied by DeviceTookPixels when not readable
  // What LoadImage decoded, kept as the decoder gave it (a copy of 4 MB churns the heap
  // more than the decode itself); the pixels when set, mPixels then empty.
  mutable std::unique_ptr<uint8_t, FreeDecoded> mDecoded;
  mutable Region mChanged;
  bool mReadable = true;
  static inline std::atomic<int> sLive{0};
};

}  // namespace Engine
