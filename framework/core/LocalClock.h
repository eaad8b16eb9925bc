#pragma once
// The wall clock in local time; tests may fix "now".
#include <chrono>
#include <ctime>
#include <functional>

#include "engine/core/PerRun.h"

class LocalClock {
 public:
  using TimePoint = std::chrono::system_clock::time_point;

  // Test seam: when set, answers "now" instead of the system clock; for the run that set it.
  static inline Engine::PerRun<std::function<TimePoint()>> NowForTests;

  static TimePoint Now();
  // Calendar fields of a time in the local time zone.
  static std::tm ToLocal(TimePoint time);
  // The local calendar time; fields out of range carry over (day 32 is next month).
  static TimePoint FromLocal(int year, int month, int day, int hour, int minute, int second);
  // Seconds the local zone (from TZ) is ahead of UTC at that time; negative west of UTC.
  static long UtcOffsetSeconds(TimePoint time);
};
