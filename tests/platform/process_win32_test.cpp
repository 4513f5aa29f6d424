// Windows: the arguments travel as one command line that the program's own
// start-up code splits again, so they are checked as a real program sees them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/path.h"
#include "platform/process.h"
#include "tests/platform/window_test_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"

namespace {

using platform::Process;

std::string PeerPath() { return testing_support::BinDir() + "/fake_client.exe"; }

std::string SystemProgram(const char* name) {
  return std::string(std::getenv("SystemRoot")) + "\\system32\\" + name;
}

class ProcessWin32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Enter();
    _putenv_s("FAKE_CLIENT_RECORD", (dir_ / "record.txt").c_str());
  }
  void TearDown() override {
    _putenv_s("FAKE_CLIENT_RECORD", "");
    _putenv_s("FAKE_CLIENT_LIFETIME_MS", "");
  }
  testing_support::TempDir dir_;
};

TEST_F(ProcessWin32Test, ArgumentsReachTheProgramAsGiven) {
  const std::vector<std::string> args = {"plain",      "a b",    "\"q\"",     "say \"hi\" now",
                                         "trailing\\", "x\\\"y", "C:\\a b\\", "",
                                         "*",          "%PATH%", "tab\there", "a\\\\b"};
  _putenv_s("FAKE_CLIENT_LIFETIME_MS", "1");
  Process p;
  ASSERT_TRUE(p.Start(PeerPath(), args));
  int code = -1;
  ASSERT_EQ(p.WaitForExit(20000, &code), Process::Wait::Exited);
  EXPECT_EQ(window_test::RecordedArguments(dir_ / "record.txt"), args);
}

TEST_F(ProcessWin32Test, ExitCodesComeBackWhole) {
  // 259 is also what the system answers for a program still running.
  for (int expected : {0, 7, 259, 70000}) {
    Process p;
    ASSERT_TRUE(p.Start(SystemProgram("cmd.exe"), {"/c", "exit " + std::to_string(expected)}));
    int code = -1;
    ASSERT_EQ(p.WaitForExit(20000, &code), Process::Wait::Exited);
    EXPECT_EQ(code, expected);
  }
}

TEST_F(ProcessWin32Test, WaitingTimesOutAndAKilledProgramEnds) {
  Process p;
  ASSERT_TRUE(p.Start(PeerPath(), {}));
  int code = -1;
  EXPECT_EQ(p.WaitForExit(20, &code), Process::Wait::TimedOut);
  ASSERT_TRUE(p.Kill());
  ASSERT_EQ(p.WaitForExit(20000, &code), Process::Wait::Exited);
  EXPECT_EQ(code, 128 + 9);
  EXPECT_FALSE(p.Kill());  // nothing left to end
}

TEST_F(ProcessWin32Test, ProgramNamesResolveAsTheSystemFindsThem) {
  testing_support::WriteFile(dir_ / "Fetcher.exe", "");
  testing_support::WriteFile(dir_ / "bin/7z.exe", "");
  std::string oldPath = std::getenv("PATH");
  std::string bin = dir_.path() + "\\bin";
  _putenv_s("PATH", bin.c_str());
  // The system's order: beside the program first (where a game ships its
  // archiver), then the search path.
  const std::string program = platform::ToNativePath(platform::fs::ProgramPath());
  const std::string beside = program.substr(0, program.rfind('\\') + 1) + "7z.exe";
  const bool shippedBeside = platform::fs::IsFile(platform::FromNativePath(beside));
  struct Row {
    const char* name;
    std::string expected;
  } rows[] = {
      {"Fetcher.exe", "Fetcher.exe"},
      {"Handpatch.exe", ""},  // no fallback to other names here
      {"7z.exe", shippedBeside ? beside : bin + "\\7z.exe"},
      {"", ""},
  };
  for (const Row& row : rows) EXPECT_EQ(platform::ResolveProgram(row.name), row.expected) << row.name;
  _putenv_s("PATH", oldPath.c_str());
}

}  // namespace
