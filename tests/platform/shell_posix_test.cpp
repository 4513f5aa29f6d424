/*
 * Tests platform::ShellOpen and platform::ShellExecuteOpen on POSIX. SetUp puts a script named
 * xdg-open alone on PATH, and that script writes its arguments, one per line, to opened.txt in the
 * fixture's temporary folder. Each test calls a shell function, pumps messages until the record
 * appears, and then compares its lines. A program given to ShellExecuteOpen writes to started.txt
 * instead, and opened.txt must then stay empty. SetUp saves PATH before replacing it and TearDown
 * restores it, so tests that point PATH elsewhere leave nothing behind.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "platform/message_loop.h"
#include "platform/shell.h"
#include "tests/platform/window_test_env.h"

namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;
using window_test::ReadLines;

// Puts a /bin/sh line in front of the body and sets mode 0755, so the file can run either through
// PATH lookup or when started directly.
void WriteScript(const std::string& path, const std::string& body) {
  WriteFile(path, "#!/bin/sh\n" + body);
  chmod(path.c_str(), 0755);
}

// Returns true once reading the file gives any content, or false after 10000 ms, and serves the
// message loop while it waits. An empty read counts as not yet written, so the scripts rename a
// finished file into place.
bool WaitForFile(const std::string& path) {
  return platform::PumpMessagesUntil([&] { return !ReadFile(path).empty(); }, 10000);
}

// The desktop's opener (xdg-open) is outside the system: a stand-in on PATH
// records what it was asked to open.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Enter();
    oldPath_ = std::getenv("PATH");
    // Written aside and renamed, so that a reader never sees half of it.
    WriteScript(dir_ / "bin/xdg-open", "printf '%s\\n' \"$@\" > '" + dir_ / "o.tmp" + "' && /bin/mv '" +
                                           dir_ / "o.tmp" + "' '" + dir_ / "opened.txt" + "'\n");
    // PATH now holds only the temporary bin folder, so the script is the only opener that can be
    // found. This is also why the scripts call /bin/mv by its full path.
    setenv("PATH", (dir_ / "bin").c_str(), 1);
  }
  void TearDown() override { setenv("PATH", oldPath_.c_str(), 1); }
  std::string Opened() const { return dir_ / "opened.txt"; }

  testing_support::TempDir dir_;
  std::string oldPath_;
};

TEST_F(ShellTest, AnAddressGoesToTheOpenerAsItIs) {
  ASSERT_TRUE(platform::ShellOpen("http://example.test/a b?x=1&y=$HOME"));
  ASSERT_TRUE(WaitForFile(Opened()));
  EXPECT_EQ(ReadLines(Opened()), std::vector<std::string>{"http://example.test/a b?x=1&y=$HOME"});
}

TEST_F(ShellTest, ADocumentGoesToTheOpenerAsASystemPath) {
  WriteFile("Docs/Readme.txt", "hello");
  // The name has a different case and uses backslashes. The recorded Docs/Readme.txt shows it was
  // matched to the file as it is spelled on disk.
  ASSERT_TRUE(platform::ShellOpen("docs\\README.TXT"));
  ASSERT_TRUE(WaitForFile(Opened()));
  EXPECT_EQ(ReadLines(Opened()), std::vector<std::string>{"Docs/Readme.txt"});
}

TEST_F(ShellTest, WithoutAnOpenerNothingOpens) {
  // Nothing here creates the folder named empty, so no xdg-open can be found on PATH.
  setenv("PATH", (dir_ / "empty").c_str(), 1);
  EXPECT_FALSE(platform::ShellOpen("http://example.test/"));
}

TEST_F(ShellTest, OpeningAProgramStartsItWithTheParameters) {
  WriteScript("game", "printf '%s\\n' \"$@\" > s.tmp && /bin/mv s.tmp started.txt\n");
  // The quoted parameter keeps its space and backslashes and loses only its quotes, which gives
  // the three lines expected below.
  ASSERT_TRUE(platform::ShellExecuteOpen("game.exe", "LauncherShellExecuteGame -ver:3 \"C:\\a b\\p.xpack\""));
  ASSERT_TRUE(WaitForFile("started.txt"));
  EXPECT_EQ(ReadLines("started.txt"),
            (std::vector<std::string>{"LauncherShellExecuteGame", "-ver:3", "C:\\a b\\p.xpack"}));
  // The program was started directly, so the opener wrote nothing.
  EXPECT_TRUE(ReadFile(Opened()).empty());
}

TEST_F(ShellTest, OpeningADocumentUsesItsHandler) {
  WriteFile("notes.txt", "text");
  // For a document the parameters are not passed on; only the file name reaches the opener.
  ASSERT_TRUE(platform::ShellExecuteOpen("notes.txt", "ignored"));
  ASSERT_TRUE(WaitForFile(Opened()));
  EXPECT_EQ(ReadLines(Opened()), std::vector<std::string>{"notes.txt"});
}

}  // namespace
