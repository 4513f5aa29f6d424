// The zip wrapper's entry index, and archives that cannot be opened.
#include "launcher/archive/zip_wrapper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/launcher/archive/zip_fixtures.h"
#include "tests/launcher/archive/zip_wrapper_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
using namespace zip_fixtures;
using namespace zip_wrapper_test;

// Lookups ignore letter case and slash direction; folder entries are neither
// listed nor found; of two entries with the same key the first is found; a
// GBK name whose last byte is 0x5C is a file, not a folder.
TEST_F(ZipWrapperTest, IndexFindsEntriesWhateverTheirCaseAndSlashes) {
  const std::string gbkName = "gbk/\x95\x5C";  // U+665E, second byte 0x5C
  ASSERT_TRUE(WriteZip(dir_ / "p.zip", {Entry("Data/A.TXT", "first"), Entry("data/", ""),
                                        Entry("DATA\\a.txt", "second"), Entry(gbkName, "gbk")}));
  FileIO::CZipWrapper zip("p.zip", FileIO::CZipWrapper::kModeRead);
  ASSERT_FALSE(zip.IsClosed());
  EXPECT_EQ(AsStrings(zip.ListFiles()), (std::vector<std::string>{"Data/A.TXT", "DATA\\a.txt", gbkName}));

  struct Row {
    const char* lookup;
    const char* content;  // null: not found
  };
  const Row rows[] = {
      {"data\\a.txt", "first"}, {"DATA/A.TXT", "first"}, {"dAtA\\A.tXt", "first"}, {"data/", nullptr},
      {"data", nullptr},        {"Data/A.TX", nullptr},  {"gbk/\x95/", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.lookup);
    fs::remove("out.txt");
    EXPECT_EQ(zip.ExtractFile(row.lookup, "out.txt"), row.content != nullptr);
    if (row.content) {
      EXPECT_EQ(ReadFile("out.txt"), row.content);
    }
  }
  ASSERT_TRUE(zip.ExtractFile(gbkName.c_str(), EngineTarget("out", gbkName).c_str()));
  EXPECT_EQ(ReadFile(dir_ / "out/gbk/\xE6\x98\x9E"), "gbk");
}

// A package that is missing, empty, not a zip, or cut short leaves the
// wrapper closed; nothing can be listed or extracted.
TEST_F(ZipWrapperTest, MissingOrDamagedArchivesStayClosed) {
  std::vector<RawEntry> entries;
  for (int i = 0; i < 20; ++i) entries.push_back(Entry("f" + std::to_string(i), Noise(5000, i + 1)));
  ASSERT_TRUE(WriteZip(dir_ / "good.zip", entries));
  const std::string good = ReadFile(dir_ / "good.zip");
  std::string noDirectory = good;
  noDirectory[good.rfind("PK\x05\x06")] = 'X';  // end-of-directory record spoiled

  struct Row {
    const char* label;
    const char* bytes;  // null: no file at all
    size_t size;
  };
  const Row rows[] = {
      {"missing", nullptr, 0},
      {"empty", "", 0},
      {"not a zip", "MZ this is a program, not an archive", 36},
      {"cut in the middle", good.data(), good.size() / 2},
      {"cut inside its directory", good.data(), good.size() - 30},
      {"end record spoiled", noDirectory.data(), noDirectory.size()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    fs::remove("p.zip");
    if (row.bytes) WriteFile("p.zip", std::string(row.bytes, row.size));
    FileIO::CZipWrapper zip("p.zip", FileIO::CZipWrapper::kModeRead);
    EXPECT_TRUE(zip.IsClosed());
    EXPECT_TRUE(zip.ListFiles().empty());
    EXPECT_FALSE(zip.ExtractFile("f1", "out.bin"));
    EXPECT_FALSE(fs::exists("out.bin"));
  }
  FileIO::CZipWrapper none;
  EXPECT_FALSE(none.Open(nullptr, FileIO::CZipWrapper::kModeRead));
  EXPECT_FALSE(none.Open("good.zip", 1));  // writing: never opened by the launcher
  EXPECT_TRUE(none.IsClosed());
}

// Re-opening closes the first archive; after Close nothing is found.
TEST_F(ZipWrapperTest, ReopeningAndClosingForgetTheFormerArchive) {
  ASSERT_TRUE(WriteZip(dir_ / "a.zip", {Entry("a.txt", "a")}));
  ASSERT_TRUE(WriteZip(dir_ / "b.zip", {Entry("b.txt", "b")}));
  FileIO::CZipWrapper zip("a.zip", FileIO::CZipWrapper::kModeRead);
  ASSERT_TRUE(zip.Open("b.zip", FileIO::CZipWrapper::kModeRead));
  EXPECT_FALSE(zip.ExtractFile("a.txt", "out.txt"));
  EXPECT_TRUE(zip.ExtractFile("b.txt", "out.txt"));
  zip.Close();
  EXPECT_TRUE(zip.IsClosed());
  EXPECT_TRUE(zip.ListFiles().empty());
  EXPECT_FALSE(zip.ExtractFile("b.txt", "out2.txt"));
}

}  // namespace
