/*
 * Delivers the screen as a PNG file, as pixels filled in later, or as pixels at once. The first
 * two leave a callback with RenderSystem, which makes the next render step draw; ScreenPixelsNow
 * draws and reads straight away.
 */
#include "engine/render/ScreenCapture.h"

#include <stb/stb_image_write.h>

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/render/RenderSystem.h"
#include "engine/storage/AtomicFile.h"

namespace Engine {

void ScreenCapture::CaptureScreenshot(const std::string& path) {
  // The path is captured by value because the callback runs after this function has returned.
  RenderSystem::Get().RequestScreen([path](const PixelImage& screen) {
    if (screen.Empty()) {
      Log::Error("ScreenCapture: nothing written to \"" + Log::Quote(path) + "\": the null device has no pixels");
      return;
    }
    std::string error;
    if (!AtomicFile::Write(path, EncodePng(screen), error)) {
      Log::Error("ScreenCapture: cannot write \"" + Log::Quote(path) + "\": " + error);
      return;
    }
    Log::Info("ScreenCapture: wrote \"" + Log::Quote(path) + "\" (" + Format::Int(screen.width) + " x " +
              Format::Int(screen.height) + ")");
  });
}

std::shared_ptr<const ScreenCapture::Request> ScreenCapture::RequestScreenPixels() {
  auto request = std::make_shared<Request>();
  // The callback shares ownership, so the request stays valid even if the caller drops it before
  // the render step.
  RenderSystem::Get().RequestScreen([request](const PixelImage& screen) {
    request->mPixels = screen;
    request->mReady = true;
  });
  return request;
}

PixelImage ScreenCapture::ScreenPixelsNow() {
  RenderSystem& system = RenderSystem::Get();
  system.EnsureFrameRendered();
  return system.ReadScreen();
}

std::string ScreenCapture::EncodePng(const PixelImage& image) {
  if (image.Empty()) return {};
  return EncodePng(image.width, image.height, image.rgba.data());
}

std::string ScreenCapture::EncodePng(int width, int height, const uint8_t* rgba) {
  std::string out;
  if (width <= 0 || height <= 0 || !rgba) return out;
  auto append = [](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
  };
  // Four channels and a row stride of width * 4 bytes, so 100 pixels take 400 with no padding
  // between rows. The encoder hands its bytes to append, with out as the context.
  stbi_write_png_to_func(append, &out, width, height, 4, rgba, width * 4);
  return out;
}

}  // namespace Engine
