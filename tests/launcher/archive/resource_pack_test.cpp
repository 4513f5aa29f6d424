/*
 * Tests ResourcePack, which reads and writes one numbered .vsk pack. Also tests the pack_names
 * helpers, which map indices to file names and header texts and download item names to entry
 * names. A pack is a header, a directory of 304-byte slots from byte 54, and entry data from
 * kDataStart. The tests either write packs through the class and read them back raw with
 * pack_bytes, or craft packs by hand and load them. A pack must be opened with OpenPack and loaded
 * with LoadDirectory before entries are updated. Several tests let a pack go out of scope, without
 * calling ClosePack, before reading the file back.
 */
#include "launcher/archive/resource_pack.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "launcher/archive/pack_names.h"
#include "tests/support/pack_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

using pack_bytes::CraftedSlot;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// 10 MiB: the first byte of entry data; the directory's slots must end before it.
constexpr uint32_t kDataStart = 0xA00000;
// 1.5 GiB: data may grow up to this offset, and a pack whose data ends exactly here counts as
// full.
constexpr uint32_t kLimit = 0x60000000;

class ResourcePackTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_.Enter(); }

  // Gives a pack a callback that records its messages, so tests can count the warnings about bad
  // slots.
  ResourcePack::MessageCallback Collect() {
    return [this](const std::string& text) { messages_.push_back(text); };
  }
  // Opens and loads pack `index`, failing the test when that fails.
  void Load(ResourcePack& pack, int index) {
    ASSERT_TRUE(pack.OpenPack(index));
    ASSERT_TRUE(pack.LoadDirectory());
  }
  // Passes the data's own length as the stored size; the uncompressed size defaults to 7 where a
  // test does not care about it.
  bool Update(ResourcePack& pack, const std::string& name, const std::string& data,
              uint32_t uncompressed = 7) {
    return pack.UpdateEntry(name, data.data(), static_cast<uint32_t>(data.size()), uncompressed);
  }

  TempDir dir_;
  std::vector<std::string> messages_;
};

TEST(PackNames, FilesAndHeadersByIndex) {
  struct Row {
    int index;
    const char* file;
    const char* header;
  } rows[] = {{0, "Data.vsk", "DATA1.0"},
              {1, "Data1.vsk", "DATA2.0"},
              {3, "Data3.vsk", "DATA4.0"},
              {-4, "tempData0.vsk", "DATA-3.0"},
              {-1, "tempData3.vsk", "DATA0.0"},
              {4, "", "DATA5.0"},
              {-5, "", "DATA-4.0"}};
  // The header number is index + 1 for any index. Only 0 to 3 name numbered packs, and -4 to -1
  // name tempData0 to tempData3; any other index gives an empty file name.
  for (const Row& r : rows) {
    EXPECT_EQ(pack_names::PackFileName(r.index), r.file) << r.index;
    EXPECT_EQ(pack_names::PackHeaderText(r.index), r.header) << r.index;
  }
}

TEST(PackNames, EntryNamesOfItems) {
  struct Row {
    const char* item;
    const char* entry;
  } rows[] = {
      {"Data/UI/Icon.DDS.gz", "..\\data\\ui\\icon.dds"},
      {"data\\a.pak.gz", "..\\data\\a.pak"},
      {"..\\Data\\A.pak.gz", "..\\data\\a.pak"},          // prefix kept, not doubled
      {"x.gz.gz", "..\\x.gz"},                            // only the ".gz" the download name added
      {"a.gz.pak.gz", "..\\a.gz.pak"},                    // as the downloader program leaves it
      {"Plain", "..\\plain"},                             // no ".gz" at all
      {"\xB5\xD8\\Map.PAK.gz", "..\\\xb5\xd8\\map.pak"},  // GBK bytes kept
  };
  for (const Row& r : rows) EXPECT_EQ(pack_names::PackEntryName(r.item), r.entry) << r.item;
}

TEST_F(ResourcePackTest, NewPacksAreCreatedExceptDataVsk) {
  ResourcePack data(Collect());
  // OpenPack never creates Data.vsk, so on a missing file every later call fails and nothing
  // appears on disk.
  EXPECT_FALSE(data.OpenPack(0));
  EXPECT_FALSE(data.LoadDirectory());
  EXPECT_FALSE(Update(data, "..\\a", "x"));
  data.ClosePack();
  EXPECT_FALSE(std::filesystem::exists("Data.vsk"));

  ResourcePack second;
  Load(second, 2);
  EXPECT_EQ(second.EndOfData(), kDataStart);
  EXPECT_FALSE(second.IsFull());
  second.ClosePack();
  // Nothing went in: the file holds the header alone.
  EXPECT_EQ(ReadFile("Data2.vsk"), std::string("DATA3.0") + std::string(43, '\0'));

  // Opened but never loaded: the file goes away again on closing.
  ResourcePack third;
  ASSERT_TRUE(third.OpenPack(3));
  EXPECT_TRUE(std::filesystem::exists("Data3.vsk"));
  third.ClosePack();
  EXPECT_FALSE(std::filesystem::exists("Data3.vsk"));
}

