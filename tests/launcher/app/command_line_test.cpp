/*
 * Table tests for the launcher's command-line parser and the helpers that build a restart command
 * line. ParseCommandLine is checked for which launch mode wins, which arguments it keeps, and how
 * a [[...]] channel tag is lower-cased, replaced or refused. It is also checked for the -repair
 * switch. FirstPathArgument, OtherArguments, ModeOption and BuildRestartCommandLine are checked on
 * fixed inputs, and each table row runs under SCOPED_TRACE so that a failure names its row.
 */
#include "launcher/app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CommandLine, ModesTagsAndKeptArguments) {
  // One parse case: argv including the program name, then the expected mode (0 none, 1
  // check-version, 2 update-by-platform, as the ModeOption checks below pair them), kept
  // arguments, channel tag and wait flag.
  struct Row {
    const char* name;
    std::vector<std::string> argv;
    int mode;
    std::vector<std::string> kept;
    std::string tag;
    // In these rows waitForClient is expected only where a channel tag was accepted.
    bool wait;
  } rows[] = {
      {"no arguments", {"launcher.exe"}, 0, {}, "", false},
      {"check-version in upper case", {"launcher.exe", "-CheckVersion"}, 1, {"-CheckVersion"}, "", false},
      {"update-by-platform", {"launcher.exe", "-updatebyplatform"}, 2, {"-updatebyplatform"}, "", false},
      {"the later mode wins",
       {"launcher.exe", "-checkversion", "-updatebyplatform"},
       2,
       {"-checkversion", "-updatebyplatform"},
       "",
       false},
      {"and the other way round",
       {"launcher.exe", "-updatebyplatform", "-checkversion"},
       1,
       {"-updatebyplatform", "-checkversion"},
       "",
       false},
      {"a mode option only as a whole argument",
       {"launcher.exe", "x-checkversion"},
       0,
       {"x-checkversion"},
       "",
       false},
      {"--pelmo dropped in any case", {"launcher.exe", "--PELMO", "-ver:1.2"}, 0, {"-ver:1.2"}, "", false},
      {"-ver: kept as given", {"launcher.exe", "-VER:AbC"}, 0, {"-VER:AbC"}, "", false},
      {"channel tag lower-cased and not kept",
       {"launcher.exe", "Chan[[A]]", "x"},
       0,
       {"x"},
       "chan[[a]]",
       true},
      {"a later tag replaces the earlier", {"launcher.exe", "[[one]]", "[[two]]"}, 0, {}, "[[two]]", true},
      {"a tag that names a path is refused", {"launcher.exe", "[[..\\..\\x"}, 0, {}, "", false},
      {"package path kept in its case",
       {"launcher.exe", "D:\\Games\\Patch.XPACK", "-checkversion"},
       1,
       {"D:\\Games\\Patch.XPACK", "-checkversion"},
       "",
       false},
      {"the program name takes no part", {"[[odd]]launcher.exe", "a"}, 0, {"a"}, "", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CommandLine parsed = ParseCommandLine(row.argv);
    EXPECT_EQ(parsed.launchMode, row.mode);
    EXPECT_EQ(parsed.arguments, row.kept);
    EXPECT_EQ(parsed.channelTag, row.tag);
    EXPECT_EQ(parsed.waitForClient, row.wait);
  }
}

TEST(CommandLine, RefusedTagIsReported) {
  // Both arguments start like a tag but hold a slash or a colon; each is expected in refusedTags,
  // in the order given.
  CommandLine parsed = ParseCommandLine({"launcher.exe", "[[a/b", "[[c:d"});
  EXPECT_EQ(parsed.refusedTags, (std::vector<std::string>{"[[a/b", "[[c:d"}));
}

TEST(CommandLine, PathOtherAndModeParts) {
  // FirstPathArgument should return the first argument shaped like a drive path or an absolute
  // POSIX path, and OtherArguments should join the rest, with every path left out, using single
  // blanks.
  const std::vector<std::string> args = {"-ver:2", "C:\\a\\b.xpack", "x", "E:\\second.xpack",
                                         "/home/u/c.xpack"};
  EXPECT_EQ(FirstPathArgument(args), "C:\\a\\b.xpack");
  EXPECT_EQ(OtherArguments(args), "-ver:2 x");
  EXPECT_EQ(FirstPathArgument({"-ver:2", "/home/u/c.xpack"}), "/home/u/c.xpack");
  EXPECT_EQ(FirstPathArgument({"a", "b"}), "");
  EXPECT_EQ(OtherArguments({}), "");
  // ModeOption maps launch mode 0, 1 and 2 to its option text, which is empty for 0.
  EXPECT_EQ(ModeOption(0), "");
  EXPECT_EQ(ModeOption(1), "-checkversion");
  EXPECT_EQ(ModeOption(2), "-updatebyplatform");
}

// The game must not see "-repair"; only a restarted launcher gets it back,
// together with the launch mode.
TEST(CommandLine, RepairIsKeptOutOfTheArgumentsAndGoesWithTheMode) {
  struct Row {
    const char* name;
    std::vector<std::string> argv;
    bool repair;
    std::vector<std::string> kept;
    const char* modeOption;
  } rows[] = {
      {"absent", {"launcher.exe", "x"}, false, {"x"}, ""},
      {"alone, any case", {"launcher.exe", "-Repair", "x"}, true, {"x"}, "-repair"},
      {"with check-version",
       {"launcher.exe", "-checkversion", "-repair"},
       true,
       {"-checkversion"},
       "-checkversion -repair"},
      {"only as a whole argument", {"launcher.exe", "-repairs"}, false, {"-repairs"}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const CommandLine parsed = ParseCommandLine(row.argv);
    EXPECT_EQ(parsed.repair, row.repair);
    EXPECT_EQ(parsed.arguments, row.kept);
    // With repair set, ModeOption appends -repair after the mode option, or gives -repair alone
    // for mode 0.
    EXPECT_EQ(ModeOption(parsed.launchMode, parsed.repair), row.modeOption);
  }
}

TEST(CommandLine, RestartCommandLineHasOnlyTheNonEmptyParts) {
  struct Row {
    const char* name;
    // Each non-empty part is expected to be preceded by one blank, so the result can follow the
    // program name directly.
    const char *path, *others, *mode, *expected;
  } rows[] = {
      {"all three", "C:\\p.xpack", "-ver:1 x", "-checkversion", " C:\\p.xpack -ver:1 x -checkversion"},
      {"nothing", "", "", "", ""},
      {"mode only", "", "", "-updatebyplatform", " -updatebyplatform"},
      {"others only", "", "a b", "", " a b"},
      {"a path with a blank stays one argument", "C:\\My Games\\p.xpack", "", "",
       " \"C:\\My Games\\p.xpack\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(BuildRestartCommandLine(row.path, row.others, row.mode), row.expected);
  }
}

}  // namespace
