#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

struct SDL_Window;

namespace Engine {

class RenderSystem;
class GlContext;

// A desktop window through SDL2 with an OpenGL ES 3.0 context: the render
// system draws into it and presents each frame, and its events (mouse, fingers,
// keys, close) become the input of the next frame. One per run; main thread only.
class SdlWindow {
 public:
  // None, with the reason in error ("needs a display: ..." when there is none),
  // when no window with an OpenGL ES 3.0 context opens.
  static std::unique_ptr<SdlWindow> Open(const std::string& title, int width, int height, std::string& error);
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // Hands the window's context to the render system, which opens its device on
  // it and presents every frame. The context outlives nothing of the window: the
  // runtime that holds it must end before the window does.
  void AttachTo(RenderSystem& render);
  // Injects the events SDL has queued into Input; false once the window was closed.
  bool PumpEvents();
  bool closed() const { return mClosed; }

 private:
  SdlWindow() = default;
  int FingerSlot(int64_t finger, bool add);
  void HandleEvent(const void* event);

  SDL_Window* mWindow = nullptr;
  std::unique_ptr<GlContext> mContext;  // until AttachTo hands it on
  std::map<int64_t, int> mFingers;      // SDL finger id -> the engine's finger id
  bool mClosed = false;
};

}  // namespace Engine
