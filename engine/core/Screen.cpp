#include "engine/core/Screen.h"

#include "engine/core/Runtime.h"

namespace Engine {

namespace {
// Per runtime, so a fresh runtime starts with an unknown density.
struct ScreenState : RuntimeService {
  explicit ScreenState(Runtime&) {}
  float dpi = 0;
};
}  // namespace

float Screen::dpi() { return Runtime::Exists() ? Runtime::Get().Service<ScreenState>().dpi : 0.0f; }

void Screen::SetDpi(float dpi) {
  if (Runtime::Exists()) Runtime::Get().Service<ScreenState>().dpi = dpi > 0 ? dpi : 0.0f;
}

}  // namespace Engine
