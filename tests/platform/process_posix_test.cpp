/*
 * Checks platform::Process and ResolveProgram on POSIX, using small shell scripts written into a
 * fresh temporary folder that each test enters. The tests cover how names ending in .exe map to
 * files and that arguments arrive literally. They also cover exit codes, timeouts and killing.
 * Finally they check what the child inherits: no extra descriptors, standard input on /dev/null
 * and an empty blocked-signal mask.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/process.h"
#include "tests/platform/window_test_env.h"

namespace {

using platform::Process;
using testing_support::ReadFile;
using testing_support::WriteFile;
using window_test::ReadLines;

// Each script gets a #! line and mode 0755, since both are needed for exec to run it.
void WriteScript(const std::string& path, const std::string& body) {
  WriteFile(path, "#!/bin/sh\n" + body);
  chmod(path.c_str(), 0755);
}

// Programs here are shell scripts: POSIX starts them by their #! line.
class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_.Enter(); }
  testing_support::TempDir dir_;
};

TEST_F(ProcessTest, StartsByNameWithArgumentsAsGivenAndReadsTheExitCode) {
  WriteScript("tool", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > args.txt\nexit 7\n");
  Process p;
  // "tool.exe" is not there: the name without ".exe" is.
  ASSERT_TRUE(p.Start("tool.exe", {"a b", "$HOME", "\"q\"", "*", "x;y", ""}));
  int code = -1;
  ASSERT_EQ(p.WaitForExit(10000, &code), Process::Wait::Exited);
  EXPECT_EQ(code, 7);
  // Each argument is printed on its own line. $HOME, * and ; arriving unchanged show that no shell
  // expanded them, and the empty argument survives as an empty line.
  EXPECT_EQ(ReadLines("args.txt"), (std::vector<std::string>{"a b", "$HOME", "\"q\"", "*", "x;y", ""}));
  // Waiting again gives the same answer.
  EXPECT_EQ(p.WaitForExit(0, &code), Process::Wait::Exited);
  EXPECT_EQ(code, 7);
}

TEST_F(ProcessTest, ProgramNamesResolveAsTheLauncherSpellsThem) {
  WriteScript("Fetcher.exe", "exit 0\n");
  WriteScript("Handpatch", "exit 0\n");
  WriteScript("launcher.exe.new", "exit 0\n");
  WriteFile("notes.exe", "not a program");
  std::string fakeBin = dir_ / "bin";
  WriteScript(fakeBin + "/7z", "exit 0\n");
  std::string oldPath = getenv("PATH");
  // PATH holds only fakeBin, so 7z.exe can resolve only through the search path.
  setenv("PATH", fakeBin.c_str(), 1);
  // A name ending in .exe matches the name as given, or else the name without .exe, ignoring case.
  // The file must be executable. launcher.exe does not match launcher.exe.new.
  struct Row {
    const char* name;
    std::string expected;
  } rows[] = {
      {"Fetcher.exe", "Fetcher.exe"},
      {"fetcher.EXE", "Fetcher.exe"},  // names match without case
      {"Handpatch.exe", "Handpatch"},
      {"launcher.exe.new", "launcher.exe.new"},
      {"launcher.exe", ""},
      {"notes.exe", ""},  // not executable
      {"7z.exe", fakeBin + "/7z"},
      {"missing.exe", ""},
      {"", ""},
  };
  for (const Row& row : rows) EXPECT_EQ(platform::ResolveProgram(row.name), row.expected) << row.name;
  setenv("PATH", oldPath.c_str(), 1);
}

TEST_F(ProcessTest, WaitingTimesOutAndAKilledProgramEnds) {
  WriteScript("sleeper", "exec sleep 30\n");
  Process p;
  ASSERT_TRUE(p.Start("sleeper", {}));
  int code = -1;
  EXPECT_EQ(p.WaitForExit(20, &code), Process::Wait::TimedOut);
  ASSERT_TRUE(p.Kill());
  ASSERT_EQ(p.WaitForExit(10000, &code), Process::Wait::Exited);
  // A program ended by signal 9 reports 128 + 9 = 137.
  EXPECT_EQ(code, 128 + 9);
}

TEST_F(ProcessTest, NoDescriptorButTheStandardOnesIsInherited) {
  int leaked = open("probe.txt", O_CREAT | O_WRONLY, 0600);  // without close-on-exec
  ASSERT_GE(leaked, 0);
  // Descriptor 57 gives the script a fixed number to look for under /proc. Nothing here sets
  // close-on-exec, so only Process can keep it from the child.
  ASSERT_EQ(dup2(leaked, 57), 57);
  WriteScript("fds", "if [ -e /proc/$$/fd/57 ]; then echo open; else echo closed; fi > fd.txt\n");
  Process p;
  ASSERT_TRUE(p.Start("fds", {}));
  int code = -1;
  ASSERT_EQ(p.WaitForExit(10000, &code), Process::Wait::Exited);
  close(57);
  close(leaked);
  EXPECT_EQ(ReadFile("fd.txt"), "closed\n");
}

// cp copies its own status, as the program started sees it (a shell would
// clear the signal mask itself).
TEST_F(ProcessTest, TheChildReadsNothingAndBlocksNoSignalOfOurs) {
  WriteScript("child", "readlink /proc/$$/fd/0 > in.txt\n");
  sigset_t usr1, saved;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &usr1, &saved), 0);
  Process shell, copy;
  // Both children start while SIGUSR1 is blocked in this thread. An all-zero SigBlk line in cp's
  // status therefore shows that Process clears the mask the child would inherit.
  const bool started = shell.Start("child", {}) && copy.Start("/bin/cp", {"/proc/self/status", "status.txt"});
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  ASSERT_TRUE(started);
  int code = -1;
  ASSERT_EQ(shell.WaitForExit(10000, &code), Process::Wait::Exited);
  ASSERT_EQ(copy.WaitForExit(10000, &code), Process::Wait::Exited);
  EXPECT_EQ(ReadFile("in.txt"), "/dev/null\n");
  EXPECT_NE(ReadFile("status.txt").find("SigBlk:\t0000000000000000\n"), std::string::npos)
      << ReadFile("status.txt");
}

TEST_F(ProcessTest, AFileTheSystemCannotRunIsNotStarted) {
  WriteFile("junk", std::string("\x01\x02 neither a program nor a script\n"));
  chmod("junk", 0755);
  Process p;
  errno = 0;
  EXPECT_FALSE(p.Start("junk", {}));
  // Start leaves errno at ENOEXEC, the exec error for a file of unknown format, so a caller can
  // tell why it failed.
  EXPECT_EQ(errno, ENOEXEC);
  EXPECT_FALSE(p.IsStarted());
}

}  // namespace
