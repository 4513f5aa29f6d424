// What the next run's start removes from "PatchTemp": the leftovers of a
// finished run, of a run killed after its commit, and of a run with nothing
// to update go; the downloader's work on files not yet installed (whole
// files and ".part" files, with their download list) stays for resuming, and
// so do logs.
#include "launcher/update/patch_temp_leftovers.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/fs.h"
#include "tests/launcher/update/patch_temp_leftovers_fixture.h"

namespace {

using patch_temp_test::FilesLeft;
using patch_temp_test::kFolder;
using patch_temp_test::kLogs;
using patch_temp_test::kTemp;
using patch_temp_test::LogsAnd;
using patch_temp_test::PatchTempLeftoversTest;
using patch_temp_test::WriteDownloadListOf;
using patch_temp_test::WriteInstalledList;
using patch_temp_test::WriteLogsAndProbeFiles;
using testing_support::WriteFile;

TEST_F(PatchTempLeftoversTest, ARunWithNothingToUpdateLeavesOnlyLogs) {
  WriteLogsAndProbeFiles();
  const LeftoverPlan plan = PlanLeftoverCleanup(kFolder);
  EXPECT_TRUE(plan.kept.empty());
  EXPECT_EQ(ApplyLeftoverCleanup(plan), 0u);
  EXPECT_EQ(FilesLeft(), kLogs);
  EXPECT_FALSE(platform::fs::Exists("LauncherCfg\\PatchTemp\\config")) << "emptied folders go";
  EXPECT_TRUE(platform::fs::Exists("LauncherCfg\\PatchTemp")) << "the folder itself stays";
}

TEST_F(PatchTempLeftoversTest, TheDownloadOfFilesNotYetInstalledIsKeptForResuming) {
  struct Row {
    const char* name;
    bool installedListReadable;
    std::string installedPack, installedLoose;  // MD5s the installed list records
    std::set<std::string> left;                 // besides the logs
  } rows[] = {
      {"killed while downloading: every listed file stays, whole or partial",
       true,
       "old-pack",
       "old-loose",
       {"TmpDownloadList.xml", "data/maps/world.map.part", "data/maps/world.map.delta.part", "bin/game.dll"}},
      {"killed after the commit, before the clean-up: all of it goes", true, "new-pack", "new-loose", {}},
      {"killed while installing, the pack file recorded already: the rest stays",
       true,
       "new-pack",
       "old-loose",
       {"TmpDownloadList.xml", "bin/game.dll"}},
      {"no readable installed list: nothing counts as installed",
       false,
       "",
       "",
       {"TmpDownloadList.xml", "data/maps/world.map.part", "data/maps/world.map.delta.part", "bin/game.dll"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    platform::fs::DeleteTree("LauncherCfg");
    WriteLogsAndProbeFiles();
    WriteDownloadListOf("new-pack", "new-loose");
    if (row.installedListReadable) WriteInstalledList(row.installedPack, row.installedLoose);
    WriteFile(std::string(kTemp) + "data/maps/world.map.part", "half a map");
    WriteFile(std::string(kTemp) + "data/maps/world.map.delta.part", "half a delta");
    WriteFile(std::string(kTemp) + "bin/game.dll", "a whole downloaded file");
    WriteFile(std::string(kTemp) + "TmpClientFileList.xml", "merged list");
    WriteFile(std::string(kTemp) + "DeltaIndex.xml", "the last run's index");
    // A file of an earlier release's download, no longer listed.
    WriteFile(std::string(kTemp) + "data/old.map.part", "stale");
    platform::fs::SetReadOnly("LauncherCfg\\PatchTemp\\data\\old.map.part", true);

    EXPECT_EQ(ApplyLeftoverCleanup(PlanLeftoverCleanup(kFolder)), 0u);
    EXPECT_EQ(FilesLeft(), LogsAnd(row.left));
  }
}

TEST_F(PatchTempLeftoversTest, NoPatchTempIsNothingToDo) {
  const LeftoverPlan plan = PlanLeftoverCleanup(kFolder);
  EXPECT_TRUE(plan.deleted.empty());
  EXPECT_TRUE(plan.folders.empty());
  EXPECT_EQ(ApplyLeftoverCleanup(plan), 0u);
}

}  // namespace
