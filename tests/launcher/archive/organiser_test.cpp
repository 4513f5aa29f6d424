/*
 * Exercises the organising of numbered .vsk packs in a scratch folder. Hand-crafted packs with
 * dead bytes, invalidated slots and out-of-order entries go through OrganisePacks, and the
 * rewritten files are read back byte by byte with the pack_bytes helpers. The fixture routes the
 * installer's message, message-box and progress callbacks into vectors, so each test can check
 * what the user would have seen. One test covers a full successful run, one checks that a failing
 * step leaves every file unchanged, and one covers ReplacePack, which swaps a temporary pack in
 * for a numbered one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "launcher/archive/package_installer.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "tests/support/pack_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

using pack_bytes::CraftedSlot;
using pack_bytes::Noise;
using testing_support::ReadFile;
using testing_support::TempDir;

// Offset where entry data begins in every pack; 0xA00000 is 10 MiB, and an organised pack puts its
// first live entry exactly here.
constexpr uint32_t kDataStart = 0xA00000;

// Converts a UTF-8 literal to the platform's ANSI text so it can be compared with the strings the
// installer hands to its callbacks.
std::string G(const char* utf8) { return platform::text::Utf8ToAnsi(utf8); }

// Every file of the folder with its bytes.
std::map<std::string, std::string> Snapshot() {
  std::map<std::string, std::string> files;
  // Reads the current directory, which SetUp makes the temporary one, so keys are bare file names
  // and come out sorted.
  for (const auto& e : std::filesystem::directory_iterator(".")) {
    std::string name = e.path().filename().string();
    files[name] = ReadFile(name);
  }
  return files;
}

// One entry a crafted pack should keep: its name, its stored bytes and the uncompressed size in
// its slot, which organising must carry over unchanged.
struct Live {
  std::string name;
  std::string data;
  uint32_t uncompressed;
};

// A pack written by hand with dead bytes between entries, invalidated and
// emptied slots, and the live entries out of name order.
void CraftMessyPack(const std::string& file, const std::vector<Live>& live) {
  std::vector<CraftedSlot> slots;
  // Each live entry is preceded by 37 unreferenced bytes and an invalidated slot and followed by
  // an emptied slot with offset 0. For pack1 this puts ..\vq\x at kDataStart + 37 and ..\dq\old at
  // kDataStart + 124.
  uint32_t offset = kDataStart;
  for (const Live& e : live) {
    offset += 37;  // replaced data that nobody points at any more
    slots.push_back({"_INVALID_BLOCK_", 0, "", 0});
    slots.push_back({e.name, offset, e.data, e.uncompressed});
    slots.push_back({"..\\emptied", 0, "", 9});
    offset += static_cast<uint32_t>(e.data.size());
  }
  // The file is made 11 bytes longer than the last live data, so trailing dead bytes must be
  // dropped as well.
  pack_bytes::Craft(file, slots, offset + 11);
}

class OrganiserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Enter();
    installer_.SetMessageCallback([this](const std::string& text) { messages_.push_back(text); });
    installer_.SetMessageBoxCallback([this](const std::string& text, const std::string& caption) {
      boxes_.push_back(caption + "|" + text);
    });
    // Each progress call is kept as a (done, total) pair so the whole sequence can be compared at
    // once.
    installer_.SetOrganiseProgressCallback(
        [this](int done, int total) { progress_.emplace_back(done, total); });
  }

  TempDir dir_;
  CPackageInstaller installer_;
  std::vector<std::string> messages_;
  std::vector<std::string> boxes_;
  std::vector<std::pair<int, int>> progress_;
};

TEST_F(OrganiserTest, PacksKeepOnlyLiveEntriesInNameOrder) {
  const std::vector<Live> pack0 = {{"..\\zeta.pak", Noise(700, 1), 7000},
                                   {"..\\data\\b", Noise(10, 2), 10},
                                   {"..\\alpha", "", 0},
                                   {"..\\data\\a", Noise(3000, 3), 9999}};
  const std::vector<Live> pack1 = {{"..\\vq\\x", Noise(50, 4), 51}, {"..\\dq\\old", Noise(60, 5), 61}};
  CraftMessyPack("Data.vsk", pack0);
  CraftMessyPack("Data1.vsk", pack1);
  // Left by an organising run that was cut off; its entries must not appear,
  // and an old pack it did not get to free is freed now.
  pack_bytes::Craft("tempData1.vsk", {{"..\\leftover", kDataStart, "junk", 4}});
  testing_support::WriteFile("retiredData2.vsk", "old pack of a cut-off run");

  ASSERT_TRUE(installer_.OrganisePacks());
  // The old packs are freed on a thread of their own.
  installer_.WaitForRetiredPacks();

  const std::vector<std::pair<std::string, std::vector<Live>>> expected = {
      {"Data.vsk", pack0}, {"Data1.vsk", pack1}, {"Data2.vsk", {}}, {"Data3.vsk", {}}};
  for (auto [file, live] : expected) {
    SCOPED_TRACE(file);
    // Entries must come out in byte-wise name order, packed back to back from kDataStart. For
    // pack1 that puts ..\dq\old at kDataStart and ..\vq\x at kDataStart + 60, ending at kDataStart
    // + 110.
    std::sort(live.begin(), live.end(), [](const Live& a, const Live& b) { return a.name < b.name; });
    pack_bytes::Pack raw = pack_bytes::Read(file);
    ASSERT_EQ(raw.count, live.size());
    uint32_t offset = kDataStart;
    for (size_t i = 0; i < live.size(); ++i) {
      EXPECT_EQ(raw.slots[i].name, live[i].name);
      EXPECT_EQ(raw.slots[i].offset, offset);
      EXPECT_EQ(raw.slots[i].uncompressed, live[i].uncompressed);
      EXPECT_EQ(pack_bytes::Data(file, raw.slots[i]), live[i].data);
      offset += static_cast<uint32_t>(live[i].data.size());
    }
    // An empty pack is the 50-byte header alone; any other pack ends right after its last entry's
    // data.
    EXPECT_EQ(raw.size, live.empty() ? 50u : offset);
  }
  std::map<std::string, std::string> files = Snapshot();
  for (const auto& [name, bytes] : files) {
    EXPECT_EQ(name.find("temp"), std::string::npos) << name;
    EXPECT_EQ(name.find("retired"), std::string::npos) << name;
  }
  // Only Data.vsk through Data3.vsk may remain.
  EXPECT_EQ(files.size(), 4u);
  // The first count runs over the four pack indices and the second counts to two; the exact pairs
  // are part of the expected behaviour.
  const std::vector<std::pair<int, int>> progress = {{1, 4}, {2, 4}, {3, 4}, {4, 4}, {1, 2}, {2, 2}};
  EXPECT_EQ(progress_, progress);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(OrganiserTest, FailedStepLeavesThePacksAsTheyWere) {
  struct Row {
    const char* what;
    bool withDataVsk;
    const char* readOnlyPack;
  } rows[] = {
      {"Data.vsk missing", false, nullptr},
      {"third pack cannot be opened for writing", true, "Data2.vsk"},
      {"last pack cannot be opened for writing", true, "Data3.vsk"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Empties the folder between rows so a pack or temporary file from one row cannot affect the
    // next.
    for (const auto& e : std::filesystem::directory_iterator(".")) std::filesystem::remove(e.path());
    boxes_.clear();
    if (r.withDataVsk) CraftMessyPack("Data.vsk", {{"..\\a", Noise(100, 6), 100}});
    CraftMessyPack("Data1.vsk", {{"..\\b", Noise(100, 7), 100}});
    if (r.readOnlyPack) {
      CraftMessyPack(r.readOnlyPack, {{"..\\c", Noise(100, 8), 100}});
      // Making the pack read-only makes opening it for writing fail, which is the failing step
      // this row exercises.
      ASSERT_TRUE(platform::fs::SetReadOnly(r.readOnlyPack, true));
    }
    std::map<std::string, std::string> before = Snapshot();

    EXPECT_FALSE(installer_.OrganisePacks());

    // Each failure shows exactly one message box, compared as caption|text in the ANSI encoding.
    EXPECT_EQ(boxes_, std::vector<std::string>{G("提醒") + "|" + G("清理失败")});
    std::map<std::string, std::string> after = Snapshot();
    EXPECT_EQ(after.size(), before.size());  // no temporary pack, no pack made by the run
    // Comparing every byte proves that no original pack was replaced or rewritten before the
    // failure stopped the run.
    for (const auto& [name, bytes] : before) EXPECT_TRUE(after[name] == bytes) << name << " changed";
    // The flag is cleared so the next row's cleanup, and the removal of the temporary folder, can
    // delete the file.
    if (r.readOnlyPack) platform::fs::SetReadOnly(r.readOnlyPack, false);
  }
}

TEST_F(OrganiserTest, ReplacingAPackNeverLeavesItMissing) {
  using testing_support::WriteFile;
  WriteFile("Data1.vsk", "old pack");
  WriteFile("tempData1.vsk", "organised pack");
  WriteFile("Data2.vsk", "old second pack");
  WriteFile("tempData3.vsk", "left over");

  // Index 1 moves tempData1.vsk over Data1.vsk; afterwards the old content must be gone and the
  // temporary name must be free.
  EXPECT_TRUE(installer_.ReplacePack(1));
  EXPECT_EQ(ReadFile("Data1.vsk"), "organised pack");
  EXPECT_FALSE(std::filesystem::exists("tempData1.vsk"));

  // Nothing to put in its place: the old pack stays.
  EXPECT_FALSE(installer_.ReplacePack(2));
  EXPECT_EQ(ReadFile("Data2.vsk"), "old second pack");

  // Negative indices remove temporary packs, present or not.
  EXPECT_TRUE(installer_.ReplacePack(-1));
  EXPECT_TRUE(installer_.ReplacePack(-2));
  EXPECT_FALSE(std::filesystem::exists("tempData3.vsk"));
}

}  // namespace
