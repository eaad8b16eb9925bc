/*
 * Reads and adjusts the clock values held by the Runtime singleton; Time keeps no state of its
 * own. Total times are stored as doubles, and the float getters narrow them on return.
 */
#include "engine/core/Time.h"

#include "engine/core/Runtime.h"

namespace Engine {

float Time::deltaTime() { return Runtime::Get().mDelta; }
float Time::unscaledDeltaTime() { return Runtime::Get().mUnscaledDelta; }
float Time::time() { return static_cast<float>(Runtime::Get().mTime); }
float Time::unscaledTime() { return static_cast<float>(Runtime::Get().mUnscaledTime); }
double Time::timeAsDouble() { return Runtime::Get().mTime; }
double Time::unscaledTimeAsDouble() { return Runtime::Get().mUnscaledTime; }
float Time::realtimeSinceStartup() { return static_cast<float>(Runtime::Get().mUnscaledTime); }
float Time::fixedDeltaTime() { return Runtime::Get().mFixedDelta; }
void Time::SetFixedDeltaTime(float seconds) {
  // Zero, negative and NaN steps are ignored, and the previous step stays.
  if (seconds > 0) Runtime::Get().mFixedDelta = seconds;
}
int Time::frameCount() { return Runtime::Get().mFrameCount; }
float Time::timeScale() { return Runtime::Get().mTimeScale; }
// Negative scales become 0, so -0.5 stops scaled time.
void Time::SetTimeScale(float scale) { Runtime::Get().mTimeScale = scale < 0 ? 0 : scale; }

}  // namespace Engine
