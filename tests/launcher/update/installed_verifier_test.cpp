// The repair's verifier on a real client folder: packs written byte by byte
// by the tests' own pack writer, loose and launcher files, the two installed
// lists; each case damages one thing and names what must be found.
#include "launcher/update/installed_verifier.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "common/md5.h"
#include "platform/path.h"
#include "tests/support/pack_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;

// One entry of an installed list holds its listed name and the content whose MD5 and size the list
// records.
struct ListedFile {
  std::string name;
  std::string content;
};

// Client: two pack entries (one in each of two packs), a loose file, and an
// entry set aside for updates that is neither in a pack nor on the disk.
// Launcher: the program and a skin picture below "LauncherCfg".
const std::string kPackA = "..\\data\\maps\\world.map";
const std::string kPackB = "..\\data\\sound\\theme.ogg";
// Loose files are listed with a leading #, as AddMany's are, while pack entries are not.
const std::string kLoose = "#..\\bin\\game.dll";
// This entry is listed with content that exists nowhere, yet no case expects it in the report, so
// entries under vq are left out of the check.
const std::string kSetAside = "..\\vq\\old.pak";
const std::string kContentA = pack_bytes::Noise(300000, 1);
// Content B is mostly one repeated letter with a little noise at the end, unlike A, which is noise
// throughout.
const std::string kContentB = std::string(200000, 'b') + pack_bytes::Noise(1000, 2);
const std::string kProgram = "..\\bin\\launcher.exe";
const std::string kSkin = "..\\bin\\launchercfg\\skin pack\\bg 1.png";

// Builds a whole client folder in a fresh temporary folder: two packs, a loose file, the launcher
// program and skin, and both lists with the MD5s of the true contents.
class ClientFolder {
 public:
  ClientFolder() {
    WriteFile(Bin() + "/game.dll", pack_bytes::Noise(70000, 3));
    Pack("Data.vsk", kPackA, kContentA);
    Pack("Data1.vsk", kPackB, kContentB);
    WriteFile(Bin() + "/launcher.exe", "program");
    WriteFile(Bin() + "/LauncherCfg/Skin Pack/bg 1.png", "skin");
    // The lists' MD5 and Size come from these contents, so damaging a file afterwards leaves the
    // lists describing the intact state.
    client_ = {{kPackA, kContentA},
               {kPackB, kContentB},
               {kLoose, ReadFile(Bin() + "/game.dll")},
               {kSetAside, "gone"}};
    launcher_ = {{kProgram, "program"}, {kSkin, "skin"}};
    WriteLists();
  }

  std::string Bin() const { return dir_ / "Bin"; }
  // The verifier takes a launcher path with backslashes and a trailing separator, built from the
  // native Bin path.
  std::string LauncherFolder() const { return platform::FromNativePath(Bin()) + "\\"; }

  // Rewrites the lists, `md5Case` applied to every MD5 text.
  void WriteLists(const std::function<std::string(std::string)>& md5Case = {}) {
    WriteList("ClientFileList.xml", client_, md5Case);
    WriteList("LauncherFileList.xml", launcher_, md5Case);
  }

  // One entry in a pack of its own; `storedOverride` as the tests' writer
  // takes it.
  void Pack(const std::string& file, const std::string& name, const std::string& content,
            int64_t storedOverride = -1) {
    // Each pack holds one slot at kDataStart with the compressed bytes and the uncompressed size,
    // and a storedOverride of -1 leaves the writer's own choice.
    pack_bytes::Craft(Bin() + "/" + file, {{name, pack_bytes::kDataStart, pack_bytes::Compressed(content),
                                            static_cast<uint32_t>(content.size()), storedOverride}});
  }

  // A third pack of `entries` entries and `files` more loose files, of sizes
  // from nothing to a few chunks, all listed: more than the MD5 lanes take
  // at once. Returns the names, packed entries first, and where each one's
  // bytes lie (file, offset).
  std::vector<std::pair<std::string, std::pair<std::string, long>>> AddMany(int entries, int files) {
    std::vector<std::pair<std::string, std::pair<std::string, long>>> added;
    std::vector<pack_bytes::CraftedSlot> slots;
    uint32_t offset = pack_bytes::kDataStart;
    for (int i = 0; i < entries; ++i) {
      const std::string name = "..\\data\\many\\" + std::to_string(i) + ".dat";
      // Sizes step by 37000 and wrap at 400000, so entry 0 is empty; for example, entry 11 is
      // 407000 % 400000 = 7000 bytes.
      const std::string content = pack_bytes::Noise(static_cast<size_t>(i) * 37000 % 400000, 100 + i);
      const std::string data = pack_bytes::Compressed(content);
      slots.push_back({name, offset, data, static_cast<uint32_t>(content.size())});
      // The damage point is the middle of the entry's compressed bytes in Data2.vsk, so a flip
      // there lands inside that entry alone.
      added.push_back({name, {Bin() + "/Data2.vsk", static_cast<long>(offset + data.size() / 2)}});
      // The slots follow one another with no gap.
      offset += static_cast<uint32_t>(data.size());
      client_.push_back({name, content});
    }
    pack_bytes::Craft(Bin() + "/Data2.vsk", slots);
    for (int i = 0; i < files; ++i) {
      const std::string file = "many" + std::to_string(i) + ".bin";
      // The + 1 makes every loose file at least one byte, so a flip at the midpoint always has a
      // byte to change; for example, file 0 is 1 byte and is flipped at offset 0.
      const std::string content = pack_bytes::Noise(static_cast<size_t>(i) * 23456 % 600000 + 1, 500 + i);
      WriteFile(Bin() + "/" + file, content);
      added.push_back({"#..\\bin\\" + file, {Bin() + "/" + file, static_cast<long>(content.size() / 2)}});
      client_.push_back({added.back().first, content});
    }
    // The lists are rewritten so that they include the new entries.
    WriteLists();
    return added;
  }

