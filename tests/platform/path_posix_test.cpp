// POSIX file systems keep case: existing names are looked up without it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/fs.h"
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

// In a lookup scope folders are remembered; each row primes that memory with
// a name that is there and one that is not, changes the folder, and looks up
// again. The layer's own changes go through platform::fs; another process's
// through the system directly, a clock tick after the folder last changed.
TEST(PathPosix, ALookupScopeSeesEveryChangeToTheFoldersItRemembers) {
  namespace fs = std::filesystem;
  struct Row {
    const char* name;
    std::function<void()> change;
    std::vector<std::pair<const char*, const char*>> lookups;  // launcher path, native
  } rows[] = {
      {"own create",
       [] {
         platform::fs::File f;
         ASSERT_TRUE(f.Open("d\\Bar.txt", platform::fs::File::Mode::Create));
       },
       {{"d\\bar.TXT", "d/Bar.txt"}, {"d\\foo.txt", "d/Foo.txt"}}},
      {"own delete",
       [] { ASSERT_TRUE(platform::fs::DeleteFile("d\\FOO.TXT")); },
       {{"d\\foo.txt", "d/foo.txt"}}},
      {"own rename",
       [] { ASSERT_TRUE(platform::fs::MoveFile("d\\foo.txt", "d\\Bar.txt")); },
       {{"d\\FOO.txt", "d/FOO.txt"}, {"d\\bar.txt", "d/Bar.txt"}}},
      {"own atomic write",
       [] { ASSERT_TRUE(platform::fs::WriteFileAtomic("d\\Bar.txt", "y")); },
       {{"d\\BAR.TXT", "d/Bar.txt"}, {"d\\bar.txt.writing", "d/bar.txt.writing"}}},
      {"own folder",
       [] { ASSERT_TRUE(platform::fs::CreateDirs("d\\Sub\\Deeper")); },
       {{"d\\SUB\\deeper\\x", "d/Sub/Deeper/x"}}},
      {"other's second spelling, then own removal of the first",
       [] {
         testing_support::WriteFile("d/fOO.txt", "x");                  // the layer itself would open Foo.txt
         ASSERT_EQ(platform::ToNativePath("d\\FOO.TXT"), "d/Foo.txt");  // first in byte order
         ASSERT_TRUE(platform::fs::DeleteFile("d\\Foo.txt"));
       },
       {{"d\\FOO.TXT", "d/fOO.txt"}}},
      {"other's create", [] { testing_support::WriteFile("d/BAR.txt", "x"); }, {{"d\\bar.txt", "d/BAR.txt"}}},
      {"other's delete", [] { fs::remove("d/Foo.txt"); }, {{"d\\foo.txt", "d/foo.txt"}}},
      {"other's rename",
       [] { fs::rename("d/Foo.txt", "d/fOO.TXT"); },
       {{"d\\foo.txt", "d/fOO.TXT"}, {"d\\FOO.TXT", "d/fOO.TXT"}}},
      {"other's new folder in its place",
       [] {
         fs::remove_all("d");
         testing_support::WriteFile("d/BAR.TXT", "x");
       },
       {{"d\\bar.txt", "d/BAR.TXT"}, {"d\\foo.txt", "d/foo.txt"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    dir.Enter();
    testing_support::WriteFile("d/Foo.txt", "x");
    fs::last_write_time("d", fs::last_write_time("d") - std::chrono::hours(1));
    platform::PathLookupScope scope;
    ASSERT_EQ(platform::ToNativePath("d\\FOO.txt"), "d/Foo.txt");
    ASSERT_EQ(platform::ToNativePath("d\\bar.txt"), "d/bar.txt");
    row.change();
    for (const auto& [launcherPath, native] : row.lookups)
      EXPECT_EQ(platform::ToNativePath(launcherPath), native);
  }
}

}  // namespace
