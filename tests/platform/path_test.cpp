#include "platform/path.h"

#include <gtest/gtest.h>

#include "platform/fs.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// Whatever a system's own names look like, a GBK launcher path names the
// file the same characters name there, and comes back unchanged.
TEST(Path, GbkPathsNameTheSameCharactersOnDisk) {
  TempDir dir;
  dir.Enter();
  WriteFile(platform::ToNativePath("\xD6\xD0\\\xCE\xC4.txt"), "x");  // 中\文.txt
  EXPECT_EQ(ReadFile(dir / "\xE4\xB8\xAD/\xE6\x96\x87.txt"), "x");
  const std::string paths[] = {"\xD6\xD0\\\xCE\xC4.txt", "LauncherCfg\\PatchTemp\\", "..\\data\\a.pak", ""};
  for (const std::string& path : paths)
    EXPECT_EQ(platform::FromNativePath(platform::ToNativePath(path)), path);
  EXPECT_EQ(platform::FromNativePath("/tmp/\xE4\xB8\xAD/a"), "\\tmp\\\xD6\xD0\\a");
}

TEST(Path, NamesEqualNoCaseFoldsAsciiOnly) {
  EXPECT_TRUE(platform::NamesEqualNoCase("Data.VSK", "data.vsk"));
  EXPECT_FALSE(platform::NamesEqualNoCase("data1", "data"));
  EXPECT_FALSE(platform::NamesEqualNoCase("\xC3\x89", "\xC3\xA9"));  // É vs é: not folded
}

}  // namespace
