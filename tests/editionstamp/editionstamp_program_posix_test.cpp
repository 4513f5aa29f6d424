// What needs libfaketime's clock or POSIX file modes and links.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include "tests/editionstamp/tool_run.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
using namespace editionstamp_test;

// The configuration as stamped for the day RunTool fakes by default: build number 2 and inner
// version 7, as kEdition holds them.
const std::string kStamped =
    UpdateCfg("    <ClientVersion>2016.11.09.2</ClientVersion>\n    <InnerVersion>7</InnerVersion>\n");

TEST(Editionstamp, StampsTheLocalDayOfTheClockItIsGiven) {
  const std::string oldVersion =
      "    <ClientVersion>2016.01.01.1</ClientVersion>\n    <InnerVersion>3</InnerVersion>\n";
  // Each case fakes its own clock and zone. Without an InnerVer the inner version becomes 1. TZ
  // CST-8 is eight hours ahead of UTC, since POSIX inverts the sign, so 01:30 there is still the
  // previous day in UTC; the expected day proves the tool stamps the local one.
  struct Case {
    const char* name;
    std::string editionNum;
    std::string updateCfg;
    std::string printed;
    std::string written;
    std::string date;
    std::string tz;
  } cases[] = {
      {"month and day on two digits", "<E><Number>3</Number></E>", UpdateCfg(oldVersion), "2016.03.05.3",
       UpdateCfg("    <ClientVersion>2016.03.05.3</ClientVersion>\n    <InnerVersion>1</InnerVersion>\n"),
       "2016-03-05 12:00:00", ""},
      {"date of the local time zone", kEdition, UpdateCfg(oldVersion), "2016.11.10.2",
       UpdateCfg("    <ClientVersion>2016.11.10.2</ClientVersion>\n    <InnerVersion>7</InnerVersion>\n"),
       "2016-11-10 01:30:00", "CST-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir / "editionNum.xml", c.editionNum);
    WriteFile(dir / "NewUpdateCfg.xml", c.updateCfg);
    testing_support::ProgramRun run = RunTool(dir, c.date, c.tz);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, c.printed);
    EXPECT_EQ(ReadFile(dir / "NewUpdateCfg.xml"), c.written);
    // Only the two inputs may remain, so no temporary file is left behind.
    EXPECT_EQ(Listing(dir), (std::set<std::string>{"NewUpdateCfg.xml", "editionNum.xml"}));
  }
}

TEST(Editionstamp, KeepsTheFileModeAndWritesThroughALink) {
  TempDir dir;
  WriteFile(dir / "editionNum.xml", kEdition);
  WriteFile(dir / "store/cfg.xml", UpdateCfg("    <ClientVersion>old</ClientVersion>\n"));
  // Mode 0640 differs from the 0644 that a new file gets under a umask of 022, so the mode check
  // can tell a rewritten target from a recreated one.
  ASSERT_EQ(chmod((dir / "store/cfg.xml").c_str(), 0640), 0);
  // A relative link target, resolved from the folder that holds the link.
  ASSERT_EQ(symlink("store/cfg.xml", (dir / "NewUpdateCfg.xml").c_str()), 0);
  ASSERT_EQ(RunTool(dir).output, "2016.11.09.2");
  struct stat link, target;
  ASSERT_EQ(lstat((dir / "NewUpdateCfg.xml").c_str(), &link), 0);
  // lstat does not follow the link, so this proves the link was not replaced by a regular file.
  EXPECT_TRUE(S_ISLNK(link.st_mode));
  EXPECT_EQ(ReadFile(dir / "store/cfg.xml"), kStamped);
  ASSERT_EQ(stat((dir / "store/cfg.xml").c_str(), &target), 0);
  // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
  // file-type bits.
  EXPECT_EQ(target.st_mode & 07777, 0640u);
  EXPECT_EQ(Listing(dir), (std::set<std::string>{"NewUpdateCfg.xml", "editionNum.xml", "store"}));
}

}  // namespace
