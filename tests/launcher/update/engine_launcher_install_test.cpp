// The launcher's own files one by one: where a published entry goes, and
// the installation of a downloaded file whose size and stream are outside
// input.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "launcher/update/launcher_install.h"
#include "platform/fs.h"
#include "platform/path.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// Compresses into a buffer of compressBound bytes and trims it to the size compress reports. If
// compress fails, the test is marked failed but the buffer is still returned.
std::string Deflated(const std::string& content) {
  uLongf size = compressBound(static_cast<uLong>(content.size()));
  std::string out(size, '\0');
  EXPECT_EQ(compress(reinterpret_cast<Bytef*>(out.data()), &size,
                     reinterpret_cast<const Bytef*>(content.data()), static_cast<uLong>(content.size())),
            Z_OK);
  out.resize(size);
  return out;
}

// Accepted names start with "..\\bin\\". relative drops the "..\\" and any trailing ".gz", folder
// is relative's directory with a trailing backslash, and targetName is the part after "bin\\".
TEST(LauncherEntryPathsTest, NamesMapIntoTheLauncherFolderOrAreRefused) {
  struct Row {
    const char* name;
    bool accepted;
    const char* relative;
    const char* folder;
    const char* targetName;
  } rows[] = {
      {"..\\bin\\launcher.exe", true, "bin\\launcher.exe", "bin\\", "launcher.exe"},
      {"..\\bin\\res\\skin.png", true, "bin\\res\\skin.png", "bin\\res\\", "res\\skin.png"},
      {"..\\bin\\a.dll.gz", true, "bin\\a.dll", "bin\\", "a.dll"},
      // Only a trailing ".gz" is cut.
      {"..\\bin\\a.gzip.dll", true, "bin\\a.gzip.dll", "bin\\", "a.gzip.dll"},
      // 籠 (BB 5C) ends a name, not a folder.
      {"..\\bin\\skin\\\xBB\x5C", true, "bin\\skin\\\xBB\x5C", "bin\\skin\\", "skin\\\xBB\x5C"},
      {"..\\bin\\\xBB\x5C\\a.png", true, "bin\\\xBB\x5C\\a.png", "bin\\\xBB\x5C\\", "\xBB\x5C\\a.png"},
      // Outside the launcher's folder on the server.
      {"..\\data\\a.pak", false, "", "", ""},
      {"#..\\bin\\a.dll", false, "", "", ""},
      {"bin\\a.dll", false, "", "", ""},
      {"..\\binary\\a.dll", false, "", "", ""},
      {"..\\bin\\", false, "", "", ""},
      {"..\\bin\\.gz", false, "", "", ""},
  };
  // SCOPED_TRACE tags failures with the row; a refused row checks nothing beyond the return value.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    LauncherEntryPaths paths;
    ASSERT_EQ(LauncherPathsOf(row.name, paths), row.accepted);
    if (!row.accepted) continue;
    EXPECT_EQ(paths.relative, row.relative);
    EXPECT_EQ(paths.folder, row.folder);
    EXPECT_EQ(paths.targetName, row.targetName);
  }
}

TEST(InstallLauncherFileTest, WritesExactlyTheStatedContentOrLeavesTheTargetAlone) {
  const std::string content(70000, 'x');
  const std::string stream = Deflated(content);
  // Half of the stream, so inflating it runs out of input before the stated size is reached.
  std::string truncated = stream.substr(0, stream.size() / 2);
  std::string garbage = stream;
  // Flips bits in byte 2 so that inflating fails instead of producing other content.
  garbage[2] = static_cast<char>(garbage[2] ^ 0x55);
  struct Row {
    const char* name;
    std::string stored;
    // The size stated to InstallLauncherFile, which the inflated stream must match exactly.
    uint32_t size;
    bool installed;
  } rows[] = {
      {"exact size", stream, static_cast<uint32_t>(content.size()), true},
      {"empty file", Deflated(""), 0, true},
      {"stream longer than stated", stream, static_cast<uint32_t>(content.size() - 1), false},
      {"stream shorter than stated", stream, static_cast<uint32_t>(content.size() + 1), false},
      {"truncated stream", truncated, static_cast<uint32_t>(content.size()), false},
      {"corrupt stream", garbage, static_cast<uint32_t>(content.size()), false},
      {"no stream at all", "", 5, false},
      // Refused before anything is allocated.
      {"size beyond any stream", stream, 0xFFFFFFFFu, false},
      {"size beyond the bound", std::string(1 << 20, 'z'), kMaxLauncherFileSize + 1, false},
  };
  TempDir dir;
  const std::string folder = platform::FromNativePath(dir.path());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The target is rewritten before every row, so a refused row can be checked for leaving "old"
    // in place.
    WriteFile(dir / "res/old.dll", "old");
    std::string why;
    ASSERT_EQ(InstallLauncherFile(folder + "\\res\\old.dll", row.stored, row.size, folder, &why),
              row.installed)
        << why;
    // For "empty file" the size is 0, so the expected text is "", and for "exact size" it is the
    // full 70000 'x'.
    const std::string expected = row.installed ? content.substr(0, row.size) : "old";
    EXPECT_EQ(ReadFile(dir / "res/old.dll"), expected);
    // The reason text is filled exactly when the install is refused.
    EXPECT_EQ(row.installed, why.empty()) << why;
    // Nothing but the target is left in its folder (no temporary file).
    std::vector<platform::fs::DirEntry> entries;
    ASSERT_TRUE(platform::fs::ListDir(folder + "\\res", entries));
    // The single entry is old.dll; any leftover temporary file would raise the count.
    EXPECT_EQ(entries.size(), 1u);
  }
  // The target's folder is created.
  ASSERT_TRUE(InstallLauncherFile(folder + "\\new\\deep\\n.dll", stream,
                                  static_cast<uint32_t>(content.size()), folder));
  // Both "new" and "deep" did not exist before, so this shows the missing folders are created.
  EXPECT_EQ(ReadFile(dir / "new/deep/n.dll"), content);
}

}  // namespace
