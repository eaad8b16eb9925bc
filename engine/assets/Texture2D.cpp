/*
 * Keeps a picture's bytes in one of two places: the decoder's own buffer (mDecoded) or a vector
 * (mPixels), which is empty while the first is set. LoadImage fills the buffer, pixels() moves it
 * into the vector, and single-pixel access works on whichever holds the picture. Writes widen one
 * changed rectangle, counted in rows from the top, while the coordinates callers pass count from
 * the bottom. SetPixel and SetPixels need a later Apply to announce their changes; the other
 * writers announce them at once.
 */
#include "engine/assets/Texture2D.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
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

Texture2D::Texture2D(int width, int height, TextureFormat format) {
  ++sLive;
  Reinitialize(width, height, format);
}

// The buffer was allocated by stb_image, so it has to go back through its own free function rather
// than delete.
void Texture2D::FreeDecoded::operator()(uint8_t* pixels) const { stbi_image_free(pixels); }

// Although const, this ends the life of the decoder's buffer: a pointer taken earlier from
// pixelData() dangles afterwards.
void Texture2D::TakeDecoded() const {
  if (!mDecoded) return;
  mPixels.assign(mDecoded.get(), mDecoded.get() + DecodedBytes());
  mDecoded.reset();
}

void Texture2D::DeviceTookPixels() const {
  if (mReadable) return;
  mDecoded.reset();
  // Swapping with a temporary gives the memory back; clear() would keep the capacity.
  std::vector<uint8_t>().swap(mPixels);
}

void Texture2D::RefuseUnreadable(const Texture2D& texture, const char* operation) {
  Log::Error("Texture2D." + std::string(operation) + ": \"" + Log::Quote(texture.GetName()) +
             "\" is not readable (loaded without its CPU copy)");
}

void Texture2D::Reinitialize(int width, int height, TextureFormat format) {
  mWidth = width > 0 ? width : 0;
  mHeight = height > 0 ? height : 0;
  mFormat = format;
  mReadable = true;
  mDecoded.reset();
  // Each factor is widened before multiplying, since an int would overflow: 40000 x 40000 x 4 is
  // 6.4 billion bytes.
  mPixels.assign(static_cast<size_t>(mWidth) * static_cast<size_t>(mHeight) * static_cast<size_t>(BytesPerPixel(format)), 0);
  MarkAllChanged();
  MarkUpdated();
}

const std::vector<uint8_t>& Texture2D::pixels() const {
  TakeDecoded();
  return mPixels;
}

// The change is marked before the caller has written anything, so later writes through a kept
// reference are not marked.
std::vector<uint8_t>& Texture2D::pixels() {
  TakeDecoded();
  MarkAllChanged();
  MarkUpdated();
  return mPixels;
}

// Keeps one bounding box, not a list: changing (0, 0) and then (9, 9) gives 0, 0, 10, 10, which is
// 100 pixels for two changed. An empty region is replaced instead of joined, as its zeros would
// stretch the box to the top-left corner.
void Texture2D::MarkChanged(int x0, int y0, int x1, int y1) {
  if (mChanged.Empty()) {
    mChanged = {x0, y0, x1, y1};
    return;
  }
  mChanged = {std::min(mChanged.x0, x0), std::min(mChanged.y0, y0), std::max(mChanged.x1, x1), std::max(mChanged.y1, y1)};
}