TEST_F(ResourcePackTest, WrittenPackReadsBackByteForByte) {
  // An empty Data.vsk lets index 0 open; being smaller than kDataStart, it loads as a pack with no
  // entries.
  WriteFile("Data.vsk", "");
  const std::vector<std::pair<std::string, std::string>> entries = {
      {"..\\data\\b.pak", pack_bytes::Noise(1000, 1)},
      {"..\\data\\a.pak", pack_bytes::Noise(300, 2)},
      {"..\\empty", ""},
      {"..\\" + std::string(256, 'n'), pack_bytes::Noise(10, 3)},  // 259 bytes, the longest name
  };
  {
    ResourcePack pack(Collect());
    Load(pack, 0);
    uint32_t uncompressed = 100;
    // Uncompressed sizes 100, 101, ... tag each slot so the read-back can tell them apart.
    for (const auto& [name, data] : entries) ASSERT_TRUE(Update(pack, name, data, uncompressed++)) << name;
    EXPECT_EQ(pack.Count(), entries.size());
    ASSERT_TRUE(pack.ClosePack());
  }
  pack_bytes::Pack raw = pack_bytes::Read("Data.vsk");
  EXPECT_EQ(raw.header, "DATA1.0");
  ASSERT_EQ(raw.count, entries.size());
  uint32_t offset = kDataStart;
  for (size_t i = 0; i < entries.size(); ++i) {
    const pack_bytes::Slot& slot = raw.slots[i];
    SCOPED_TRACE(entries[i].first);
    EXPECT_EQ(slot.name, entries[i].first);
    EXPECT_EQ(slot.offset, offset);  // data placed one after another, in writing order
    EXPECT_EQ(slot.stored, entries[i].second.size());
    EXPECT_EQ(slot.uncompressed, 100 + i);
    EXPECT_TRUE(slot.cleanPadding);
    EXPECT_EQ(pack_bytes::Data("Data.vsk", slot), entries[i].second);
    offset += static_cast<uint32_t>(entries[i].second.size());
  }
  // The file ends right after the last data: 1000 + 300 + 0 + 10 bytes past kDataStart.
  EXPECT_EQ(raw.size, offset);

  ResourcePack again;
  Load(again, 0);
  // Reloading must find the end of data again from the slots read off the file.
  EXPECT_EQ(again.EndOfData(), offset);
  ASSERT_EQ(again.Entries().size(), entries.size());
  std::string data;
  ASSERT_TRUE(again.ReadData(again.Entries().at("..\\data\\a.pak"), data));
  EXPECT_EQ(data, entries[1].second);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(ResourcePackTest, ReplacedEntryReusesSlotAndMovesOnlyWhenLarger) {
  WriteFile("Data.vsk", "");
  const std::string first = pack_bytes::Noise(400, 4);
  const std::string other = pack_bytes::Noise(100, 5);
  {
    ResourcePack pack;
    Load(pack, 0);
    ASSERT_TRUE(Update(pack, "..\\a", first));
    ASSERT_TRUE(Update(pack, "..\\b", other));
  }
  // At the start, ..\a holds 400 bytes at kDataStart and ..\b holds 100 at kDataStart + 400, so
  // data ends at kDataStart + 500. New data stays in place while it fits the size last recorded in
  // the slot, not the first one. So 250 fits 400 and then fits 250. But 300 does not fit 250 and
  // moves to kDataStart + 500, and 301 does not fit 300 and moves to the new end at kDataStart +
  // 800.
  struct Step {
    const char* what;
    std::string data;
    uint32_t expectedOffset;
  } steps[] = {
      {"smaller: same place", pack_bytes::Noise(250, 6), kDataStart},
      {"equal to the recorded size: same place", pack_bytes::Noise(250, 7), kDataStart},
      {"larger than recorded, though not than at first: moved", pack_bytes::Noise(300, 8), kDataStart + 500},
      {"larger again: moved to the new end", pack_bytes::Noise(301, 9), kDataStart + 800},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    {
      ResourcePack pack;
      Load(pack, 0);
      // Each step reopens the pack, so the recorded size is read from the file rather than kept
      // from the previous object.
      ASSERT_TRUE(Update(pack, "..\\a", step.data, 1234));
    }
    pack_bytes::Pack raw = pack_bytes::Read("Data.vsk");
    ASSERT_EQ(raw.count, 2u);  // the slot is reused, never added
    EXPECT_EQ(raw.slots[0].name, "..\\a");
    EXPECT_EQ(raw.slots[0].offset, step.expectedOffset);
    EXPECT_EQ(raw.slots[0].stored, step.data.size());
    EXPECT_EQ(raw.slots[0].uncompressed, 1234u);
    EXPECT_EQ(pack_bytes::Data("Data.vsk", raw.slots[0]), step.data);
    EXPECT_EQ(pack_bytes::Data("Data.vsk", raw.slots[1]), other);
  }
}

TEST_F(ResourcePackTest, PackOfTenMebibytesOrLessStartsAfresh) {
  // An old directory in a file too small to hold data is ignored.
  pack_bytes::Craft("Data1.vsk", {{"..\\ghost", kDataStart - 100, "boo", 3}, {"..\\ghost2", 60, "x", 1}},
                    kDataStart);
  // The file is exactly kDataStart long, so none of its slots are loaded, not even the one
  // pointing just below kDataStart. The first new entry then goes at kDataStart.
  ResourcePack pack;
  Load(pack, 1);
  EXPECT_TRUE(pack.Entries().empty());
  EXPECT_EQ(pack.EndOfData(), kDataStart);
  ASSERT_TRUE(Update(pack, "..\\new", "fresh"));
  pack.ClosePack();
  pack_bytes::Pack raw = pack_bytes::Read("Data1.vsk");
  // Starting afresh still writes the header for index 1.
  EXPECT_EQ(raw.header, "DATA2.0");
  ASSERT_EQ(raw.count, 1u);
  EXPECT_EQ(raw.slots[0].name, "..\\new");
  EXPECT_EQ(raw.slots[0].offset, kDataStart);
}

TEST_F(ResourcePackTest, OnlySlotsWithDataInsideThePackAreLoaded) {
  // Dropped are the invalidated slot and the slot with offset 0. Also dropped, with one message
  // each, are a slot whose data would lie at byte 54 inside the directory and one whose data would
  // run past the end of the file.
  pack_bytes::Craft("Data.vsk",
                    {{"..\\live", kDataStart, "0123456789", 10},
                     {"_INVALID_BLOCK_", 0, "", 0},
                     {"..\\no-offset", 0, "", 5},
                     {"..\\live", kDataStart + 10, "dup", 3},  // a second slot of a name: the first wins
                     {"..\\in-directory", 54, "", 0, 20},
                     {"..\\past-end", kDataStart + 5, "", 0, 100},
                     {"..\\also-live", kDataStart + 13, "zz", 2}});
  ResourcePack pack(Collect());
  Load(pack, 0);
  std::vector<std::string> names;
  for (const auto& [name, entry] : pack.Entries()) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"..\\also-live", "..\\live"}));
  EXPECT_EQ(pack.Entries().at("..\\live").DataOffset(), kDataStart);
  EXPECT_EQ(pack.Entries().at("..\\live").slotOffset, 54u);
  // Slot positions count the skipped slots: ..\also-live is the seventh slot, at 54 + 6 * 304 =
  // 1878.
  EXPECT_EQ(pack.Entries().at("..\\also-live").slotOffset, 54u + 6 * 304);
  EXPECT_EQ(messages_.size(), 2u);  // the two slots pointing outside the data
}

