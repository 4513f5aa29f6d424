/*
 * Gives today's calendar date in the local time zone, converting tm's years since 1900 and
 * zero-based month; a failed conversion returns the fixed fallback.
 */
#include "editionstamp/local_date.h"

#include <ctime>

namespace editionstamp {

LocalDate TodayLocal() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  if (localtime_s(&local, &now) != 0) return {1970, 1, 1};
#else
  if (!localtime_r(&now, &local)) return {1970, 1, 1};
#endif
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace editionstamp
