#pragma once
// How a tween's time maps to its progress: progress = EaseValue(ease, t), t in [0, 1].
// The curves are the usual closed forms; Back overshoots by 1.70158 and Elastic
// swings with a period of a third of the time (InOut: 1 / 4.5), both going past 0
// and 1 on the way, so a value may leave its range before it lands.
#include <cstdint>

#include "engine/core/EnumNames.h"

namespace Engine {

enum class Ease : uint8_t {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InBack, OutBack, InOutBack,
  InElastic, OutElastic, InOutElastic,
  InBounce, OutBounce, InOutBounce,
};

constexpr auto EnumNamesOf(Ease) {
  using enum Ease;
  return EnumTable<Ease>({{Linear, "Linear"},
                          {InSine, "InSine"}, {OutSine, "OutSine"}, {InOutSine, "InOutSine"},
                          {InQuad, "InQuad"}, {OutQuad, "OutQuad"}, {InOutQuad, "InOutQuad"},
                          {InCubic, "InCubic"}, {OutCubic, "OutCubic"}, {InOutCubic, "InOutCubic"},
                          {InBack, "InBack"}, {OutBack, "OutBack"}, {InOutBack, "InOutBack"},
                          {InElastic, "InElastic"}, {OutElastic, "OutElastic"}, {InOutElastic, "InOutElastic"},
                          {InBounce, "InBounce"}, {OutBounce, "OutBounce"}, {InOutBounce, "InOutBounce"}});
}

// A tween that names no ease moves with this one.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// The overshoot of the Back curves.
inline constexpr float kBackOvershoot = 1.70158f;

// Progress at time t (0 at t = 0, 1 at t = 1 for every curve); an ease outside
// the table moves linearly.
float EaseValue(Ease ease, float t);

}  // namespace Engine
