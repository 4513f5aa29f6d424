/*
 * Converts between Unix seconds and local calendar time with localtime_r and mktime. It also reads
 * the real-time and monotonic clocks for wall time, tick counts and sleeping.
 */
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/clock.h"

namespace platform {

LocalTime ToLocalTime(int64_t unixSeconds) {
  time_t t = static_cast<time_t>(unixSeconds);
  struct tm tmv {};
  localtime_r(&t, &tmv);
  LocalTime lt;
  lt.year = tmv.tm_year + 1900;
  lt.month = tmv.tm_mon + 1;
  lt.day = tmv.tm_mday;
  lt.hour = tmv.tm_hour;
  lt.minute = tmv.tm_min;
  lt.second = tmv.tm_sec;
  lt.weekday = tmv.tm_wday;
  return lt;
}

bool FromLocalTime(const LocalTime& local, int64_t& unixSeconds) {
  // A second of 60 passes for a leap second. The day is checked only against 31 here; the month's
  // real length is checked after mktime.
  if (local.month < 1 || local.month > 12 || local.day < 1 || local.day > 31 || local.hour < 0 ||
      local.hour > 23 || local.minute < 0 || local.minute > 59 || local.second < 0 || local.second > 60) {
    return false;
  }
  struct tm tmv {};
  tmv.tm_year = local.year - 1900;
  tmv.tm_mon = local.month - 1;
  tmv.tm_mday = local.day;
  tmv.tm_hour = local.hour;
  tmv.tm_min = local.minute;
  tmv.tm_sec = local.second;
  tmv.tm_isdst = -1;  // the rule in force on that date
  const time_t t = mktime(&tmv);
  // A day past its month's end comes back moved into the next month.
  if (t == static_cast<time_t>(-1) || tmv.tm_mday != local.day || tmv.tm_mon != local.month - 1) return false;
  unixSeconds = static_cast<int64_t>(t);
  return true;
}

LocalTime LocalNow() {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  LocalTime lt = ToLocalTime(ts.tv_sec);
  lt.millisecond = static_cast<int>(ts.tv_nsec / 1000000);
  return lt;
}

int64_t UnixNow() {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  return ts.tv_sec;
}

uint32_t TickCount() {
  struct timespec ts {};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Milliseconds on the monotonic clock, truncated to 32 bits, so the count wraps after about 49.7
  // days. Differences taken in uint32_t stay correct across the wrap.
  uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}

void SleepMs(uint32_t milliseconds) {
  struct timespec req {
    static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L
  };
  // When a signal interrupts nanosleep, it writes the remaining time back into req, so the loop
  // resumes with only what is left.
  while (nanosleep(&req, &req) != 0 && errno == EINTR) {
  }
}

}  // namespace platform
