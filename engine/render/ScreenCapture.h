#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/render/PixelImage.h"

namespace Engine {

// The screen of a frame, to a file or in memory. Asking makes the frame's
// render step draw (and the device open, the first time).
class ScreenCapture {
 public:
  // Writes this frame's screen to path as a PNG (rows from the top, opaque) once
  // the render step drew it; asked during or after that step, the next frame's.
  // Logs the file written, or why nothing was.
  static void CaptureScreenshot(const std::string& path);

  // This frame's screen, filled in by the render step as CaptureScreenshot would
  // write it (ready() then true; empty pixels from the null device).
  class Request {
   public:
    bool ready() const { return mReady; }
    const PixelImage& pixels() const { return mPixels; }

   private:
    friend class ScreenCapture;
    bool mReady = false;
    PixelImage mPixels;
  };
  static std::shared_ptr<const Request> RequestScreenPixels();

  // The screen now, drawing this frame first unless it was drawn already (tests, tools).
  static PixelImage ScreenPixelsNow();

  // PNG bytes of the pixels (rows from the top); empty for an empty image.
  static std::string EncodePng(const PixelImage& image);
  // The same of width x height RGBA8 pixels, rows from the top (a Texture2D's).
  static std::string EncodePng(int width, int height, const uint8_t* rgba);
};

}  // namespace Engine