TEST_F(ResourcePackTest, NamesLongerThanTheSlotAreRefused) {
  WriteFile("Data.vsk", "");
  struct Row {
    size_t length;
    bool accepted;
  } rows[] = {{259, true}, {260, false}, {400, false}};
  ResourcePack pack(Collect());
  Load(pack, 0);
  for (const Row& r : rows) {
    std::string name = "..\\" + std::string(r.length - 3, 'x');
    EXPECT_EQ(Update(pack, name, "data"), r.accepted) << r.length;
    if (!r.accepted) {
      // WriteEntry refuses the same names when called directly, so the limit holds on that path
      // too.
      EXPECT_FALSE(pack.WriteEntry(name, 1, 1, kDataStart, std::nullopt)) << r.length;
    }
  }
  pack.ClosePack();
  pack_bytes::Pack raw = pack_bytes::Read("Data.vsk");
  ASSERT_EQ(raw.count, 1u);
  EXPECT_EQ(raw.slots[0].name.size(), 259u);
  // Only the 4 bytes of the accepted entry were appended after kDataStart.
  EXPECT_EQ(raw.size, kDataStart + 4);  // no bytes of the refused ones
}

// A pack whose data reaches near 1.5 GiB, as a sparse file.
TEST_F(ResourcePackTest, DataAreaBoundRefusesAndInvalidates) {
  // Data ends 0x100 bytes below the limit, so exactly 0x100 more bytes fit.
  const uint32_t end = kLimit - 0x100;
  pack_bytes::Craft(
      "Data.vsk", {{"..\\grows", kDataStart, "0123456789abcdef", 16}, {"..\\keeps", kDataStart + 16, "k", 1}},
      end);
  ResourcePack pack(Collect());
  Load(pack, 0);
  ASSERT_EQ(pack.EndOfData(), end);
  EXPECT_FALSE(pack.IsFull());

  EXPECT_TRUE(Update(pack, "..\\fits-exactly", std::string(0x100, 'f')));
  EXPECT_EQ(pack.EndOfData(), kLimit);
  EXPECT_TRUE(pack.IsFull());
  EXPECT_FALSE(Update(pack, "..\\one-byte-too-many", "x"));
  EXPECT_TRUE(Update(pack, "..\\keeps", "K"));  // in place still works
  // Seventeen bytes no longer fit where ..\grows held 16, and there is no room to move them, so
  // the update fails and the entry leaves the in-memory map.
  EXPECT_FALSE(Update(pack, "..\\grows", std::string(17, 'g')));
  EXPECT_EQ(pack.Entries().count("..\\grows"), 0u);
  pack.ClosePack();

  pack_bytes::Pack raw = pack_bytes::Read("Data.vsk");
  ASSERT_EQ(raw.count, 3u);
  // The refused entry's slot is rewritten on disk as an invalidated slot with zero offset and
  // sizes.
  EXPECT_EQ(raw.slots[0].name, "_INVALID_BLOCK_");
  EXPECT_EQ(raw.slots[0].offset, 0u);
  EXPECT_EQ(raw.slots[0].stored, 0u);
  EXPECT_EQ(raw.slots[0].uncompressed, 0u);
  EXPECT_TRUE(raw.slots[0].cleanPadding);
  EXPECT_EQ(pack_bytes::Data("Data.vsk", raw.slots[1]), "K");
  EXPECT_EQ(raw.slots[2].name, "..\\fits-exactly");
  EXPECT_EQ(raw.slots[2].offset, end);
  EXPECT_EQ(raw.size, kLimit);
}

