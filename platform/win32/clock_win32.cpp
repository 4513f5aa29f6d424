#include <windows.h>

#include <ctime>

#include "platform/clock.h"

namespace platform {
namespace {

// 100-nanosecond intervals from 1601-01-01 to 1970-01-01.
constexpr int64_t kEpochDifference = 116444736000000000LL;

int64_t NowIn100ns() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  const int64_t t = (static_cast<int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return t - kEpochDifference;
}

}  // namespace

// The C runtime's zone functions, unlike the system's, honour a TZ variable
// (as on POSIX) and otherwise follow the system's zone.
LocalTime ToLocalTime(int64_t unixSeconds) {
  const __time64_t t = static_cast<__time64_t>(unixSeconds);
  struct tm tmv {};
  LocalTime lt;
  if (_localtime64_s(&tmv, &t) != 0) return lt;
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
  const __time64_t t = _mktime64(&tmv);
  // A day past its month's end comes back moved into the next month.
  if (t == static_cast<__time64_t>(-1) || tmv.tm_mday != local.day || tmv.tm_mon != local.month - 1)
    return false;
  unixSeconds = static_cast<int64_t>(t);
  return true;
}

LocalTime LocalNow() {
  const int64_t now = NowIn100ns();
  LocalTime lt = ToLocalTime(now / 10000000);
  lt.millisecond = static_cast<int>((now / 10000) % 1000);
  return lt;
}

int64_t UnixNow() { return NowIn100ns() / 10000000; }

// The performance counter rather than GetTickCount, whose steps of 10 to 16
// ms make short intervals come out shorter than they were.
uint32_t TickCount() {
  static const int64_t frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f.QuadPart;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  const int64_t ms = now.QuadPart / frequency * 1000 + now.QuadPart % frequency * 1000 / frequency;
  return static_cast<uint32_t>(ms);
}

// Sleep may end early by up to a timer step; the rest is slept again.
void SleepMs(uint32_t milliseconds) {
  const uint32_t start = TickCount();
  for (uint32_t slept = 0; slept < milliseconds; slept = TickCount() - start) Sleep(milliseconds - slept);
}

}  // namespace platform
