/*
 * Keeps the display values in a service of the current runtime, created on first use; without a
 * runtime, getters answer the start values and setters store nothing.
 */
#include "engine/core/Screen.h"

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace Engine {

namespace {
constexpr int kDefaultWidth = 1280;
constexpr int kDefaultHeight = 720;

// Per runtime, so a fresh runtime starts with an unknown density and the default size.
struct ScreenState : RuntimeService {
  // Runtime::Service constructs each service with the runtime, so the parameter is required even
  // though it is unused.
  explicit ScreenState(Runtime&) {}
  float dpi = 0;
  int width = kDefaultWidth;
  int height = kDefaultHeight;
  int sleepTimeout = Screen::SystemSetting;
};
}  // namespace

float Screen::dpi() { return Runtime::Exists() ? Runtime::Get().Service<ScreenState>().dpi : 0.0f; }

void Screen::SetDpi(float dpi) {
  // NaN fails the comparison too, so it is stored as 0 just as -96 would be.
  if (Runtime::Exists()) Runtime::Get().Service<ScreenState>().dpi = dpi > 0 ? dpi : 0.0f;
}

int Screen::width() { return Runtime::Exists() ? Runtime::Get().Service<ScreenState>().width : kDefaultWidth; }

int Screen::height() { return Runtime::Exists() ? Runtime::Get().Service<ScreenState>().height : kDefaultHeight; }

void Screen::SetResolution(int width, int height) {
  // Checked before the runtime test, so a bad size is logged even without a runtime. For 0 x 720
  // neither value changes.
  if (width < 1 || height < 1) {
    Log::Error("Screen.SetResolution: refused size " + Format::Int(width) + " x " + Format::Int(height));
    return;
  }
  if (!Runtime::Exists()) return;
  ScreenState& state = Runtime::Get().Service<ScreenState>();
  state.width = width;
  state.height = height;
}

int Screen::sleepTimeout() {
  return Runtime::Exists() ? Runtime::Get().Service<ScreenState>().sleepTimeout : SystemSetting;
}

void Screen::SetSleepTimeout(int seconds) {
  // NeverSleep and SystemSetting are stored like plain seconds, so readers must check for -1 and
  // -2.
  if (Runtime::Exists()) Runtime::Get().Service<ScreenState>().sleepTimeout = seconds;
}

}  // namespace Engine
