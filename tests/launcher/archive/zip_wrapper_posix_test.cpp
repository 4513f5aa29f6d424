// The zip wrapper on packages made by the real zip program and by
// publish-release, checked against what unzip makes of the same file: both
// are Linux programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "launcher/archive/zip_wrapper.h"
#include "tests/launcher/archive/zip_fixtures.h"
#include "tests/launcher/archive/zip_wrapper_fixture.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::WriteFile;
using namespace zip_fixtures;
using namespace zip_wrapper_test;

// Resolved once when the test binary loads; every use below passes it through Quoted before it
// reaches the shell.
const std::string kPublish = testing_support::BuiltProgram("publish-release");

// Splits on '\n' with getline, so a trailing newline adds no empty last line: "a\nb/\n" gives
// {"a", "b/"}, and empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// unzip's listing of the file entries, in archive order.
std::vector<std::string> UnzipFileNames(const std::string& archive) {
  std::vector<std::string> names;
  // unzip -Z1 prints one name per line in archive order; folder entries end in '/' and are
  // dropped, because ListFiles leaves folders out and the two lists are compared whole.
  for (const std::string& line : Lines(Shell("unzip -Z1 " + Quoted(archive)).output)) {
    if (!line.empty() && line.back() != '/') names.push_back(line);
  }
  return names;
}

// Plain, and with zip64 records on every entry (what zip writes for large
// files or from a stream, and some tools always).
TEST_F(ZipWrapperTest, ZipProgramPackageComesOutWithItsBytesAndTimes) {
  // Each modified value is even: with -X zip keeps only the DOS date and time, which count in
  // two-second steps, so an odd second could not come back unchanged.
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
  // An empty form is a plain archive, and " -fz" makes zip force zip64 records; the leading space
  // keeps it apart from -X in the command.
  for (const char* form : {"", " -fz"}) {
    SCOPED_TRACE(std::string("zip") + form);
    // Clears the previous pass, because zip would add to an existing p.zip rather than replace it,
    // and stale extracted files could hide a failed extraction.
    fs::remove("p.zip");
    fs::remove_all("patchtemp");
    // Zipping "." from inside src stores names such as "Data/A.TXT" with no "src/" prefix, and
    // writes the archive one folder up, into the test folder.
    const ShellRun zipped = Shell(std::string("cd src && zip -q -r -X") + form + " ../p.zip .");
    ASSERT_EQ(zipped.exitCode, 0) << zipped.output;
    // Guards the premise that the archive holds folder entries, so the check below really shows
    // they are skipped.
    ASSERT_NE(Shell("unzip -Z1 p.zip").output.find("Big/Deep/\n"), std::string::npos) << "no folder entries";

    FileIO::CZipWrapper zip("p.zip", FileIO::CZipWrapper::kModeRead);
    ASSERT_FALSE(zip.IsClosed());
    const auto names = AsStrings(zip.ListFiles());
    EXPECT_EQ(names, UnzipFileNames("p.zip"));
    for (const File& file : files) {
      SCOPED_TRACE(file.name);
      // For example, "Big/Deep/Blob.bin" becomes "patchtemp\\big\\deep\\blob.bin", and the native
      // form read back is "patchtemp/big/deep/blob.bin".
      const std::string target = EngineTarget("PatchTemp", file.name);
      ASSERT_TRUE(zip.ExtractFile(file.name, target.c_str()));
      _tstringA native = target;
      native.ReplaceChar('\\', '/');
      // EXPECT_TRUE on == keeps 250000 bytes of noise out of a failure message, which EXPECT_EQ
      // would print.
      EXPECT_TRUE(ReadFile(native) == file.bytes);
      EXPECT_EQ(Modified(target), file.modified);
    }
  }
}

// What publish-release packs (capitals, "/" separators, stored update files,
// deflated documents) comes out as unzip makes it, at the package's fixed
// time 2000-01-01 00:00 local.
TEST_F(ZipWrapperTest, PublishedPackageComesOutAsUnzipMakesIt) {
  // Its bytes must come out exactly as unzip writes them, whatever the encoding the XML header
  // declares.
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
  // -o overwrites without asking; unzip's copy under reference is the standard for both bytes and
  // times.
  const ShellRun unzipped = Shell("unzip -q -o p.xpack -d reference");
  ASSERT_EQ(unzipped.exitCode, 0) << unzipped.output;

  FileIO::CZipWrapper zip("p.xpack", FileIO::CZipWrapper::kModeRead);
  ASSERT_FALSE(zip.IsClosed());
  const auto names = AsStrings(zip.ListFiles());
  // ASSERT rather than EXPECT: the loop reads reference/<name> for each listed name, and a name
  // unzip does not list has no reference file.
  ASSERT_EQ(names, UnzipFileNames("p.xpack"));
  // The release holds this file under Bin/LauncherCfg, yet the package must list it at the top
  // with no folder.
  EXPECT_NE(std::find(names.begin(), names.end(), "NewUpdateCfg.xml"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "data/big.pak.gz"), names.end());
  // The fixture sets TZ to CST-8, so if the wrapper read the stored time as UTC, every file would
  // be off by 28800 seconds.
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

}  // namespace
