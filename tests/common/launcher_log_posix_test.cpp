// The process-wide log, in a forked child so that its exit-time close is
// part of what is checked.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "common/gbk_texts.h"
#include "common/launcher_log.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;

// Each run's block is framed by this 38-dash rule: once after a leading blank line and once after
// the closing line.
const std::string kRule(38, '-');
const std::string kClosed = gbk::kLogClosed;

TEST(LauncherLog, ProcessWideLogCutsAt999BytesAndClosesAtExit) {
  TempDir dir;
  dir.Enter();
  // The child logs and leaves through std::exit, so exit-time teardown closes the process-wide log
  // and writes the closing line checked below; _exit would skip that teardown.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    LauncherLog("%s", std::string(999, 'x').c_str());
    LauncherLog("%s", std::string(1200, 'y').c_str());
    LauncherLog("n=%d", 7);
    std::exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::string text = ReadFile(dir / "log/launcher.l");
  EXPECT_NE(text.find("]:" + std::string(999, 'x') + "\r\n"), std::string::npos);
  // The 1200-byte message is cut to its first 999 bytes: a run of 999 'y' is found, a run of 1000
  // is not.
  EXPECT_NE(text.find("]:" + std::string(999, 'y') + "\r\n"), std::string::npos);
  EXPECT_EQ(text.find(std::string(1000, 'y')), std::string::npos);
  EXPECT_NE(text.find("]:n=7\r\n"), std::string::npos);
  const std::string tail = "]:" + kClosed + "\r\n" + kRule + "\r\n";
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  // The file opens with CRLF, the rule and CRLF, so a blank line comes before the first block.
  EXPECT_EQ(text.substr(0, 2 + kRule.size() + 2), "\r\n" + kRule + "\r\n");
}

}  // namespace
