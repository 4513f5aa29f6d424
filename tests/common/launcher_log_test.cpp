/*
 * Drives CLauncherLog with a fixed clock so that every stamp is the known kStamp, then compares
 * the log file byte for byte. Each log object appends one block to the file: a blank line, a rule,
 * an opening line, its own lines, a closing line and the rule again. Further tests cover creating
 * missing folders, dropping lines when the path cannot be opened, and two threads writing at once
 * without tearing or reordering lines.
 */
#include "common/launcher_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/gbk_texts.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;

const std::string kRule(38, '-');
const std::string kOpened = gbk::kLogOpened;
const std::string kClosed = gbk::kLogClosed;

// Clock handed to each log so that every line it writes carries exactly kStamp.
platform::LocalTime FixedTime() {
  platform::LocalTime t;
  t.year = 2016;
  t.month = 5;
  t.day = 3;
  t.hour = 10;
  t.minute = 9;
  t.second = 2;
  return t;
}

// "[2016年-5月-3日-10小时-9分-2秒]:" in GBK
const std::string kStamp = "[2016\xC4\xEA-5\xD4\xC2-3\xC8\xD5-10\xD0\xA1\xCA\xB1-9\xB7\xD6-2\xC3\xEB]:";

std::string Line(const std::string& message) { return kStamp + message + "\r\n"; }
// Expected bytes of one run; body must already be stamped lines, since Block adds stamps only to
// the opening and closing lines.
std::string Block(const std::string& body) {
  return "\r\n" + kRule + "\r\n" + Line(kOpened) + body + Line(kClosed) + kRule + "\r\n";
}

TEST(LauncherLog, RunsAppendFramedBlocksByteForByte) {
  TempDir dir;
  dir.Enter();
  {
    CLauncherLog log("log\\launcher.l", FixedTime);
    log.WriteLine("first run");
  }
  {
    CLauncherLog log("log\\launcher.l", FixedTime);
    // A bare LF inside a message is written as CRLF, and the text after it gets no stamp of its
    // own, as the expected bytes show.
    log.WriteLine("second\nrun");
  }
  EXPECT_EQ(ReadFile(dir / "log/launcher.l"), Block(Line("first run")) + Block(kStamp + "second\r\nrun\r\n"));
}

TEST(LauncherLog, CreatesMissingFoldersAlongThePath) {
  TempDir dir;
  dir.Enter();
  {
    // Backslash and slash both separate folders here, so a, a/b and a/b/c are all created before
    // the file.
    CLauncherLog log("a\\b/c\\launcher.l", FixedTime);
    log.WriteLine("x");
  }
  EXPECT_EQ(ReadFile(dir / "a/b/c/launcher.l"), Block(Line("x")));
}

TEST(LauncherLog, UnopenableFileDropsLinesAndWritesNoClosingLine) {
  TempDir dir;
  dir.Enter();
  ASSERT_TRUE(std::filesystem::create_directories("log/launcher.l"));  // a folder where the file should be
  {
    CLauncherLog log("log\\launcher.l", FixedTime);
    EXPECT_FALSE(log.IsOpen());
    log.WriteLine("dropped");
  }
  // The folder standing in the file's place is left as it was: nothing was opened, so no closing
  // line was written.
  EXPECT_TRUE(std::filesystem::is_directory("log/launcher.l"));
}

TEST(LauncherLog, TwoThreadsLeaveWholeLines) {
  TempDir dir;
  dir.Enter();
  constexpr int kLines = 10000;
  {
    CLauncherLog log("log\\launcher.l", FixedTime);
    auto writer = [&log](char tag) {
      for (int i = 0; i < kLines; ++i) log.WriteLine(std::string(40, tag) + std::to_string(i));
    };
    std::thread a(writer, 'a'), b(writer, 'b');
    a.join();
    b.join();
  }
  std::string text = ReadFile(dir / "log/launcher.l");
  int counts[2] = {0, 0};
  int next[2] = {0, 0};
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find("\r\n", pos);
    ASSERT_NE(end, std::string::npos);
    std::string line = text.substr(pos, end - pos);
    pos = end + 2;
    // Only stamped lines are messages; the blank line and the rules are skipped.
    if (line.rfind(kStamp, 0) != 0) continue;
    std::string msg = line.substr(kStamp.size());
    if (msg == kOpened || msg == kClosed) continue;
    ASSERT_GE(msg.size(), 41u) << msg;
    int which = msg[0] == 'a' ? 0 : 1;
    ASSERT_EQ(msg.substr(0, 40), std::string(40, msg[0]));
    // Each writer's numbers must follow on from 0 behind an intact 40-letter prefix, so an
    // interleaved or split write fails here.
    ASSERT_EQ(msg.substr(40), std::to_string(next[which])) << "lines out of order or torn";
    ++next[which];
    ++counts[which];
  }
  EXPECT_EQ(counts[0], kLines);
  EXPECT_EQ(counts[1], kLines);
}

}  // namespace
