#include "launcher/transfer/http_date.h"

#include <cctype>
#include <cstdlib>

namespace {

const char kMonths[] = "jan,feb,mar,apr,may,jun,jul,aug,sep,oct,nov,dec";

int Number(const std::string& text) { return std::atoi(text.c_str()); }

std::string TrimLeft(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  return text.substr(i);
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

}  // namespace

bool ParseHttpDate(const std::string& value, HttpDate& date) {
  date = HttpDate{};
  size_t comma = value.find(',');
  if (comma == std::string::npos) return false;
  std::string text = TrimLeft(value.substr(comma + 1));
  if (text.size() < 6) return false;
  date.day = Number(text.substr(0, 2));
  std::string month = text.substr(3, 3);
  for (char& c : month) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string months = kMonths;
  size_t at = months.find(month);
  date.month = (at == std::string::npos || at % 4 != 0) ? 1 : static_cast<int>(at / 4 + 1);
  text = TrimLeft(text.substr(6));
  size_t blank = text.find_first_of(" \t");
  if (blank == std::string::npos) {
    date.year = 2000;
  } else {
    date.year = Number(text.substr(0, blank));
    text = text.substr(blank + 1);
  }
  if (text.size() >= 8) {
    date.hour = Number(text.substr(0, 2));
    date.minute = Number(text.substr(3, 2));
    date.second = Number(text.substr(6, 2));
  }
  return date.year >= 1970 && date.year <= 9999 && date.day >= 1 && date.day <= 31 && date.hour <= 23 &&
         date.minute <= 59 && date.second <= 60 && date.hour >= 0 && date.minute >= 0 && date.second >= 0;
}

int64_t HttpDateToUnix(const HttpDate& date) {
  return DaysFromCivil(date.year, static_cast<unsigned>(date.month), static_cast<unsigned>(date.day)) *
             86400 +
         date.hour * 3600 + date.minute * 60 + date.second;
}
