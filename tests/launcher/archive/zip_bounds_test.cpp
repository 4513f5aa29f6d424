// What an archive may unpack is decided from its directory before anything is
// written: entries sharing their bytes, more entries than a client has files,
// or more data than its size allows refuse it whole. Names that zip tools
// flag as UTF-8 are read as UTF-8.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "launcher/archive/zip_wrapper.h"
#include "tests/launcher/archive/zip_fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using FileIO::CZipWrapper;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
using namespace zip_fixtures;

TEST(ZipBounds, AnArchiveBeyondItsBoundsIsRefusedBeforeAnythingIsWritten) {
  RawEntry inflated = Entry("big.bin", Noise(1000, 3), false);
  inflated.statedSize = CZipWrapper::kExpansionMargin + (1 << 20);
  const struct {
    const char* why;
    std::vector<RawEntry> entries;  // written with WriteZip when `bytes` is empty
    std::string bytes;
  } rows[] = {
      {"entries sharing their bytes", {}, OverlappingZip(Noise(100000, 1), 20)},
      {"more entries than any client has files", {}, ClaimedEntriesZip(CZipWrapper::kMaxEntries + 1)},
      {"more data than its size allows", {Entry("small.txt", "small"), inflated}, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    TempDir dir;
    dir.Enter();
    if (row.bytes.empty()) {
      ASSERT_TRUE(WriteZip(dir / "p.zip", row.entries));
    } else {
      WriteFile(dir / "p.zip", row.bytes);
    }
    CZipWrapper zip("p.zip", CZipWrapper::kModeRead);
    EXPECT_TRUE(zip.IsClosed());
    EXPECT_TRUE(zip.ListFiles().empty());
    EXPECT_FALSE(zip.ExtractFile("0.bin", "out\\0.bin"));
    EXPECT_FALSE(fs::exists(dir / "out"));
  }
  // Within its bounds the same kind of archive opens.
  TempDir dir;
  dir.Enter();
  WriteFile(dir / "p.zip", OverlappingZip(Noise(100000, 1), 1));
  CZipWrapper zip("p.zip", CZipWrapper::kModeRead);
  ASSERT_FALSE(zip.IsClosed());
  EXPECT_TRUE(zip.ExtractFile("0.bin", "0.bin"));
  EXPECT_EQ(ReadFile(dir / "0.bin"), Noise(100000, 1));
}

TEST(ZipBounds, NamesFlaggedAsUtf8AreReadAsUtf8) {
  TempDir dir;
  dir.Enter();
  RawEntry flagged = Entry("\xE6\x95\xB0\xE6\x8D\xAE/\xE6\x96\x87\xE4\xBB\xB6.txt", "utf-8 named");
  flagged.utf8Name = true;
  // Without the flag a name is GBK, as the launcher's own packages write it.
  const RawEntry plain = Entry("\xD7\xCA\xD4\xB4.txt", "gbk named");
  ASSERT_TRUE(WriteZip(dir / "p.zip", {flagged, plain}));
  CZipWrapper zip("p.zip", CZipWrapper::kModeRead);
  ASSERT_FALSE(zip.IsClosed());
  const std::string gbk = "\xCA\xFD\xBE\xDD/\xCE\xC4\xBC\xFE.txt";  // the same name in GBK
  const std::vector<_tstringA> names = zip.ListFiles();
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()),
            (std::vector<std::string>{gbk, "\xD7\xCA\xD4\xB4.txt"}));
  EXPECT_TRUE(zip.ExtractFile(gbk.c_str(), "out.txt"));
  EXPECT_EQ(ReadFile(dir / "out.txt"), "utf-8 named");
}

}  // namespace
