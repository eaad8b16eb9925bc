#include "engine/window/SdlWindow.h"

#include <SDL2/SDL.h>

#include <cstdlib>

#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/render/GlContext.h"
#include "engine/render/GlesDevice.h"
#include "engine/render/RenderSystem.h"

namespace Engine {

namespace {

// The window's GL context; the device owns it and frees it before the window goes.
class SdlGlContext final : public GlContext {
 public:
  SdlGlContext(SDL_Window* window, SDL_GLContext context) : mWindow(window), mContext(context) {}
  ~SdlGlContext() override { SDL_GL_DeleteContext(mContext); }
  bool MakeCurrent() override { return SDL_GL_MakeCurrent(mWindow, mContext) == 0; }
  bool HasWindow() const override { return true; }
  void DrawableSize(int& width, int& height) const override { SDL_GL_GetDrawableSize(mWindow, &width, &height); }
  void SwapBuffers() override { SDL_GL_SwapWindow(mWindow); }
  std::string Describe() const override { return std::string("SDL window (") + SDL_GetCurrentVideoDriver() + ")"; }

 private:
  SDL_Window* mWindow;
  SDL_GLContext mContext;
};

// The keys the engine names; others reach no script.
const std::map<SDL_Keycode, KeyCode> kKeys = {
    {SDLK_BACKSPACE, KeyCode::Backspace}, {SDLK_RETURN, KeyCode::Return}, {SDLK_KP_ENTER, KeyCode::Return},
    {SDLK_ESCAPE, KeyCode::Escape},       {SDLK_AC_BACK, KeyCode::Escape}, {SDLK_SPACE, KeyCode::Space},
    {SDLK_MENU, KeyCode::Menu},           {SDLK_APPLICATION, KeyCode::Menu},
};

const std::map<Uint8, int> kButtons = {{SDL_BUTTON_LEFT, 0}, {SDL_BUTTON_RIGHT, 1}, {SDL_BUTTON_MIDDLE, 2}};

std::string SdlError(const char* what) { return std::string(what) + ": " + SDL_GetError(); }

}  // namespace

std::unique_ptr<SdlWindow> SdlWindow::Open(const std::string& title, int width, int height, std::string& error) {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!x11 || !*x11) && (!wayland || !*wayland)) {
    error = "needs a display: neither DISPLAY nor WAYLAND_DISPLAY is set";
    return nullptr;
  }
  // Only the display named: otherwise SDL would go on to other drivers (a console's).
  std::string drivers = x11 && *x11 ? "x11" : "";
  if (wayland && *wayland) drivers += drivers.empty() ? "wayland" : ",wayland";
  SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  // On X11 an ES context through EGL works where GLX has no ES profile (Xvfb's);
  // the environment may still choose otherwise.
  SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
  SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
  // Fingers arrive as touches; the input layer itself lets the first drive the mouse.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Video and the GL library stay for the process, as the headless EGL display
  // does: unloading the driver loses what it keeps, and a later window loads it again.
  static bool videoUp = false;
  if (!videoUp && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = "needs a display: " + std::string(SDL_GetError());
    return nullptr;
  }
  videoUp = true;
  // Asked for before the library loads, which picks the ES driver by them.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // The device draws into a framebuffer of its own and blits it here.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  static const bool glLoaded = SDL_GL_LoadLibrary(nullptr) == 0;
  if (!glLoaded) {
    error = SdlError("cannot load the OpenGL ES library");
    return nullptr;
  }
  std::unique_ptr<SdlWindow> window(new SdlWindow());
  window->mWindow = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                     SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window->mWindow) {
    error = SdlError("cannot open a window");
    return nullptr;
  }
  SDL_GLContext context = SDL_GL_CreateContext(window->mWindow);
  if (!context) {
    error = SdlError("cannot make an OpenGL ES 3.0 context");
    return nullptr;
  }
  // The runner paces frames on the wall clock; a swap waiting for the display would pace them twice.
  SDL_GL_SetSwapInterval(0);
  window->mContext = std::make_unique<SdlGlContext>(window->mWindow, context);
  return window;
}

