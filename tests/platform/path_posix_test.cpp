// POSIX file systems keep case: existing names are looked up without it.
#include <gtest/gtest.h>

#include "platform/path.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

TEST(PathPosix, MapsSeparatorsAndMatchesExistingComponentsWithoutCase) {
  TempDir dir;
  dir.Enter();
  WriteFile("LauncherCfg/PatchTemp/Data.vsk", "x");
  struct Case {
    const char* launcherPath;
    const char* native;
  } cases[] = {
      {"LauncherCfg\\PatchTemp\\Data.vsk", "LauncherCfg/PatchTemp/Data.vsk"},
      {"launchercfg\\patchtemp\\DATA.VSK", "LauncherCfg/PatchTemp/Data.vsk"},
      {"launchercfg\\PatchTemp\\", "LauncherCfg/PatchTemp/"},
      {"LAUNCHERCFG\\new\\Sub\\file.txt", "LauncherCfg/new/Sub/file.txt"},  // new parts kept as given
      {"LauncherCfg/PatchTemp\\data.vsk", "LauncherCfg/PatchTemp/Data.vsk"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::ToNativePath(c.launcherPath), c.native) << c.launcherPath;
}

TEST(PathPosix, ParentComponentsAndAbsolutePaths) {
  TempDir dir;
  WriteFile(dir / "Game/Data/A.pak", "x");
  WriteFile(dir / "Game/Bin/launcher.exe", "x");
  std::string base = platform::FromNativePath(dir.path());
  EXPECT_EQ(platform::ToNativePath(base + "\\game\\bin\\..\\data\\a.pak"),
            dir.path() + "/Game/Bin/../Data/A.pak");
}

TEST(PathPosix, GbkNamesAreLookedUpWithoutCaseToo) {
  TempDir dir;
  dir.Enter();
  WriteFile("\xE4\xB8\xAD/A.txt", "x");  // 中/A.txt in UTF-8 on disk
  EXPECT_EQ(platform::ToNativePath("\xD6\xD0\\a.TXT"), "\xE4\xB8\xAD/A.txt");
}

}  // namespace
