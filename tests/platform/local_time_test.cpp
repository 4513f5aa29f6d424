// Local wall-clock times to seconds since 1970, in a zone eight hours east of
// UTC (no zone file needed), as archive entries' times are read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/clock.h"

namespace {

// Sets or, with null, removes TZ and makes the C library read it again.
void SetZone(const char* zone) {
#ifdef _WIN32
  _putenv_s("TZ", zone ? zone : "");
  _tzset();
#else
  if (zone) {
    setenv("TZ", zone, 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
#endif
}

TEST(LocalTime, ConvertsValidTimesAndRefusesImpossibleOnes) {
  const char* saved = getenv("TZ");
  const std::string previous = saved ? saved : "";
  SetZone("CST-8");

  struct Row {
    platform::LocalTime local;
    bool valid;
    int64_t seconds;
  };
  const Row rows[] = {
      {{2000, 1, 1, 0, 0, 0}, true, 946656000},       // 1999-12-31 16:00 UTC
      {{2020, 6, 15, 10, 20, 30}, true, 1592187630},  // 02:20:30 UTC
      {{2024, 2, 29, 23, 59, 58}, true, 1709222398},  // leap day
      {{2023, 2, 29, 0, 0, 0}, false, 0},             // no such day
      {{2020, 4, 31, 0, 0, 0}, false, 0},
      {{2020, 0, 10, 0, 0, 0}, false, 0},  // month 0, as a zero DOS date gives
      {{2020, 13, 1, 0, 0, 0}, false, 0},
      {{2020, 1, 0, 0, 0, 0}, false, 0},
      {{2020, 1, 1, 24, 0, 0}, false, 0},
      {{2020, 1, 1, 0, 60, 0}, false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.local.year) + "-" + std::to_string(row.local.month) + "-" +
                 std::to_string(row.local.day) + " " + std::to_string(row.local.hour) + ":" +
                 std::to_string(row.local.minute));
    int64_t seconds = -1;
    EXPECT_EQ(platform::FromLocalTime(row.local, seconds), row.valid);
    if (row.valid) {
      EXPECT_EQ(seconds, row.seconds);
      const platform::LocalTime back = platform::ToLocalTime(seconds);
      EXPECT_EQ(back.day, row.local.day);
      EXPECT_EQ(back.hour, row.local.hour);
    }
  }

  SetZone(saved ? previous.c_str() : nullptr);
}

}  // namespace
