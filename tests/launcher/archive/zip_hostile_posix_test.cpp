// Hostile archives that need what Linux has: symbolic links already in the
// destination, and encrypted entries made by the real zip program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "launcher/archive/zip_wrapper.h"
#include "tests/launcher/archive/zip_fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
using namespace zip_fixtures;

// A symbolic link already inside the destination is never followed; the
// folders above it are the caller's and may be links.
TEST(ZipHostileInputPosix, LinksInsideTheDestinationAreNotFollowed) {
  struct Row {
    const char* label;
    const char* entry;
    const char* link;  // made below the destination, to "outside" (a folder) or "outside/victim.txt"
    const char* linkTo;
    bool accepted;
  };
  const Row rows[] = {
      {"folder link", "sub/file.txt", "sub", "outside", false},
      {"folder link in other letter case", "sub/file.txt", "SUB", "outside", false},
      {"link deeper down", "a/sub/victim.txt", "a/sub", "outside", false},
      {"file link", "victim.txt", "victim.txt", "outside/victim.txt", false},
      {"dangling file link", "new.txt", "new.txt", "outside/new.txt", false},
      {"link beside the path", "sub/file.txt", "other", "outside", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    TempDir dir;
    dir.Enter();
    fs::create_directories("outside");
    WriteFile("outside/victim.txt", "original");
    const fs::path link = fs::path("dest") / row.link;
    fs::create_directories(link.parent_path());
    fs::create_symlink(dir / row.linkTo, link);
    ASSERT_TRUE(WriteZip(dir / "p.zip", {Entry(row.entry, "payload")}));
    FileIO::CZipWrapper zip("p.zip", FileIO::CZipWrapper::kModeRead);
    EXPECT_EQ(zip.ExtractFile(row.entry, EngineTarget(row.entry).c_str()), row.accepted);
    EXPECT_TRUE(FilesBelow(dir / "outside") == std::vector<std::string>{"victim.txt"});
    EXPECT_EQ(ReadFile(dir / "outside/victim.txt"), "original");
  }

  // The destination folder itself may be reached through a link.
  TempDir dir;
  dir.Enter();
  fs::create_directories("real");
  fs::create_symlink(dir / "real", "dest");
  ASSERT_TRUE(WriteZip(dir / "p.zip", {Entry("Sub/File.txt", "payload")}));
  FileIO::CZipWrapper zip("p.zip", FileIO::CZipWrapper::kModeRead);
  EXPECT_TRUE(zip.ExtractFile("Sub/File.txt", EngineTarget("Sub/File.txt").c_str()));
  EXPECT_EQ(ReadFile(dir / "real/sub/file.txt"), "payload");
}

// Packages are never encrypted; an encrypted entry (here from the real zip
// program) is refused rather than written as scrambled bytes.
TEST(ZipHostileInputPosix, EncryptedEntriesAreRefused) {
  TempDir dir;
  dir.Enter();
  WriteFile("secret.txt", "secret content");
  const ShellRun zipped = Shell("zip -q -P password p.zip secret.txt");
  ASSERT_EQ(zipped.exitCode, 0) << zipped.output;
  FileIO::CZipWrapper zip("p.zip", FileIO::CZipWrapper::kModeRead);
  ASSERT_FALSE(zip.IsClosed());
  EXPECT_FALSE(zip.ExtractFile("secret.txt", "out.txt"));
  EXPECT_FALSE(fs::exists("out.txt"));
}

}  // namespace
