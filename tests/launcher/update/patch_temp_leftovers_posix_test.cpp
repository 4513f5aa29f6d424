// Symbolic links among the leftovers in "PatchTemp".
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "launcher/update/patch_temp_leftovers.h"
#include "tests/launcher/update/patch_temp_leftovers_fixture.h"

namespace {

using patch_temp_test::FilesLeft;
using patch_temp_test::kFolder;
using patch_temp_test::kLogs;
using patch_temp_test::kTemp;
using patch_temp_test::PatchTempLeftoversTest;
using patch_temp_test::WriteLogsAndProbeFiles;
using testing_support::WriteFile;

// A link in "PatchTemp" goes; the folder and file it names stay untouched.
TEST_F(PatchTempLeftoversTest, LinksGoWithoutWhatTheyName) {
  // Two links in PatchTemp lead out to "outside": a folder link, and a file link to a file made
  // read-only.
  WriteLogsAndProbeFiles();
  WriteFile("outside/keep.dat", "x");
  WriteFile("outside/locked.dat", "x");
  // The permissions are checked at the end, so cleanup must remove the link without changing the
  // file it names.
  std::filesystem::permissions("outside/locked.dat", std::filesystem::perms::owner_read);
  std::filesystem::create_directory_symlink("../../outside", std::string(kTemp) + "folderLink");
  std::filesystem::create_symlink("../../outside/locked.dat", std::string(kTemp) + "fileLink");
  // Zero failures, and only the logs remain.
  EXPECT_EQ(ApplyLeftoverCleanup(PlanLeftoverCleanup(kFolder)), 0u);
  EXPECT_EQ(FilesLeft(), kLogs);
  // symlink_status inspects the link itself; status would follow it to the surviving target.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(std::string(kTemp) + "folderLink")));
  EXPECT_TRUE(std::filesystem::exists("outside/keep.dat"));
  EXPECT_EQ(std::filesystem::status("outside/locked.dat").permissions(), std::filesystem::perms::owner_read);
}

}  // namespace