  // Flips one byte of a file at `at` (from the end when negative).
  void Flip(const std::string& nativePath, long at) {
    std::string bytes = ReadFile(nativePath);
    // A negative at counts back from the end, so -1 is the last byte.
    const size_t i = at < 0 ? bytes.size() - static_cast<size_t>(-at) : static_cast<size_t>(at);
    // XOR with a nonzero value always changes the byte.
    bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
    WriteFile(nativePath, bytes);
  }

 private:
  void WriteList(const std::string& file, const std::vector<ListedFile>& files,
                 const std::function<std::string(std::string)>& md5Case) {
    std::string xml = "<Root>\n";
    for (const ListedFile& listed : files) {
      std::string md5 = Md5Hex(listed.content.data(), listed.content.size());
      // Only the MD5 text is rewritten and the Size stays true, which lets the capitals case show
      // that MD5 texts are compared regardless of case.
      if (md5Case) md5 = md5Case(md5);
      xml += "<File FileName=\"" + listed.name + "\" MD5=\"" + md5 + "\" Size=\"" +
             std::to_string(listed.content.size()) + "\" />\n";
    }
    WriteFile(Bin() + "/LauncherCfg/" + file, xml + "</Root>\n");
  }

  testing_support::TempDir dir_;
  // WriteLists turns these two lists of contents into the client list and the launcher list.
  std::vector<ListedFile> client_, launcher_;
};

struct Expected {
  std::string name;
  Damage damage;
  bool launcherList;
};

struct Case {
  const char* what;
  std::function<void(ClientFolder&)> damage;
  std::vector<Expected> found;
};

// Lists the client damage first and then the launcher damage, one line each, for failure messages.
std::string Describe(const DamageReport& report) {
  std::string text;
  for (const auto* list : {&report.client, &report.launcher}) {
    for (const DamagedEntry& entry : *list) text += entry.name + ": " + DamageText(entry.damage) + "\n";
  }
  return text.empty() ? "nothing damaged" : text;
}

