// Libraries load from the path given and nowhere else: a bare name means
// the file in the working folder, not one the system would search for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/library.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(LibraryWin32, LoadsTheNamedFileOnlyAndFindsItsExports) {
  const char* root = std::getenv("SystemRoot");
  ASSERT_NE(root, nullptr);
  platform::Library library;
  ASSERT_TRUE(library.Load(std::string(root) + "\\system32\\kernel32.dll"));
  EXPECT_NE(library.Symbol("GetTickCount"), nullptr);
  EXPECT_EQ(library.Symbol("NoSuchExport"), nullptr);
  library.Unload();
  EXPECT_EQ(library.Symbol("GetTickCount"), nullptr);

  testing_support::TempDir dir;
  dir.Enter();
  EXPECT_FALSE(library.Load("kernel32.dll"));
  EXPECT_FALSE(library.IsLoaded());
}

}  // namespace
