// Where a package's update files go before the downloader is told: the
// place it looks for a fetched file, so that it fetches nothing.
#include "launcher/update/packaged_update_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/path.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;

TEST(PackagedUpdateFiles, EachPackagedFileMovesToTheDownloadersPlace) {
  testing_support::TempDir dir;
  const std::string temp = dir / "LauncherCfg/PatchTemp/";
  WriteFile(temp + "data/a.pak.gz", "a");        // as the package writer names it
  WriteFile(temp + "#bin/b.dll.gz", "b");        // the download name itself
  WriteFile(temp + "bin/c.dll.gz", "c packed");  // both present: the fetched copy stays
  WriteFile(temp + "bin/c.dll", "c fetched");
  WriteFile(dir / "outside.gz", "x");
  FileEntryList downloads;
  for (const char* name :
       {"data\\a.pak.gz", "#bin\\b.dll.gz", "#bin\\c.dll.gz", "data\\missing.pak.gz", "..\\..\\outside.gz"}) {
    FileEntry entry;
    entry.name = name;
    downloads.push_back(entry);
  }
  const std::string folder = platform::FromNativePath(dir.path()) + "\\";
  const std::vector<PackagedFileMove> moves = PlanPackagedFileMoves(folder, downloads);
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0].to, folder + "LauncherCfg\\PatchTemp\\data\\a.pak");
  EXPECT_EQ(moves[1].from, folder + "LauncherCfg\\PatchTemp\\#bin\\b.dll.gz");
  EXPECT_EQ(ApplyPackagedFileMoves(moves), 0u);
  EXPECT_EQ(ReadFile(temp + "data/a.pak"), "a");
  EXPECT_EQ(ReadFile(temp + "bin/b.dll"), "b");
  EXPECT_EQ(ReadFile(temp + "bin/c.dll"), "c fetched");
  EXPECT_FALSE(std::filesystem::exists(temp + "data/a.pak.gz"));
  EXPECT_TRUE(std::filesystem::exists(dir / "outside.gz"));
}

}  // namespace
