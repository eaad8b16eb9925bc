#pragma once

namespace Engine {

// The display as the app sees it. Headless there is no panel to ask, so it
// reports what the runner or a test set for the current runtime.
class Screen {
 public:
  // Dots per inch; 0 when unknown (also without a runtime).
  static float dpi();
  // Negative values count as unknown.
  static void SetDpi(float dpi);

  // Size in pixels; 1280 x 720 until set (also without a runtime).
  static int width();
  static int height();
  // Sizes below 1 are refused (logged) and the current size stays.
  static void SetResolution(int width, int height);

  // How long the display stays lit without input, in seconds, or one of these.
  static constexpr int NeverSleep = -1;
  static constexpr int SystemSetting = -2;  // the start value
  static int sleepTimeout();
  static void SetSleepTimeout(int seconds);
};

}  // namespace Engine
