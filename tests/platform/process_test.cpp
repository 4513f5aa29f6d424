/*
 * Checks the process layer on every system. A missing program is not started, and waiting on it
 * fails. SplitCommandLine and JoinCommandLine follow the Windows command-line rules, and each
 * joined line splits back to the arguments it came from.
 */
#include "platform/process.h"

#include <gtest/gtest.h>

namespace {

using platform::Process;

TEST(ProcessStart, AMissingProgramIsNotStarted) {
  Process p;
  EXPECT_FALSE(p.Start("missing.exe", {}));
  EXPECT_FALSE(p.IsStarted());
  int code = 0;
  EXPECT_EQ(p.WaitForExit(0, &code), Process::Wait::Failed);
}

// Backslashes are literal unless a quote follows. Before a quote, 2n backslashes give n and the
// quote opens or closes a group, while 2n+1 give n and a literal quote. Inside a group, a doubled
// quote gives one quote.
TEST(CommandLine, SplitsAsTheTargetSystemDoes) {
  struct Row {
    const char* text;
    std::vector<std::string> args;
  } rows[] = {
      {"", {}},
      {"   ", {}},
      {"LauncherShellExecuteGame", {"LauncherShellExecuteGame"}},
      {" C:\\game\\a.xpack  -ver:1 -checkversion", {"C:\\game\\a.xpack", "-ver:1", "-checkversion"}},
      {"\"C:\\Program Files\\x.xpack\" b", {"C:\\Program Files\\x.xpack", "b"}},
      {"a\\\\\"b c\"", {"a\\b c"}},  // two backslashes before a quote: one backslash, quote groups
      {"a\\\"b", {"a\"b"}},          // an odd count escapes the quote
      {"a\\b\\\\c", {"a\\b\\\\c"}},  // backslashes elsewhere stay
      {"\"\"", {""}},
      {"\"a \"\"b\"\" c\"", {"a \"b\" c"}},
      {"tab\tseparated", {"tab", "separated"}},
  };
  for (const Row& row : rows) EXPECT_EQ(platform::SplitCommandLine(row.text), row.args) << row.text;
}

TEST(CommandLine, JoinsQuotingOnlyWhereNeededAndSplitsBack) {
  struct Row {
    std::vector<std::string> args;
    const char* line;
  } rows[] = {
      {{}, ""},
      {{"C:\\Games\\t.exe", "-ver:1"}, "C:\\Games\\t.exe -ver:1"},
      {{"C:\\Program Files\\t.exe", "a b"}, "\"C:\\Program Files\\t.exe\" \"a b\""},
      {{"", "x"}, "\"\" x"},
      {{"say \"hi\""}, "\"say \\\"hi\\\"\""},
      {{"a\\\"b"}, "\"a\\\\\\\"b\""},      // a backslash before a quote is doubled
      {{"C:\\a b\\"}, "\"C:\\a b\\\\\""},  // a trailing one before the closing quote too
      {{"C:\\dir\\", "tab\there"}, "C:\\dir\\ \"tab\there\""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(platform::JoinCommandLine(row.args), row.line);
    EXPECT_EQ(platform::SplitCommandLine(row.line), row.args) << row.line;
  }
}

}  // namespace
