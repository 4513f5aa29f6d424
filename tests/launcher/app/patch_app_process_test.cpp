// The launcher program itself, run headless in a program folder of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "launcher/app/patch_app.h"
#include "platform/clock.h"
#include "platform/message_loop.h"
#include "platform/named_mutex.h"
#include "platform/text.h"
#include "tests/launcher/app/app_test_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// Copies the built launcher and the sample layout into a fresh Bin folder, so each test runs the
// real program against files it may rewrite.
class LauncherProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mkdir(Bin().c_str(), 0755);
    mkdir((Bin() + "/LauncherCfg").c_str(), 0755);
    // The copies go through the shell. A non-zero status means the build output or the sample file
    // was not found, and the test stops.
    ASSERT_EQ(std::system(("cp " + app_test::BinDir() + "/launcher.exe " + Bin() + "/launcher.exe").c_str()),
              0);
    ASSERT_EQ(std::system(("cp " + testing_support::SourceDir() +
                           "/sample/release/Bin/LauncherCfg/NewLauncherCfg.xml " + Bin() + "/LauncherCfg/")
                              .c_str()),
              0);
  }

  std::string Bin() const { return dir_ / "Bin"; }

  // Runs `program` in Bin with `arguments`; its exit code, standard error in
  // Bin/stderr.txt.
  int Launch(const std::string& program, const std::string& arguments) {
    const std::string command =
        "cd " + Bin() + " && ./" + program + " " + arguments + " >/dev/null 2>" + (dir_ / "stderr.txt");
    int status = std::system(command.c_str());
    // A program ended by a signal has no exit status. -1000 marks that case and cannot be confused
    // with 0 to 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
  }

  // The program writes its log in the ANSI code page. Converting it to UTF-8 lets the checks
  // search for UTF-8 byte strings.
  std::string Log() { return platform::text::AnsiToUtf8(ReadFile(Bin() + "/log/launcher.l")); }

  // Keeps the per-user folders the launcher writes to apart from the real ones for each test.
  app_test::IsolatedUserFolders folders_;
  TempDir dir_;
};

// Without the installed client's lists the engine cannot start: the window
// says so and closes.
TEST_F(LauncherProgramTest, HeadlessRunReachesTheMainWindow) {
  // -ver:3 is accepted. The main window opens in mode 0 and the box is answered automatically, so
  // the exit code is 0.
  EXPECT_EQ(Launch("launcher.exe", "-ver:3"), 0);
  EXPECT_NE(Log().find("main window opened: launch mode 0"), std::string::npos) << Log();
  // "配置文件错误" (configuration file error)
  EXPECT_NE(ReadFile(dir_ / "stderr.txt")
                .find("[message box] launcher: "
                      "\xE9\x85\x8D\xE7\xBD\xAE\xE6\x96\x87\xE4\xBB\xB6\xE9\x94\x99\xE8\xAF\xAF [OK]"),
            std::string::npos)
      << ReadFile(dir_ / "stderr.txt");
}

TEST_F(LauncherProgramTest, LayoutErrorShowsTheBoxAndExitsWithMinusOne) {
  WriteFile(Bin() + "/LauncherCfg/NewLauncherCfg.xml", "<root><lineSelectDlg/></root>");
  // The launcher ends with -1 after a layout error. The shell reports 255, because only the low
  // eight bits of the status are kept.
  EXPECT_EQ(Launch("launcher.exe", ""), 255);
  // With no string table the box has neither a title nor a text, so both print as nullString.
  EXPECT_NE(ReadFile(dir_ / "stderr.txt").find("[error message box] nullString: nullString [OK]"),
            std::string::npos)
      << ReadFile(dir_ / "stderr.txt");
  EXPECT_NE(Log().find("has no stringtable element"), std::string::npos);
}

TEST_F(LauncherProgramTest, SecondLauncherEndsSilentlyAfterAboutSixSeconds) {
  platform::NamedMutex running;  // the first launcher's mark
  // Creating the instance mutex here means the launched program finds it already taken.
  ASSERT_EQ(running.Create(kInstanceMutexName), platform::NamedMutex::Result::Created);
  const uint32_t start = platform::TickCount();
  EXPECT_EQ(Launch("launcher.exe", ""), 0);
  // Unsigned subtraction keeps the elapsed time right even if the tick counter wraps between the
  // two reads.
  const uint32_t elapsed = platform::TickCount() - start;
  // Four attempts two seconds apart; the bound above is generous.
  EXPECT_GE(elapsed, 5500u);
  EXPECT_LT(elapsed, 30000u);
  EXPECT_EQ(ReadFile(dir_ / "stderr.txt"), "") << "no box";
  EXPECT_NE(Log().find("another launcher is running"), std::string::npos);
  EXPECT_EQ(Log().find("main window opened"), std::string::npos);
}

TEST_F(LauncherProgramTest, NewCopyReplacesTheProgramAndRestartsIt) {
  // The real binary becomes launcher.exe.new and a junk launcher.exe is written, leaving a
  // replacement that the new copy must complete.
  ASSERT_EQ(std::rename((Bin() + "/launcher.exe").c_str(), (Bin() + "/launcher.exe.new").c_str()), 0);
  WriteFile(Bin() + "/launcher.exe", "the old launcher");
  const std::string newBytes = ReadFile(Bin() + "/launcher.exe.new");

  // The backslash escapes the space for the shell, so the program gets "/games/My Patch.xpack" as
  // one argument.
  EXPECT_EQ(Launch("launcher.exe.new", "-ver:7 /games/My\\ Patch.xpack -CheckVersion"), 0);
  EXPECT_EQ(ReadFile(Bin() + "/launcher.exe"), newBytes) << "the copy is in place";
  // The restarted program finishes the replacement: it drops the identical
  // copy, and runs with the same arguments and mode.
  ASSERT_TRUE(platform::PumpMessagesUntil(
      [&] {
        struct stat st;
        // Waits until the .new file is gone and a further log line appears after the window-open
        // line. The later line is searched from that position onward.
        return stat((Bin() + "/launcher.exe.new").c_str(), &st) != 0 &&
               Log().find("main window opened") != std::string::npos &&
               Log().find("\xE6\x97\xA5\xE5\xBF\x97\xE5\x85\xB3\xE9\x97\xAD",
                          Log().find("main window opened")) != std::string::npos;
      },
      20000))
      << Log();
  const std::string log = Log();
  // The restart line carries the quoted path and the original switches, plus an added lower-case
  // -checkversion.
  EXPECT_NE(
      log.find("\xE9\x87\x8D\xE6\x96\xB0\xE5\x90\xAF\xE5\x8A\xA8Launcher: \"/games/My Patch.xpack\" -ver:7 "
               "-CheckVersion -checkversion"),
      std::string::npos)
      << log;
  // Mode 1 shows that the restarted program took the check-version switch.
  EXPECT_NE(log.find("main window opened: launch mode 1"), std::string::npos) << log;
}

}  // namespace
