/*
 * Computes easing curves, each a stateless function from time to progress, and picks one through a
 * table indexed by the enum's value. An Out curve is its In curve turned around, 1 - In(1 - t),
 * and an InOut curve runs each half in double time at half height. Apart from the elastic ones the
 * curves do not clamp t, so callers keep it in 0 to 1.
 */
#include "engine/tween/Ease.h"

#include <cmath>
#include <iterator>
#include <numbers>

namespace Engine {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// One more than the overshoot, so that InBack ends at 2.70158 - 1.70158 = 1.
constexpr float kBackIn = kBackOvershoot + 1;
constexpr float kBackInOut = kBackOvershoot * 1.525f;
// With 10 * t inside the sine, one full swing takes 0.3 of the time; the InOut pair uses 20 * t
// and takes 0.225.
constexpr float kElasticTurn = 2 * kPi / 3;
constexpr float kElasticInOutTurn = 2 * kPi / 4.5f;

float Linear(float t) { return t; }

float InSine(float t) { return 1 - std::cos(t * kPi / 2); }
float OutSine(float t) { return std::sin(t * kPi / 2); }
float InOutSine(float t) { return -(std::cos(kPi * t) - 1) / 2; }

float InQuad(float t) { return t * t; }
float OutQuad(float t) { return 1 - (1 - t) * (1 - t); }
float InOutQuad(float t) {
  // The halves meet at 0.5: t = 0.25 gives 0.125, and t = 0.75 gives u = 0.5 and 0.875.
  if (t < 0.5f) return 2 * t * t;
  float u = -2 * t + 2;
  return 1 - u * u / 2;
}

float InCubic(float t) { return t * t * t; }
float OutCubic(float t) {
  float u = 1 - t;
  return 1 - u * u * u;
}
float InOutCubic(float t) {
  if (t < 0.5f) return 4 * t * t * t;
  float u = -2 * t + 2;
  return 1 - u * u * u / 2;
}

// Dips below 0 first: t = 0.5 gives about -0.088.
float InBack(float t) { return kBackIn * t * t * t - kBackOvershoot * t * t; }
float OutBack(float t) {
  float u = t - 1;
  return 1 + kBackIn * u * u * u + kBackOvershoot * u * u;
}
float InOutBack(float t) {
  if (t < 0.5f) {
    float u = 2 * t;
    return u * u * ((kBackInOut + 1) * u - kBackInOut) / 2;
  }
  float u = 2 * t - 2;
  return (u * u * ((kBackInOut + 1) * u + kBackInOut) + 2) / 2;
}

// The elastic curves are exact at both ends, where the closed form only comes close.
float InElastic(float t) {
  // The formula would give about -0.0005 at t = 0.
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  return -std::exp2(10 * t - 10) * std::sin((10 * t - 10.75f) * kElasticTurn);
}
float OutElastic(float t) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  return std::exp2(-10 * t) * std::sin((10 * t - 0.75f) * kElasticTurn) + 1;
}
float InOutElastic(float t) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  float s = std::sin((20 * t - 11.125f) * kElasticInOutTurn);
  if (t < 0.5f) return -(std::exp2(20 * t - 10) * s) / 2;
  return std::exp2(-20 * t + 10) * s / 2 + 1;
}

// Four parabolas of equal steepness that meet at 1. The second has its low point 0.75 at t = 1.5 /
// 2.75 and is back at 0.25 + 0.75 = 1 when t = 2 / 2.75.
float OutBounce(float t) {
  constexpr float n = 7.5625f, d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}
float InBounce(float t) { return 1 - OutBounce(1 - t); }
float InOutBounce(float t) {
  if (t < 0.5f) return (1 - OutBounce(1 - 2 * t)) / 2;
  return (1 + OutBounce(2 * t - 1)) / 2;
}

// In the enum's order.
constexpr float (*kCurves[])(float) = {
    Linear,    InSine,     OutSine,      InOutSine, InQuad,    OutQuad,     InOutQuad,
    InCubic,   OutCubic,   InOutCubic,   InBack,    OutBack,   InOutBack,   InElastic,
    OutElastic, InOutElastic, InBounce,  OutBounce, InOutBounce,
};
// Only the count is checked; two swapped entries would still compile.
static_assert(std::size(kCurves) == EnumNames<Ease>::All().size());

}  // namespace

float EaseValue(Ease ease, float t) {
  auto index = static_cast<size_t>(ease);
  return index < std::size(kCurves) ? kCurves[index](t) : t;
}

}  // namespace Engine