TEST(InstalledVerifier, FindsExactlyTheDamagedEntries) {
  const std::vector<Case> cases = {
      {"intact", [](ClientFolder&) {}, {}},
      {"MD5 texts in capitals",
       [](ClientFolder& c) {
         // Capitals in every MD5 text must still match, so the report stays empty.
         c.WriteLists([](std::string md5) {
           for (char& ch : md5) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
           return md5;
         });
       },
       {}},
      {"loose file missing",
       [](ClientFolder& c) { std::remove((c.Bin() + "/game.dll").c_str()); },
       {{kLoose, Damage::kMissing, false}}},
      {"loose file truncated",
       [](ClientFolder& c) {
         // Keeping only the first 1000 bytes changes the size, and that is reported as a wrong
         // size rather than a wrong MD5.
         WriteFile(c.Bin() + "/game.dll", ReadFile(c.Bin() + "/game.dll").substr(0, 1000));
       },
       {{kLoose, Damage::kWrongSize, false}}},
      {"loose file with one byte changed",
       [](ClientFolder& c) { c.Flip(c.Bin() + "/game.dll", 5000); },
       {{kLoose, Damage::kWrongMd5, false}}},
      {"launcher file deleted",
       [](ClientFolder& c) { std::remove((c.Bin() + "/LauncherCfg/Skin Pack/bg 1.png").c_str()); },
       {{kSkin, Damage::kMissing, true}}},
      {"launcher program changed",
       [](ClientFolder& c) { WriteFile(c.Bin() + "/launcher.exe", "pr0gram"); },
       {{kProgram, Damage::kWrongMd5, true}}},
      {"pack entry's stored bytes damaged",
       [](ClientFolder& c) { c.Flip(c.Bin() + "/Data.vsk", pack_bytes::kDataStart + 150000); },
       {{kPackA, Damage::kWrongMd5, false}}},
      {"pack entry's stream cut short in its slot",
       [](ClientFolder& c) { c.Pack("Data1.vsk", kPackB, kContentB, 600); },
       {{kPackB, Damage::kWrongMd5, false}}},
      {"pack ending inside the entry's data",
       [](ClientFolder& c) {
         // Cutting the pack 100 bytes into the data leaves the slot but not its bytes, which
         // counts as missing rather than as a wrong MD5.
         WriteFile(c.Bin() + "/Data.vsk",
                   ReadFile(c.Bin() + "/Data.vsk").substr(0, pack_bytes::kDataStart + 100));
       },
       {{kPackA, Damage::kMissing, false}}},
      {"second pack missing",
       [](ClientFolder& c) { std::remove((c.Bin() + "/Data1.vsk").c_str()); },
       {{kPackB, Damage::kMissing, false}}},
      {"pack entry's uncompressed size changed in its slot",
       [](ClientFolder& c) { c.Flip(c.Bin() + "/Data.vsk", 54 + 268); },
       {{kPackA, Damage::kWrongSize, false}}},
      {"every file gone",
       [](ClientFolder& c) {
         // With every file gone, the expected report lists the loose file before the two pack
         // entries, although the list names the packs first.
         for (const char* f :
              {"Data.vsk", "Data1.vsk", "game.dll", "launcher.exe", "LauncherCfg/Skin Pack/bg 1.png"})
           std::remove((c.Bin() + "/" + f).c_str());
       },
       {{kLoose, Damage::kMissing, false},
        {kPackA, Damage::kMissing, false},
        {kPackB, Damage::kMissing, false},
        {kProgram, Damage::kMissing, true},
        {kSkin, Damage::kMissing, true}}},
  };
  for (const Case& c : cases) {
    // Each case runs with one thread and then with two, each time on a fresh folder, and must give
    // the same report.
    for (int threads : {1, 2}) {
      SCOPED_TRACE(std::string(c.what) + ", threads " + std::to_string(threads));
      ClientFolder folder;
      c.damage(folder);
      VerifyOptions options;
      options.threads = threads;
      uint64_t lastDone = 0, lastTotal = 0;
      // Progress must never report more done than total, and the last values are kept to check
      // that it ends at the total.
      options.progress = [&](uint64_t done, uint64_t total) {
        EXPECT_LE(done, total);
        lastDone = done;
        lastTotal = total;
      };
      DamageReport report;
      ASSERT_TRUE(VerifyInstalledLists(folder.LauncherFolder(), options, report));
      std::vector<DamagedEntry> client, launcher;
      // Expected entries are split by list with their order kept, because the report is compared
      // entry by entry in order.
      for (const Expected& e : c.found) (e.launcherList ? launcher : client).push_back({e.name, e.damage});
      auto same = [](const std::vector<DamagedEntry>& a, const std::vector<DamagedEntry>& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
          if (a[i].name != b[i].name || a[i].damage != b[i].damage) return false;
        return true;
      };
      EXPECT_TRUE(same(report.client, client) && same(report.launcher, launcher)) << Describe(report);
      EXPECT_FALSE(report.cancelled);
      EXPECT_EQ(lastDone, lastTotal);
    }
  }
}

// Many files and entries go through the MD5 lanes side by side, several
// reading the same pack in turn; every seventh is damaged.
TEST(InstalledVerifier, ManyFilesAndEntriesAtOnce) {
  for (int threads : {1, 2}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    ClientFolder folder;
    // 25 entries and 40 loose files give 65 added names besides the fixture's own.
    const auto added = folder.AddMany(25, 40);
    std::set<std::string> damaged;
    // Every seventh index from 3 is damaged: 3, 10, 17 and 24 are pack entries, and 31, 38, 45, 52
    // and 59 are loose files, nine in all.
    for (size_t i = 3; i < added.size(); i += 7) {
      folder.Flip(added[i].second.first, added[i].second.second);
      damaged.insert(added[i].first);
    }
    VerifyOptions options;
    options.threads = threads;
    DamageReport report;
    ASSERT_TRUE(VerifyInstalledLists(folder.LauncherFolder(), options, report));
    std::set<std::string> found;
    for (const DamagedEntry& entry : report.client) {
      // Only flipped bytes are damage here, so every finding must be a wrong MD5 and the set found
      // must match exactly.
      EXPECT_EQ(entry.damage, Damage::kWrongMd5) << entry.name;
      found.insert(entry.name);
    }
    EXPECT_EQ(found, damaged);
    EXPECT_TRUE(report.launcher.empty()) << Describe(report);
  }
}

TEST(InstalledVerifier, UnreadableListIsNoVerdict) {
  ClientFolder folder;
  std::remove((folder.Bin() + "/LauncherCfg/LauncherFileList.xml").c_str());
  DamageReport report;
  // A missing list makes the call return false, giving no verdict rather than a report of damage.
  EXPECT_FALSE(VerifyInstalledLists(folder.LauncherFolder(), {}, report));
}

TEST(InstalledVerifier, StopsWhenCancelled) {
  ClientFolder folder;
  // Cancel is set before the call, so the verifier returns true with cancelled set and no bytes
  // checked.
  std::atomic<bool> cancel{true};
  VerifyOptions options;
  options.cancel = &cancel;
  DamageReport report;
  ASSERT_TRUE(VerifyInstalledLists(folder.LauncherFolder(), options, report));
  EXPECT_TRUE(report.cancelled);
  EXPECT_EQ(report.checkedBytes, 0u);
}

}  // namespace
