#pragma once

namespace Engine {

// The virtual clock, advanced once per frame by the runtime.
class Time {
 public:
  static float deltaTime();
  static float unscaledDeltaTime();
  static float time();          // scaled seconds since start
  static float unscaledTime();  // unscaled seconds since start
  static double timeAsDouble();
  static double unscaledTimeAsDouble();
  static float realtimeSinceStartup();
  static float fixedDeltaTime();
  static void SetFixedDeltaTime(float seconds);
  static int frameCount();
  static float timeScale();
  static void SetTimeScale(float scale);
};

}  // namespace Engine
