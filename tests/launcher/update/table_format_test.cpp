// The layout texts' checks before they reach a printf-style call.
#include "launcher/update/table_format.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/launcher/update/update_test_support.h"

namespace {

TEST(TableFormat, ConversionsMustFitTheArguments) {
  struct Row {
    const char* format;
    const char* kinds;
    bool fits;
  } rows[] = {
      {"%s -> %s: %d", "ssd", true}, {"%s %-20s %5u", "ssd", true},
      {"%s %s", "ssd", false},       {"%s %s %s", "ssd", false},
      {"%s %s %d %d", "ssd", false}, {"%d %s %s", "ssd", false},
      {"%s %s %ld", "ssd", false},   {"%s %*s %d", "ssd", false},
      {"%s %s %n", "ssd", false},    {"100%% %s %s %x", "ssd", true},
      {"plain", "", true},           {"%s", "s", true},
      {"%hs", "s", false},           {"%s %s %", "ssd", false},
  };
  for (const Row& row : rows)
    EXPECT_EQ(FormatConversionsMatch(row.format, row.kinds), row.fits) << row.format;
}

TEST(TableFormat, WidthsAndPrecisionsAreBounded) {
  // A width is a count of bytes to produce: a layout text must not make the
  // launcher allocate gigabytes for one message.
  struct Row {
    const char* format;
    bool fits;
  } rows[] = {
      {"%s %999s %d", true},         {"%s %.999s %-999d", true},     {"%s %s %00000999d", true},
      {"%s %.000999s %d", true},     {"%s %1000s %d", false},        {"%s %.1000s %d", false},
      {"%s %2147483647s %d", false}, {"%s %s %.2147483647d", false}, {"%s %s %99999999999999999999d", false},
  };
  for (const Row& row : rows) {
    update_test::LogCapture log;
    EXPECT_EQ(FormatConversionsMatch(row.format, "ssd"), row.fits) << row.format;
    EXPECT_EQ(log.Count(std::string("width or precision over 3 digits: ") + row.format), row.fits ? 0 : 1)
        << row.format;
  }
}

}  // namespace
