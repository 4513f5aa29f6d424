// The date of a Last-Modified header ("Sun, 06 Nov 1994 08:49:37 GMT").
#pragma once

#include <cstdint>
#include <string>

struct HttpDate {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Reads the fields after the weekday's comma. False for a value without a
// comma or with fields outside their ranges, which callers treat as absent.
bool ParseHttpDate(const std::string& value, HttpDate& date);

// The fields as seconds since 1970-01-01 UTC (HTTP dates are in GMT).
int64_t HttpDateToUnix(const HttpDate& date);
