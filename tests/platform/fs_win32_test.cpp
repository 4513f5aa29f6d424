// Windows paths start at a drive, and the program is an .exe file there.
#include <gtest/gtest.h>

#include "platform/fs.h"
#include "platform/path.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = platform::fs;

bool DriveAbsolute(const std::string& path) {
  return path.size() > 3 && path[1] == ':' && path[2] == '\\' && path.find('/') == std::string::npos;
}

TEST(FsWin32, ProgramAndCurrentFolderAreDrivePaths) {
  const std::string program = fs::ProgramPath();
  EXPECT_TRUE(DriveAbsolute(program)) << program;
  EXPECT_TRUE(platform::NamesEqualNoCase(program.substr(program.size() - 4), ".exe")) << program;
  testing_support::TempDir dir;
  dir.Enter();
  const std::string cwd = fs::CurrentDir();
  EXPECT_TRUE(DriveAbsolute(cwd)) << cwd;
  // The drive-relative form of the same folder reaches it too.
  EXPECT_TRUE(fs::CreateDirs(cwd.substr(2) + "\\x"));
  EXPECT_TRUE(fs::IsDirectory("x"));
  EXPECT_TRUE(fs::StaysInside(cwd.substr(0, 2) + "x\\y", cwd));
}

}  // namespace
