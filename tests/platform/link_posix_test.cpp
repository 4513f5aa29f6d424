// Symbolic links are recognised without being followed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/fs.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

// The rows show that IsLink folds case and takes backslash separators: "folderlink" finds
// FolderLink. A path that goes through a link to a real entry inside it is not itself a link.
TEST(Link, OnlyTheLastComponentCounts) {
  TempDir dir;
  dir.Enter();
  std::filesystem::create_directories("real/inner");
  WriteFile("real/file.txt", "x");
  ASSERT_EQ(symlink("real", "FolderLink"), 0);
  ASSERT_EQ(symlink("real/file.txt", "fileLink"), 0);
  // "nowhere" is never created, so this row checks that a link with a missing target still counts.
  ASSERT_EQ(symlink("nowhere", "dangling"), 0);

  struct Row {
    const char* path;
    bool link;
  };
  const Row rows[] = {
      {"FolderLink", true},
      {"folderlink", true},
      {"fileLink", true},
      {"dangling", true},
      {"real", false},
      {"real\\file.txt", false},
      {"missing", false},
      {"folderlink\\file.txt", false},
      {"FolderLink\\inner", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(platform::fs::IsLink(row.path), row.link);
  }
}

}  // namespace
