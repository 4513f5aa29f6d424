// Time: wall clock in local time, a millisecond tick, sleeping.
#pragma once

#include <cstdint>

namespace platform {

struct LocalTime {
  int year = 0;    // four digits
  int month = 0;   // 1..12
  int day = 0;     // 1..31
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
  int second = 0;  // 0..60
  int millisecond = 0;
  int weekday = 0;  // 0 = Sunday
};

LocalTime LocalNow();
LocalTime ToLocalTime(int64_t unixSeconds);
// A local wall-clock time (weekday and milliseconds ignored) as seconds since
// 1970-01-01 UTC; false when a field is out of its range.
bool FromLocalTime(const LocalTime& local, int64_t& unixSeconds);
int64_t UnixNow();
// Milliseconds since an arbitrary start; wraps like the target's tick count.
uint32_t TickCount();
void SleepMs(uint32_t milliseconds);

}  // namespace platform
