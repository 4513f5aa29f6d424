// The zip wrapper on packages made by the real zip program and by
// publish-release, checked against what unzip makes of the same file; the
// entry index; archives that cannot be opened.
#include "launcher/archive/zip_wrapper.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/tstring.h"
#include "platform/fs.h"
#include "tests/launcher/archive/zip_fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
using namespace zip_fixtures;

const std::string kPublish = std::string(LAUNCHER_BIN_DIR) + "/publish-release";

// Times in the archives are local: every test runs eight hours east of UTC
// (no zone file needed), so that a time taken as UTC shows.
class ZipWrapperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = getenv("TZ");
    hadTz_ = tz != nullptr;
    if (tz) oldTz_ = tz;
    setenv("TZ", "CST-8", 1);
    tzset();
    dir_.Enter();
  }
  void TearDown() override {
    if (hadTz_) {
      setenv("TZ", oldTz_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

  // Where the engine puts an entry: the folder + the name in small letters
  // with backslashes.
  static std::string EngineTarget(const std::string& folder, const std::string& name) {
    _tstringA target = folder + "\\" + name;
    target.MakeLower();
    target.ReplaceChar('/', '\\');
    return target;
  }

  static int64_t Modified(const std::string& path) {
    int64_t seconds = -1;
    platform::fs::GetModifiedTime(path, seconds);
    return seconds;
  }

  TempDir dir_;
  bool hadTz_ = false;
  std::string oldTz_;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// unzip's listing of the file entries, in archive order.
std::vector<std::string> UnzipFileNames(const std::string& archive) {
  std::vector<std::string> names;
  for (const std::string& line : Lines(Shell("unzip -Z1 " + Quoted(archive)).output)) {
    if (!line.empty() && line.back() != '/') names.push_back(line);
  }
  return names;
}

std::vector<std::string> AsStrings(const std::vector<_tstringA>& names) {
  return std::vector<std::string>(names.begin(), names.end());
}

TEST_F(ZipWrapperTest, ZipProgramPackageComesOutWithItsBytesAndTimes) {
  struct File {
    const char* name;
    std::string bytes;
    int64_t modified;
  };
  const std::vector<File> files = {
      {"Data/A.TXT", "alpha", 1600000000},
      {"Bin/Launcher.EXE.gz", Noise(1000, 1), 1600000102},
      {"empty.txt", "", 1500000000},
      {"Big/Deep/Blob.bin", Noise(250000, 2), 1700000004},  // 102400 + 102400 + 45200
  };
  for (const File& file : files) {
    const std::string path = "src/" + std::string(file.name);
    fs::create_directories(fs::path(path).parent_path());
    WriteFile(path, file.bytes);
    ASSERT_TRUE(platform::fs::SetModifiedTime(path, file.modified));
  }
  const ShellRun zipped = Shell("cd src && zip -q -r -X ../p.zip .");
  ASSERT_EQ(zipped.exitCode, 0) << zipped.output;
  ASSERT_NE(Shell("unzip -Z1 p.zip").output.find("Big/Deep/\n"), std::string::npos) << "no folder entries";

  FileIO::CZipWrapper zip("p.zip", FileIO::CZipWrapper::kModeRead);
  ASSERT_FALSE(zip.IsClosed());
  const auto names = AsStrings(zip.ListFiles());
  EXPECT_EQ(names, UnzipFileNames("p.zip"));
  for (const File& file : files) {
    SCOPED_TRACE(file.name);
    const std::string target = EngineTarget("PatchTemp", file.name);
    ASSERT_TRUE(zip.ExtractFile(file.name, target.c_str()));
    _tstringA native = target;
    native.ReplaceChar('\\', '/');
    EXPECT_TRUE(ReadFile(native) == file.bytes);
    EXPECT_EQ(Modified(target), file.modified);
  }
}

// What publish-release packs (capitals, "/" separators, stored update files,
// deflated documents) comes out as unzip makes it, at the package's fixed
// time 2000-01-01 00:00 local.
TEST_F(ZipWrapperTest, PublishedPackageComesOutAsUnzipMakesIt) {
  const std::string cfg =
      "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\n<Root>\n    <Version>\n        "
      "<ClientVersion>B</ClientVersion>\n        <InnerVersion>1</InnerVersion>\n    </Version>\n"
      "    <InternetUpdate><Netcom><UpdateInfoURL>http://update.example/</UpdateInfoURL></Netcom>"
      "<Telecom><UpdateInfoURL>http://update.example/</UpdateInfoURL></Telecom></InternetUpdate>\n"
      "    <RDTest><Netcom><UpdateInfoURL>http://update.example/</UpdateInfoURL></Netcom>"
      "<Telecom><UpdateInfoURL>http://update.example/</UpdateInfoURL></Telecom></RDTest>\n</Root>\n";
  const std::vector<std::pair<std::string, std::string>> release = {
      {"Bin/launcher.exe", "MZ launcher"},
      {"Bin/Fetcher.exe", "MZ fetcher"},
      {"Bin/LauncherCfg/NewLauncherCfg.xml", "<root/>"},
      {"Bin/LauncherCfg/NewUpdateCfg.xml", cfg},
      {"Bin/config/serverlist.ini", "#ver:3\nserver=1\n"},
      {"Data/Big.pak", Noise(250000, 3)},
      {"Data/UI/Icon.DDS", "DDS icon"},
      {"Data/Empty.txt", ""},
  };
  for (const auto& [name, bytes] : release) {
    fs::create_directories(fs::path("release/" + name).parent_path());
    WriteFile("release/" + name, bytes);
  }
  const ShellRun published = Shell(Quoted(kPublish) + " release www --xpack p.xpack --xpack-from A");
  ASSERT_EQ(published.exitCode, 0) << published.output;
  const ShellRun unzipped = Shell("unzip -q -o p.xpack -d reference");
  ASSERT_EQ(unzipped.exitCode, 0) << unzipped.output;

  FileIO::CZipWrapper zip("p.xpack", FileIO::CZipWrapper::kModeRead);
  ASSERT_FALSE(zip.IsClosed());
  const auto names = AsStrings(zip.ListFiles());
  ASSERT_EQ(names, UnzipFileNames("p.xpack"));
  EXPECT_NE(std::find(names.begin(), names.end(), "NewUpdateCfg.xml"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "data/big.pak.gz"), names.end());
  const int64_t packageTime = 946656000;  // 2000-01-01 00:00 at UTC+8
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string target = EngineTarget("PatchTemp", name);
    ASSERT_TRUE(zip.ExtractFile(name.c_str(), target.c_str()));
    _tstringA native = target;
    native.ReplaceChar('\\', '/');
    EXPECT_TRUE(ReadFile(native) == ReadFile("reference/" + name));
    EXPECT_EQ(Modified(target), packageTime);
    EXPECT_EQ(Modified(target), Modified("reference/" + name));
  }
}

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