Color Texture2D::GetPixel(int x, int y) const {
  if (!mReadable) {
    RefuseUnreadable(*this, "GetPixel");
    return {0, 0, 0, 0};
  }
  if (mWidth == 0 || mHeight == 0) return {0, 0, 0, 0};
  x = std::clamp(x, 0, mWidth - 1);
  y = std::clamp(y, 0, mHeight - 1);
  const size_t bpp = static_cast<size_t>(BytesPerPixel(mFormat));
  // Flips y, because rows are stored from the top: in an 8x4 RGBA8 picture, pixel (2, 0) lies in
  // row 3, at byte (3 * 8 + 2) * 4 = 104.
  const uint8_t* p = pixelData() + (static_cast<size_t>(mHeight - 1 - y) * static_cast<size_t>(mWidth) + static_cast<size_t>(x)) * bpp;
  if (mFormat == TextureFormat::Alpha8) return {1, 1, 1, p[0] / 255.0f};
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

namespace {
// NaN counts as 0.
uint8_t ToByte(float v) { return v > 0 ? static_cast<uint8_t>(std::min(v, 1.0f) * 255.0f + 0.5f) : 0; }
}  // namespace

void Texture2D::SetPixel(int x, int y, const Color& color) {
  if (!mReadable) return RefuseUnreadable(*this, "SetPixel");
  if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) return;
  const int row = mHeight - 1 - y;
  const size_t bpp = static_cast<size_t>(BytesPerPixel(mFormat));
  uint8_t* p = MutablePixelData() + (static_cast<size_t>(row) * static_cast<size_t>(mWidth) + static_cast<size_t>(x)) * bpp;
  if (mFormat == TextureFormat::Alpha8) {
    p[0] = ToByte(color.a);
  } else {
    p[0] = ToByte(color.r);
    p[1] = ToByte(color.g);
    p[2] = ToByte(color.b);
    p[3] = ToByte(color.a);
  }
  // The region takes the stored row, not y, and its ends are exclusive.
  MarkChanged(x, row, x + 1, row + 1);
}

bool Texture2D::SetPixels(int x, int y, int width, int height, const std::vector<uint8_t>& block) {
  if (!mReadable) {
    RefuseUnreadable(*this, "SetPixels");
    return false;
  }
  // Compares with mWidth - x rather than adding x + width, which could overflow for a huge width;
  // x is already known not to be negative.
  if (x < 0 || y < 0 || width < 1 || height < 1 || width > mWidth - x || height > mHeight - y) return false;
  const size_t bpp = static_cast<size_t>(BytesPerPixel(mFormat));
  const size_t rowBytes = static_cast<size_t>(width) * bpp;
  if (block.size() < rowBytes * static_cast<size_t>(height)) return false;
  // With a picture 10 high, y = 2 and height = 3 give top = 5, so the block fills rows 5 to 7.
  const int top = mHeight - y - height;  // the block's first row, from the picture's top
  for (int r = 0; r < height; ++r)
    std::memcpy(MutablePixelData() + (static_cast<size_t>(top + r) * static_cast<size_t>(mWidth) + static_cast<size_t>(x)) * bpp,
                block.data() + static_cast<size_t>(r) * rowBytes, rowBytes);
  MarkChanged(x, top, x + width, top + height);
  return true;
}

void Texture2D::Apply() {
  if (!mChanged.Empty()) MarkUpdated();
}

bool Texture2D::LoadImage(const std::vector<uint8_t>& data, bool markNonReadable) {
  tDecodeError.clear();
  // stb_image takes the length as an int.
  if (data.empty() || data.size() > static_cast<size_t>(INT_MAX)) return false;
  int w = 0, h = 0, channels = 0;
  // A few hundred bytes can declare a picture of gigabytes: the size is checked before decoding.
  const int side = Limits::imageSide.load();
  // When the header can't be read the decode below still runs, and its failure supplies the
  // reason.
  if (stbi_info_from_memory(data.data(), static_cast<int>(data.size()), &w, &h, &channels) && (w > side || h > side)) {
    tDecodeError = "the picture declares " + Format::Int(w) + "x" + Format::Int(h) +
                   " pixels; the bound (limits.imageSide) is " + Format::Int(side) + " a side";
    Log::Error("Texture2D.LoadImage: " + tDecodeError);
    return false;
  }
  // The final 4 asks for four channels whatever the file has, which RGBA8 and DecodedBytes() rely
  // on. A local owner holds the result so that a failure leaves the texture as it was.
  std::unique_ptr<uint8_t, FreeDecoded> decoded(
      stbi_load_from_memory(data.data(), static_cast<int>(data.size()), &w, &h, &channels, 4));
  if (!decoded) return false;
  mWidth = w;
  mHeight = h;
  mFormat = TextureFormat::RGBA8;
  mDecoded = std::move(decoded);
  std::vector<uint8_t>().swap(mPixels);
  mReadable = !markNonReadable;
  MarkAllChanged();
  MarkUpdated();
  return true;
}

const char* Texture2D::LastDecodeError() {
  // Our own reason goes first, as stb_image knows nothing of a refusal for size. The pointer holds
  // only until the next LoadImage on this thread.
  if (!tDecodeError.empty()) return tDecodeError.c_str();
  const char* reason = stbi_failure_reason();
  return reason ? reason : "unknown error";
}

}  // namespace Engine
