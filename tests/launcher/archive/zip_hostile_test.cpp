// Archives are outside input: names that lead out of the folder and data
// that disagrees with its headers are refused, and nothing is written beyond
// the size the archive states.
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

// "昞..": a folder whose name ends in dots. Windows cannot hold one (it drops
// the dots when it makes the folder and then finds no file inside it), so
// there the entry fails, writing nothing.
#ifdef _WIN32
constexpr const char* kDotsFolderLandsAt = nullptr;
#else
constexpr const char* kDotsFolderLandsAt = "\xE6\x98\x9E../x.txt";
#endif

TEST(ZipHostileInput, NamesLeadingOutOfTheFolderAreRefused) {
  struct Row {
    const char* label;
    std::string name;
    const char* landsAt;  // below dest when accepted; null: refused
  };
  const Row rows[] = {
      {"parent", "../escaped.txt", nullptr},
      {"parent further down", "a/b/../../../escaped.txt", nullptr},
      {"parent with backslashes", "a\\..\\..\\escaped.txt", nullptr},
      {"absolute", "/escaped.txt", nullptr},
      {"absolute with a backslash", "\\escaped.txt", nullptr},
      {"drive letter and root", "C:\\escaped.txt", nullptr},
      {"drive letter only", "C:escaped.txt", nullptr},
      {"parent with a trailing space", ".. /escaped.txt", nullptr},
      {"GBK character, then parents", "\x95\x5C\\..\\..\\escaped.txt", nullptr},
      {"invalid GBK pair: its 0x5C separates", "\xA1\x5C..\\..\\escaped.txt", nullptr},
      {"GBK 0x5C is no separator", "\x95\x5C..\\x.txt", kDotsFolderLandsAt},
      {"dots inside names", "a/./...b/c..d.txt", "a/...b/c..d.txt"},
      {"plain", "Sub/Plain.txt", "sub/plain.txt"},
      // Listed cut to 255 bytes: written under that name it would be another file.
      {"name longer than 255 bytes", std::string(300, 'n'), nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    TempDir dir;
    dir.Enter();
    ASSERT_TRUE(WriteZip(dir / "p.zip", {Entry(row.name, "payload")}));
    fs::create_directories("dest");
    FileIO::CZipWrapper zip("p.zip", FileIO::CZipWrapper::kModeRead);
    ASSERT_FALSE(zip.IsClosed());
    const auto listed = zip.ListFiles();  // the names the engine extracts by
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(zip.ExtractFile(listed[0].c_str(), EngineTarget(listed[0]).c_str()), row.landsAt != nullptr);
    if (row.landsAt) {
      EXPECT_EQ(ReadFile(dir / "dest/" + row.landsAt), "payload");
    } else {
      EXPECT_TRUE(FilesBelow(dir.path()) == std::vector<std::string>{"p.zip"});
      EXPECT_FALSE(fs::exists("/escaped.txt"));
    }
  }
}

// Entry data that disagrees with its headers fails; nothing beyond the
// stated size reaches the disk, however far the data would inflate.
TEST(ZipHostileInput, DataDisagreeingWithItsHeadersFailsWithinTheStatedSize) {
  const std::string zeros(64 << 20, '\0');  // deflates to about 64 KiB
  const std::string noise = Noise(200000, 9);
  RawEntry bomb = Entry("bomb.bin", zeros);
  bomb.statedSize = 1000;
  RawEntry longerStored = Entry("longer.bin", noise.substr(0, 1000), false);
  longerStored.statedSize = 500;
  RawEntry shorter = Entry("shorter.bin", noise.substr(0, 1000));
  shorter.statedSize = 5000;
  RawEntry truncated = Entry("truncated.bin", noise);
  truncated.data.resize(truncated.data.size() / 2);
  RawEntry damaged = Entry("damaged.bin", std::string(300000, 'x') + noise);
  for (size_t i = damaged.data.size() / 3; i < damaged.data.size() / 3 + 64; ++i) damaged.data[i] ^= 0x5A;
  RawEntry wrongCrc = Entry("crc.bin", noise);
  wrongCrc.crc ^= 1;
  RawEntry emptyWithCrc = Entry("empty.bin", "");
  emptyWithCrc.crc = 0x12345678;

  for (const RawEntry& entry : {bomb, longerStored, shorter, truncated, damaged, wrongCrc, emptyWithCrc}) {
    SCOPED_TRACE(entry.name);
    TempDir dir;
    dir.Enter();
    ASSERT_TRUE(WriteZip(dir / "p.zip", {entry, Entry("good.txt", "good")}));
    FileIO::CZipWrapper zip("p.zip", FileIO::CZipWrapper::kModeRead);
    ASSERT_FALSE(zip.IsClosed());
    EXPECT_FALSE(zip.ExtractFile(entry.name.c_str(), "out.bin"));
    EXPECT_LE(fs::exists("out.bin") ? fs::file_size("out.bin") : 0, entry.statedSize);
    // The archive stays usable for its sound entries.
    EXPECT_TRUE(zip.ExtractFile("good.txt", "good.txt"));
    EXPECT_EQ(ReadFile(dir / "good.txt"), "good");
  }
}

}  // namespace
