/*
 * Converts between system-clock times and local calendar fields, leaving the zone rules to the C
 * library.
 */
#include "framework/core/LocalClock.h"

LocalClock::TimePoint LocalClock::Now() { return NowForTests ? NowForTests() : std::chrono::system_clock::now(); }

std::tm LocalClock::ToLocal(TimePoint time) {
  std::time_t t = std::chrono::system_clock::to_time_t(time);
  std::tm fields{};
  localtime_r(&t, &fields);
  return fields;
}

LocalClock::TimePoint LocalClock::FromLocal(int year, int month, int day, int hour, int minute, int second) {
  std::tm fields{};
  // std::tm counts years from 1900 and months from 0, so 5 March 2024 is stored as year 124, month
  // 2, day 5.
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  fields.tm_isdst = -1;  // let the zone's rules decide
  return std::chrono::system_clock::from_time_t(std::mktime(&fields));
}

long LocalClock::UtcOffsetSeconds(TimePoint time) { return ToLocal(time).tm_gmtoff; }
