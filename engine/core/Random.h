#pragma once
#include <cstdint>

namespace Engine {

// The engine's random generator: one stream for the process, seeded from the
// system at first use; InitState makes it repeat a sequence (replays, tests).
class Random {
 public:
  static void InitState(uint32_t seed);
  // A whole number in [minInclusive, maxExclusive); minInclusive when the range is empty.
  static int Range(int minInclusive, int maxExclusive);
  // A number in [minInclusive, maxInclusive].
  static float Range(float minInclusive, float maxInclusive);
  // A number in [0, 1].
  static float value();
};

}  // namespace Engine
