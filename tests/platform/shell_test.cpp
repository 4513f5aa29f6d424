/*
 * Both the program form and the document form of ShellExecuteOpen return false when the named file
 * is absent from the current folder.
 */
#include "platform/shell.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace {

TEST(Shell, AMissingFileIsNeitherStartedNorOpened) {
  testing_support::TempDir dir;
  dir.Enter();
  EXPECT_FALSE(platform::ShellExecuteOpen("missing.exe", ""));
  EXPECT_FALSE(platform::ShellExecuteOpen("missing.txt", "", false));
}

}  // namespace
