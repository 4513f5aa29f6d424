// The clean-up of folders holding symbolic links.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/launcher/update/engine_stages_fixture.h"

namespace {

using engine_test::StagesTest;
using engine_test::Tree;
using testing_support::WriteFile;

// Links in the folder go; what they name, outside it, stays as it was.
TEST_F(StagesTest, CleanDirectoryRemovesLinksWithoutFollowingThem) {
  WriteFile("outside/keep.dat", "x");
  WriteFile("outside/locked.dat", "x");
  std::filesystem::permissions("outside/locked.dat", std::filesystem::perms::owner_read);
  WriteFile("t1/a.dat", "x");
  std::filesystem::create_directory_symlink("../outside", "t1/folderLink");
  std::filesystem::create_symlink("../outside/locked.dat", "t1/fileLink");
  EXPECT_TRUE(engine_->CleanDirectory(LauncherFolder() + "t1"));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status("t1")));
  EXPECT_EQ(Tree("outside"), (std::set<std::string>{"keep.dat", "locked.dat"}));
  EXPECT_EQ(std::filesystem::status("outside/locked.dat").permissions(), std::filesystem::perms::owner_read);
}

}  // namespace
