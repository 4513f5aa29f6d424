/*
 * Tests the conversions between the ANSI code page (GBK, going by the test data) and UTF-8 or
 * UTF-16, including the question mark that replaces unmappable input. Also tests that the tick
 * count advances across a sleep and that local time gives a plausible date.
 */
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/text.h"

namespace {

namespace text = platform::text;

TEST(Text, RoundTripsGbk) {
  const std::string gbk = "\xC8\xD5\xD6\xBE abc \xB3\xC9\xB9\xA6";  // 日志 abc 成功
  EXPECT_EQ(text::AnsiToUtf8(gbk), "\xE6\x97\xA5\xE5\xBF\x97 abc \xE6\x88\x90\xE5\x8A\x9F");
  EXPECT_EQ(text::Utf8ToAnsi(text::AnsiToUtf8(gbk)), gbk);
  EXPECT_EQ(text::Utf16ToAnsi(text::AnsiToUtf16(gbk)), gbk);
  EXPECT_EQ(text::AnsiToUtf16("plain"), u"plain");
}

TEST(Text, InvalidInputIsReplacedNotDropped) {
  EXPECT_EQ(text::AnsiToUtf8("a\xFF" "b"), "a?b");
  EXPECT_EQ(text::AnsiToUtf8("a\xD6"), "a?");  // truncated double-byte character
  EXPECT_EQ(text::Utf8ToAnsi("x\xE0\xB8\x81y"), "x?y");  // Thai: not in GBK
}

TEST(Clock, TickAdvancesWithSleep) {
  uint32_t start = platform::TickCount();
  platform::SleepMs(20);
  // The subtraction is done in uint32_t, so the elapsed count is still right if the tick counter
  // wraps between the two reads.
  EXPECT_GE(static_cast<uint32_t>(platform::TickCount() - start), 20u);
  platform::LocalTime t = platform::ToLocalTime(platform::UnixNow());
  EXPECT_GE(t.year, 2024);
  EXPECT_GE(t.month, 1);
  EXPECT_LE(t.month, 12);
}

}  // namespace
