#include "engine/core/Random.h"

#include <mutex>
#include <random>

#include "engine/core/PerRun.h"

namespace Engine {

namespace {

struct Stream {
  std::mutex mutex;
  // A seed set by a run (InitState) is that run's: the next starts unseeded again.
  PerRun<std::mt19937> engine{MadeBy{}, [] { return std::mt19937{std::random_device{}()}; }};
};

Stream& TheStream() {
  static Stream stream;
  return stream;
}

}  // namespace

void Random::InitState(uint32_t seed) {
  Stream& s = TheStream();
  std::lock_guard lock(s.mutex);
  s.engine.seed(seed);
}

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  Stream& s = TheStream();
  std::lock_guard lock(s.mutex);
  // 64-bit bounds: the span of two ints may not fit in an int.
  std::uniform_int_distribution<int64_t> pick(minInclusive, static_cast<int64_t>(maxExclusive) - 1);
  return static_cast<int>(pick(s.engine));
}

float Random::Range(float minInclusive, float maxInclusive) {
  return minInclusive + (maxInclusive - minInclusive) * value();
}

float Random::value() {
  Stream& s = TheStream();
  std::lock_guard lock(s.mutex);
  std::uniform_int_distribution<uint32_t> pick(0, 1u << 24);
  return static_cast<float>(pick(s.engine)) / static_cast<float>(1u << 24);
}

}  // namespace Engine
