// Windows: the arguments travel as one command line that the program's own
// start-up code splits again, so they are checked as a real program sees them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/process.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::Process;
using testing_support::ReadFile;

std::string PeerPath() { return std::string(LAUNCHER_BIN_DIR) + "/fake_client.exe"; }

std::string SystemProgram(const char* name) {
  return std::string(std::getenv("SystemRoot")) + "\\system32\\" + name;
}

std::vector<std::string> RecordedArguments(const std::string& record) {
  std::vector<std::string> args;
  std::string text = ReadFile(record);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    size_t stop = end > pos && text[end - 1] == '\r' ? end - 1 : end;  // a text-mode record
    if (text.compare(pos, 4, "arg ") == 0) args.push_back(text.substr(pos + 4, stop - pos - 4));
    pos = end + 1;
  }
  return args;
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
  EXPECT_EQ(RecordedArguments(dir_ / "record.txt"), args);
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
  struct Row {
    const char* name;
    std::string expected;
  } rows[] = {
      {"Fetcher.exe", "Fetcher.exe"},
      {"Handpatch.exe", ""},  // no fallback to other names here
      {"7z.exe", bin + "\\7z.exe"},
      {"", ""},
  };
  for (const Row& row : rows) EXPECT_EQ(platform::ResolveProgram(row.name), row.expected) << row.name;
  _putenv_s("PATH", oldPath.c_str());
}

}  // namespace
