// Windows: the shell's "open" verb, checked through a real program that
// records how it was started.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/shell.h"
#include "tests/platform/window_test_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"

namespace {

using testing_support::ReadFile;

TEST(ShellWin32, OpeningAProgramStartsItWithTheParameters) {
  testing_support::TempDir dir;
  dir.Enter();
  const std::string record = dir / "record.txt";
  _putenv_s("FAKE_CLIENT_RECORD", record.c_str());
  _putenv_s("FAKE_CLIENT_LIFETIME_MS", "1");
  ASSERT_TRUE(platform::ShellExecuteOpen(testing_support::BinDir() + "/fake_client.exe",
                                         "LauncherShellExecuteGame -ver:3 \"C:\\a b\\p.xpack\""));
  // The shell does not wait: the three argument lines show once written whole.
  auto lines = [&] {
    std::string text = ReadFile(record);
    return std::count(text.begin(), text.end(), '\n');
  };
  for (int waited = 0; lines() < 3 && waited < 20000; waited += 10) platform::SleepMs(10);
  EXPECT_EQ(window_test::RecordedArguments(record),
            (std::vector<std::string>{"LauncherShellExecuteGame", "-ver:3", "C:\\a b\\p.xpack"}));
  _putenv_s("FAKE_CLIENT_RECORD", "");
  _putenv_s("FAKE_CLIENT_LIFETIME_MS", "");
}

}  // namespace
