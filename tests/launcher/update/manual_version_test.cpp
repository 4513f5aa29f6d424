/*
 * Tests ReadManualVersion's split of a version file into a source and a target field, the line it
 * logs when the file is missing, the string table's lookup and formatting, and the update log
 * sink. The version cases run in one loop: each row rewrites "version.ini", seeds both outputs
 * with "old" and checks whether the fields replaced them and whether one bad-version line was
 * logged.
 */
#include "launcher/update/manual_version.h"

#include <gtest/gtest.h>

#include <string>

#include "launcher/update/string_table.h"
#include "launcher/update/update_texts.h"
#include "tests/launcher/update/update_test_support.h"

namespace {

using testing_support::WriteFile;
using update_test::UpdateFolderTest;

// When parsed is false both outputs must still read "old"; loggedBad records whether
// kManualVersionBad was logged once, which the oversized and empty cases do not do.
struct ManualCase {
  const char* name;
  std::string content;
  bool parsed;  // else both versions stay "old"
  std::string source, target;
  bool loggedBad;
};

// Exactly two fields are needed, but a trailing empty field is not counted: "a|b|" passes while
// "1.0.1|" holds only one field. The length limit is on the whole content: 63 + 1 + 63 = 127 bytes
// is read and 64 + 1 + 63 = 128 is not. A CR LF ending arrives as LF, and a lone CR is kept.
TEST_F(UpdateFolderTest, ReadManualVersionSplitsExactlyTwoFields) {
  const ManualCase cases[] = {
      {"plain", "1.0.1|1.0.2", true, "1.0.1", "1.0.2", false},
      {"CR LF arrives as LF", "1.0.1|1.0.2\r\n", true, "1.0.1", "1.0.2\n", false},
      {"LF kept", "1.0.1|1.0.2\n", true, "1.0.1", "1.0.2\n", false},
      {"lone CR kept", "1.0.1|1.0.2\r", true, "1.0.1", "1.0.2\r", false},
      {"empty first field counts", "|1.0.2", true, "", "1.0.2", false},
      {"trailing empty field does not count", "1.0.1|", false, "", "", true},
      {"two fields and a trailing bar", "a|b|", true, "a", "b", false},
      {"empty middle field counts", "a||", true, "a", "", false},
      {"three fields", "a|b|c", false, "", "", true},
      {"no bar", "1.0.1", false, "", "", true},
      {"nothing trimmed", " a | b ", true, " a ", " b ", false},
      {"127 bytes is read", std::string(63, 'x') + "|" + std::string(63, 'y'), true, std::string(63, 'x'),
       std::string(63, 'y'), false},
      {"128 bytes is not", std::string(64, 'x') + "|" + std::string(63, 'y'), false, "", "", false},
      {"200 bytes is not", std::string(100, 'x') + "|" + std::string(99, 'y'), false, "", "", false},
      {"empty file", "", false, "", "", false},
  };
  for (const ManualCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing the capture per row keeps each row's count of kManualVersionBad its own.
    log_.Clear();
    WriteFile("LauncherCfg/PatchTemp/version.ini", c.content);
    _tstringA source = "old", target = "old";
    // True here for every row, rejected ones included: the result reports only that the file was
    // found.
    EXPECT_TRUE(ReadManualVersion("LauncherCfg\\PatchTemp\\version.ini", source, target));
    EXPECT_EQ(source, c.parsed ? c.source : "old");
    EXPECT_EQ(target, c.parsed ? c.target : "old");
    EXPECT_EQ(log_.Count(update_texts::kManualVersionBad), c.loggedBad ? 1 : 0);
  }
}

// The missing-file line is the table's "FILE_NOT_FIND" text with the path put in its %s, written
// at kUpdateLogFile; the result is false and both outputs keep their values.
TEST_F(UpdateFolderTest, ReadManualVersionOfAMissingFileLogsTheTableText) {
  StringTable::Set("FILE_NOT_FIND", "cannot find %s");
  _tstringA source = "s", target = "t";
  EXPECT_FALSE(ReadManualVersion("LauncherCfg\\PatchTemp\\version.ini", source, target));
  EXPECT_EQ(source, "s");
  EXPECT_EQ(target, "t");
  ASSERT_EQ(log_.Lines().size(), 1u);
  EXPECT_EQ(log_.Lines()[0].first, kUpdateLogFile);
  EXPECT_EQ(log_.Lines()[0].second, "cannot find LauncherCfg\\PatchTemp\\version.ini");
}

// FormatTableText fills the argument only when the text's conversions are a single %s plus %%
// pairs, which become "%". Any other shape is returned raw, as in "%s and %s", "code %d" and "bad
// %". A missing key yields "nullString", and Load({}) replaces the whole table.
TEST(StringTableText, MissingKeysAndUnsafeFormats) {
  StringTable::Load({{"ONE", "file %s lost"},
                     {"NONE", "100%% done"},
                     {"TWO", "%s and %s"},
                     {"INT", "code %d"},
                     {"TRAIL", "bad %"},
                     {"PCT", "%%%s%%"}});
  struct Row {
    const char* key;
    const char* expected;
  } rows[] = {
      {"ONE", "file a.pak lost"}, {"NONE", "100% done"}, {"TWO", "%s and %s"},     {"INT", "code %d"},
      {"TRAIL", "bad %"},         {"PCT", "%a.pak%"},    {"ABSENT", "nullString"},
  };
  for (const Row& r : rows) EXPECT_EQ(FormatTableText(r.key, "a.pak"), r.expected) << r.key;
  EXPECT_EQ(StringTable::Text("ABSENT"), "nullString");
  EXPECT_EQ(StringTable::Text("ONE"), "file %s lost");
  StringTable::Load({});
  EXPECT_EQ(StringTable::Text("ONE"), "nullString");
}

// UpdateLog formats its arguments printf-style, whereas UpdateLogText passes its text unformatted,
// so "100% plain" arrives unchanged.
TEST(UpdateLogSink, LinesReachTheSinkWithTheirLevel) {
  update_test::LogCapture capture;
  UpdateLog(3, "n=%d %s", 5, "x");
  UpdateLogText(kUpdateLogWindow, "100% plain");
  const auto lines = capture.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::make_pair(3, std::string("n=5 x")));
  EXPECT_EQ(lines[1], std::make_pair(kUpdateLogWindow, std::string("100% plain")));
}

}  // namespace