SdlWindow::~SdlWindow() {
  mContext.reset();
  if (mWindow) SDL_DestroyWindow(mWindow);
}

void SdlWindow::AttachTo(RenderSystem& render) {
  render.SetDeviceOpener([this](std::string& error) -> std::unique_ptr<RenderDevice> {
    if (!mContext) {
      error = "the window's context was given to a device already";
      return nullptr;
    }
    return GlesDevice::OnContext(std::move(mContext), error);
  });
  render.SetPresenting(true);
}

bool SdlWindow::PumpEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) HandleEvent(&event);
  return !mClosed;
}

int SdlWindow::FingerSlot(int64_t finger, bool add) {
  auto it = mFingers.find(finger);
  if (it != mFingers.end() || !add) return it == mFingers.end() ? -1 : it->second;
  // The lowest id no finger holds, as a device numbers them.
  auto taken = [this](int n) {
    for (const auto& held : mFingers)
      if (held.second == n) return true;
    return false;
  };
  int id = 0;
  while (taken(id)) ++id;
  mFingers[finger] = id;
  return id;
}

void SdlWindow::HandleEvent(const void* raw) {
  const SDL_Event& e = *static_cast<const SDL_Event*>(raw);
  int windowWidth = 0, windowHeight = 0;
  SDL_GetWindowSize(mWindow, &windowWidth, &windowHeight);
  const float sx = windowWidth > 0 ? static_cast<float>(Screen::width()) / static_cast<float>(windowWidth) : 1.0f;
  const float sy = windowHeight > 0 ? static_cast<float>(Screen::height()) / static_cast<float>(windowHeight) : 1.0f;
  // SDL counts from the window's top-left in its points; the engine from the screen's bottom-left in pixels.
  auto point = [&](int x, int y) {
    return Vector2(static_cast<float>(x) * sx, static_cast<float>(Screen::height()) - static_cast<float>(y) * sy);
  };
  auto fingerPoint = [&](float x, float y) {
    return Vector2(x * static_cast<float>(Screen::width()), (1.0f - y) * static_cast<float>(Screen::height()));
  };
  switch (e.type) {
    case SDL_QUIT:
      mClosed = true;
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) mClosed = true;
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which != SDL_TOUCH_MOUSEID) Input::InjectMouseMove(point(e.motion.x, e.motion.y));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      auto button = kButtons.find(e.button.button);
      if (e.button.which == SDL_TOUCH_MOUSEID || button == kButtons.end()) break;
      if (e.type == SDL_MOUSEBUTTONDOWN) Input::InjectMouseDown(button->second, point(e.button.x, e.button.y));
      else Input::InjectMouseUp(button->second, point(e.button.x, e.button.y));
      break;
    }
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
      const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      Input::InjectMouseScroll(Vector2(e.wheel.preciseX * flip, e.wheel.preciseY * flip));
      break;
    }
    case SDL_FINGERDOWN:
      Input::InjectTouchDown(FingerSlot(e.tfinger.fingerId, true), fingerPoint(e.tfinger.x, e.tfinger.y));
      break;
    case SDL_FINGERMOTION: {
      const int id = FingerSlot(e.tfinger.fingerId, false);
      if (id >= 0) Input::InjectTouchMove(id, fingerPoint(e.tfinger.x, e.tfinger.y));
      break;
    }
    case SDL_FINGERUP: {
      const int id = FingerSlot(e.tfinger.fingerId, false);
      if (id < 0) break;
      Input::InjectTouchUp(id, fingerPoint(e.tfinger.x, e.tfinger.y));
      mFingers.erase(e.tfinger.fingerId);
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      auto key = kKeys.find(e.key.keysym.sym);
      if (key == kKeys.end() || e.key.repeat) break;
      if (e.type == SDL_KEYDOWN) Input::InjectKeyDown(key->second);
      else Input::InjectKeyUp(key->second);
      break;
    }
    default:
      break;
  }
}

}  // namespace Engine
