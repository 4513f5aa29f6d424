// The headless programs' status lines are Chinese: whatever the code page of
// the console (or of none, when standard error is a file or pipe), they must
// come back unchanged, never as '?'.
#include <gtest/gtest.h>

#include "platform/console.h"

namespace {

TEST(ConsoleText, ChineseStatusTextSurvivesTheConsoleEncoding) {
  const std::string gbk = "\xD5\xFD\xD4\xDA\xBC\xEC\xB2\xE9\xB8\xFC\xD0\xC2";  // 正在检查更新
  const std::string console = platform::ToConsoleText(gbk);
  EXPECT_EQ(console.find('?'), std::string::npos) << console;
  EXPECT_EQ(platform::FromConsoleText(console), gbk);
}

}  // namespace
