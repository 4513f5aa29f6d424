// The calendar date of the local time zone.
#pragma once

namespace editionstamp {

struct LocalDate {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
};

LocalDate TodayLocal();

}  // namespace editionstamp