TEST_F(ResourcePackTest, DirectoryAreaHoldsAtMost34492Slots) {
  struct Row {
    uint32_t count;
    bool added;
  } rows[] = {{34491, true}, {34492, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.count);
    // The last argument sets the number of slots. 54 + 34492 * 304 = 10485622 still ends before
    // kDataStart = 10485760, but one more slot would end at 10485926, so a pack already holding
    // 34492 slots cannot take a new name.
    pack_bytes::Craft("Data.vsk", {{"..\\first", kDataStart, "abc", 3}}, kDataStart + 3, r.count);
    {
      ResourcePack pack;
      Load(pack, 0);
      EXPECT_EQ(Update(pack, "..\\new", "new"), r.added);
      EXPECT_TRUE(Update(pack, "..\\first", "ab"));  // an existing slot is always rewritable
    }
    pack_bytes::Pack raw = pack_bytes::Read("Data.vsk");
    EXPECT_EQ(raw.count, r.added ? r.count + 1 : r.count);
    if (r.added) {
      EXPECT_EQ(raw.slots.back().name, "..\\new");
      EXPECT_EQ(raw.slots.size(), 34492u);
    }
  }
}

TEST_F(ResourcePackTest, StaleVqEntriesAreRenamedOnDiskOnly) {
  struct Row {
    const char* entry;
    bool stale;
  } rows[] = {
      {"..\\vq\\named.pak", false},  // named exactly (with ".gz")
      {"..\\vq\\gone.pak", true},    // no longer in the list
      {"..\\vq\\pre", false},        // "..\\" + "vq\\prefix.gz" begins with it
      {"..\\vq\\sub\\deep.pak", true}, {"..\\data\\gone.pak", false},  // only the vq folder is looked at
      {"..\\vqx\\gone.pak", false},
  };
  std::vector<CraftedSlot> slots;
  uint32_t offset = kDataStart;
  // Each entry gets one byte of data at consecutive offsets, so the read-back can check that only
  // the names changed.
  for (const Row& r : rows) {
    slots.push_back({r.entry, offset, "d", 1});
    offset += 1;
  }
  pack_bytes::Craft("Data.vsk", slots);
  {
    ResourcePack pack;
    Load(pack, 0);
    ASSERT_TRUE(pack.MarkStaleEntries({"vq\\prefix.gz", "data\\other.gz", "vq\\named.pak.gz", "#bin\\x.gz"}));
    EXPECT_EQ(pack.Entries().count("..\\vq\\gone.pak"), 1u);  // the map keeps its key
  }
  pack_bytes::Pack raw = pack_bytes::Read("Data.vsk");
  ASSERT_EQ(raw.slots.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    std::string expected = rows[i].entry;
    // On disk, marking replaces the fourth character, the v of vq, with d.
    if (rows[i].stale) expected[3] = 'd';
    EXPECT_EQ(raw.slots[i].name, expected);
    EXPECT_EQ(raw.slots[i].offset, kDataStart + i);  // only the name changes
  }
}

}  // namespace
