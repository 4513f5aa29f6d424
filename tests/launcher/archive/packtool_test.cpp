/*
 * Runs the built packtool program against a Data.vsk crafted in a temporary folder and checks its
 * exit codes, its listing and the bytes it extracts. SetUp compresses three entries and places
 * them back to back from kDataStart. It then slips an invalidated slot in after the first, which
 * the tool must skip. The statuses checked are 0 on success, 1 when the pack or entry is missing
 * or the data does not inflate, and 2 on bad arguments.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/pack_bytes.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using pack_bytes::Compressed;
using testing_support::ReadFile;
using testing_support::TempDir;

constexpr uint32_t kDataStart = 0xA00000;

struct ToolRun {
  int status;
  std::string out;
};

// Packs the helper's exit code and output into ToolRun so a failing assertion can print the
// output.
ToolRun Packtool(const std::vector<std::string>& arguments) {
  testing_support::ProgramRun run =
      testing_support::RunProgram(testing_support::BuiltProgram("packtool"), arguments);
  return {run.exitCode, run.output};
}

class PacktoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Enter();
    uint32_t offset = kDataStart;
    for (const auto& [name, content] : entries_) {
      std::string stored = Compressed(content);
      slots_.push_back({name, offset, stored, static_cast<uint32_t>(content.size())});
      offset += static_cast<uint32_t>(stored.size());
    }
    // Inserted after the offsets are computed, so it shifts slot positions but not where any data
    // lies.
    slots_.insert(slots_.begin() + 1, {"_INVALID_BLOCK_", 0, "", 0});
    pack_bytes::Craft("Data.vsk", slots_);
  }

  TempDir dir_;
  // The second name holds raw GBK bytes in the pack; the tool must print it, and accept it, as
  // UTF-8.
  const std::vector<std::pair<std::string, std::string>> entries_ = {
      {"..\\data\\ui\\icon.dds", pack_bytes::Noise(20000, 1)},
      {"..\\\xb5\xd8\xcd\xbc\\map.pak", "GBK-named entry"},  // 地图
      {"..\\readme.txt", "hello"},
  };
  std::vector<pack_bytes::CraftedSlot> slots_;
};

TEST_F(PacktoolTest, ListsLiveEntriesInNameOrder) {
  ToolRun run = Packtool({"list", "Data.vsk"});
  ASSERT_EQ(run.status, 0) << run.out;
  size_t icon = run.out.find("..\\data\\ui\\icon.dds");
  size_t map = run.out.find("..\\地图\\map.pak");  // names shown in UTF-8
  size_t readme = run.out.find("..\\readme.txt");
  ASSERT_NE(icon, std::string::npos) << run.out;
  ASSERT_NE(map, std::string::npos) << run.out;
  ASSERT_NE(readme, std::string::npos) << run.out;
  EXPECT_LT(icon, readme);
  EXPECT_LT(readme, map);  // byte order: GBK lead bytes sort after ASCII
  EXPECT_EQ(run.out.find("_INVALID_BLOCK_"), std::string::npos);
  // The icon's line: offset, stored size, uncompressed size, name.
  size_t lineStart = run.out.rfind('\n', icon) + 1;
  unsigned offset = 0, stored = 0, uncompressed = 0;
  ASSERT_EQ(std::sscanf(run.out.c_str() + lineStart, "%u %u %u", &offset, &stored, &uncompressed), 3);
  EXPECT_EQ(offset, kDataStart);
  EXPECT_EQ(stored, slots_[0].data.size());
  EXPECT_EQ(uncompressed, 20000u);
}

TEST_F(PacktoolTest, ExtractsOneEntry) {
  struct Row {
    std::vector<std::string> arguments;
    int status;
    std::string output;  // the file's expected bytes when status is 0
  } rows[] = {
      {{"extract", "Data.vsk", "..\\data\\ui\\icon.dds", "out.bin"}, 0, entries_[0].second},
      {{"extract", "Data.vsk", "Data/UI/Icon.dds", "out.bin"}, 0, entries_[0].second},
      {{"extract", "Data.vsk", "readme.txt", "out.bin", "--raw"}, 0, Compressed("hello")},
      {{"extract", "Data.vsk", "地图/map.pak", "out.bin"}, 0, "GBK-named entry"},
      {{"extract", "Data.vsk", "nothing.here", "out.bin"}, 1, ""},
      {{"extract", "missing.vsk", "readme.txt", "out.bin"}, 1, ""},
      {{"extract", "Data.vsk", "readme.txt", "out.bin", "--inflate"}, 2, ""},
      {{"list"}, 2, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::PrintToString(r.arguments));
    // Removes any earlier output so a row that should fail cannot pass on a file left by the
    // previous row.
    std::remove("out.bin");
    EXPECT_EQ(Packtool(r.arguments).status, r.status);
    if (r.status == 0) {
      EXPECT_EQ(ReadFile("out.bin"), r.output);
    }
  }
}

TEST_F(PacktoolTest, EntryThatDoesNotInflateIsNotWritten) {
  pack_bytes::Craft("Data1.vsk", {{"..\\bad", kDataStart, "not a zlib stream", 40}});
  EXPECT_EQ(Packtool({"extract", "Data1.vsk", "..\\bad", "out.bin"}).status, 1);
  // When inflation fails, no partial output file may be left behind.
  EXPECT_FALSE(std::ifstream("out.bin").good());
  EXPECT_EQ(Packtool({"extract", "Data1.vsk", "..\\bad", "out.bin", "--raw"}).status, 0);
  EXPECT_EQ(ReadFile("out.bin"), "not a zlib stream");
}

}  // namespace
