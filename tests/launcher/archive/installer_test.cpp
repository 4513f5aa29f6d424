/*
 * Tests CPackageInstaller through the InstallerTest fixture. Each test places update files under
 * LauncherCfg/PatchTemp and calls InstallFiles with a list of items. It then checks the logged
 * messages, the message boxes, the loose files in the working folder and the pack slots that
 * pack_bytes reads back. Items starting with "#" become loose files. The other items become pack
 * entries named "..\\" plus the lowercased, backslashed path without ".gz". Across the tests, the
 * first failing item ends the run, and failures that can be known beforehand refuse the whole list
 * before anything is written.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/md5.h"
#include "platform/fs.h"
#include "tests/launcher/archive/installer_fixture.h"
#include "tests/support/pack_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

using pack_bytes::Compressed;
using pack_bytes::Noise;
using pack_bytes::UpdateFileBytes;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
using namespace installer_test;

// Produces the hex digest that ExpectContent maps carry for each item.
std::string Md5Of(const std::string& bytes) {
  CMd5 digest;
  digest.Update(bytes.data(), bytes.size());
  return digest.FinalHex();
}

TEST_F(InstallerTest, InstallsPackAndLooseFilesInListOrder) {
  const std::string icon = Noise(5000, 1) + std::string(3000, 'i');
  const std::string tool =
      "\x7f"
      "ELF tool";
  const std::string notes = "notes\r\n";
  PutUpdate("Data/UI/Icon.DDS", icon);
  PutUpdate("bin/tool.dll", tool);
  PutUpdate("bin/sub/deeper/notes.txt", notes);
  // The first item uses forward slashes and mixed case. The last item has no update file, which is
  // logged but still lets the run succeed.
  const std::vector<_tstringA> items = {"Data/UI/Icon.DDS.gz", "#bin\\tool.dll.gz",
                                        "#bin\\sub\\deeper\\notes.txt.gz", "data\\missing.pak.gz"};

  ASSERT_TRUE(installer_.InstallFiles(items));

  // The log runs in list order. Loose targets drop "#bin\\" and keep their subfolders. The missing
  // item is named by its update file's path under the base folder.
  const std::vector<std::string> expected = {
      G("开始安装文件"),
      G("开始安装文件:") + "Data/UI/Icon.DDS.gz",
      G("更新文件数据1:") + "..\\data\\ui\\icon.dds",
      G("安装文件结束:") + "Data/UI/Icon.DDS.gz",
      G("开始安装文件:") + "#bin\\tool.dll.gz",
      G("安装包外文件:") + "tool.dll",
      G("安装文件结束:") + "#bin\\tool.dll.gz",
      G("开始安装文件:") + "#bin\\sub\\deeper\\notes.txt.gz",
      G("安装包外文件:") + "sub\\deeper\\notes.txt",
      G("安装文件结束:") + "#bin\\sub\\deeper\\notes.txt.gz",
      G("开始安装文件:") + "data\\missing.pak.gz",
      G("安装文件不存在:") + "LauncherCfg\\PatchTemp\\data\\missing.pak",
      G("安装文件成功结束"),
  };
  EXPECT_EQ(messages_, expected);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_FALSE(installer_.LauncherReplaced());

  pack_bytes::Pack data = pack_bytes::Read("Data.vsk");
  ASSERT_EQ(data.count, 1u);
  EXPECT_EQ(data.slots[0].name, "..\\data\\ui\\icon.dds");
  EXPECT_EQ(data.slots[0].uncompressed, icon.size());
  EXPECT_EQ(pack_bytes::Data("Data.vsk", data.slots[0]), Compressed(icon));  // stored as delivered
  EXPECT_EQ(ReadFile("tool.dll"), tool);
  // Both folders were missing before the install, so the installer created them.
  EXPECT_EQ(ReadFile("sub/deeper/notes.txt"), notes);  // both folders were new
  // Every pack exists afterwards, the unused ones holding their header only.
  const char* headers[] = {"DATA2.0", "DATA3.0", "DATA4.0"};
  // Each unused pack is 50 bytes: its seven-character header, such as "DATA2.0", followed by 43
  // zero bytes.
  for (int i = 1; i <= 3; ++i) {
    std::string name = "Data" + std::to_string(i) + ".vsk";
    EXPECT_EQ(ReadFile(name), headers[i - 1] + std::string(50 - 7, '\0')) << name;
  }
}

TEST_F(InstallerTest, EmptyListOpensNoPack) {
  // Removing Data.vsk first shows that an empty list creates no pack at all.
  std::filesystem::remove("Data.vsk");
  EXPECT_TRUE(installer_.InstallFiles({}));
  EXPECT_EQ(messages_, (std::vector<std::string>{G("开始安装文件"), G("没有需要更新的文件")}));
  for (const char* pack : {"Data.vsk", "Data1.vsk", "Data2.vsk", "Data3.vsk"}) {
    EXPECT_FALSE(std::filesystem::exists(pack)) << pack;
  }
}

// An organiser killed while compacting leaves its temporary packs; the next
// installation removes them and keeps the packs' entries.
TEST_F(InstallerTest, TemporaryPacksOfAnOrganiserCutOffAreRemoved) {
  pack_bytes::Craft("Data.vsk", {{"..\\data\\old.pak", kDataStart, Compressed("old"), 3}});
  // One temporary pack holds a copy of a real entry, and another holds only a header. Both must
  // go, and the copy must not come back as a second live slot.
  pack_bytes::Craft("tempData0.vsk", {{"..\\data\\old.pak", kDataStart, Compressed("old"), 3}});
  WriteFile("tempData2.vsk", "DATA-1.0");
  PutUpdate("data/new.pak", "new");

  ASSERT_TRUE(installer_.InstallFiles({"data\\new.pak.gz"}));

  EXPECT_TRUE(FilesStartingWith("tempData").empty());
  std::vector<std::string> names;
  for (const pack_bytes::Slot& slot : pack_bytes::LiveSlots(pack_bytes::Read("Data.vsk"))) {
    names.push_back(slot.name);
  }
  // The surviving entry stays first, and the new one follows it.
  EXPECT_EQ(names, (std::vector<std::string>{"..\\data\\old.pak", "..\\data\\new.pak"}));
}

// Each row uses a fresh installer so that LauncherReplaced reflects that row alone.
TEST_F(InstallerTest, LooseTargetsAndTheLauncherItself) {
  struct Row {
    const char* item;
    const char* updateFile;
    const char* target;
    bool launcherReplaced;
    const char* noBinPrefixReport;
  } rows[] = {
      {"#bin\\launcher.exe.gz", "bin/launcher.exe", "launcher.exe.new", true, nullptr},
      {"#bin\\Launcher.exe.gz", "bin/Launcher.exe", "Launcher.exe", false, nullptr},  // exact comparison
      {"#xy\\abc.txt.gz", "xy/abc.txt", "bc.txt", false, "xy\\abc.txt"},  // still loses four characters
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.item);
    CPackageInstaller installer;
    Prepare(installer);
    // The fixture's message vector is shared across rows, so it is cleared for each one.
    messages_.clear();
    const std::string content = std::string("content of ") + r.item;
    PutUpdate(r.updateFile, content);
    ASSERT_TRUE(installer.InstallFiles({r.item}));
    EXPECT_EQ(ReadFile(r.target), content);
    EXPECT_EQ(installer.LauncherReplaced(), r.launcherReplaced);
    EXPECT_TRUE(Contains(messages_, G("安装包外文件:") + r.target));
    // The report names the item without '#' and ".gz", as in "xy\\abc.txt" for the third row.
    const std::string noBinPrefix = G("安装包在文件没有bin\\前缀:");
    if (r.noBinPrefixReport) {
      EXPECT_TRUE(Contains(messages_, noBinPrefix + r.noBinPrefixReport));
    } else {
      for (const std::string& m : messages_) EXPECT_NE(m.compare(0, noBinPrefix.size(), noBinPrefix), 0) << m;
    }
    // The row's update file is removed before the next row runs.
    std::filesystem::remove("LauncherCfg/PatchTemp/" + std::string(r.updateFile));
  }
  // Each name as given: no "launcher.exe" was written by any row. The folder
  // is listed, as Windows would find "Launcher.exe" under that name too.
  const std::vector<std::string> written = FilesStartingWith("launcher.exe");
  // Only exact matches are counted, so "launcher.exe.new" from the first row does not count.
  EXPECT_EQ(std::count(written.begin(), written.end(), "launcher.exe"), 0);
}

TEST_F(InstallerTest, LooseTargetsNeverLeaveTheClientFolder) {
  std::filesystem::create_directories("client");
  // A fresh Data.vsk and LauncherCfg are made here because the fixture made its own in the parent
  // folder.
  std::filesystem::current_path("client");  // the temporary folder is ".." now
  std::filesystem::create_directories("LauncherCfg/PatchTemp/bin/sub");
  WriteFile("Data.vsk", "");
  struct Row {
    const char* item;
    const char* updateFile;
    const char* target;
  } rows[] = {
      {"#bin\\..\\evil.txt.gz", "bin/../evil.txt", "..\\evil.txt"},
      {"#bin\\sub\\..\\..\\evil.txt.gz", "bin/sub/../../evil.txt", "sub\\..\\..\\evil.txt"},
      {"#bin\\\\tmp\\evil.txt.gz", "bin//tmp/evil.txt", "\\tmp\\evil.txt"},
      {"#bin\\/tmp/evil.txt.gz", "bin//tmp/evil.txt", "/tmp/evil.txt"},
      {"#bin\\c:\\evil.txt.gz", "bin/c:/evil.txt", "c:\\evil.txt"},
  };
  // after.txt is listed behind every bad item, so its absence at the end shows that each run
  // stopped at the refused item.
  PutUpdate("bin/after.txt", "after");
  for (const Row& r : rows) {
    SCOPED_TRACE(r.item);
    messages_.clear();
    boxes_.clear();
    PutUpdate(r.updateFile, "evil");
    // The message box names the target as derived: "#bin\\" is removed and the rest is kept
    // verbatim, including leading separators and drive letters.
    EXPECT_FALSE(installer_.InstallFiles({r.item, "#bin\\after.txt.gz"}));
    EXPECT_TRUE(Contains(messages_, G("目标文件路径错误")));
    EXPECT_EQ(boxes_, std::vector<std::string>{G("错误") + "|" + G("安装文件失败:") + r.target});
  }
  EXPECT_FALSE(std::filesystem::exists("../evil.txt"));
  EXPECT_FALSE(std::filesystem::exists("/tmp/evil.txt"));
#ifdef _WIN32
  EXPECT_FALSE(std::filesystem::exists("c:/evil.txt"));
#else
  EXPECT_FALSE(std::filesystem::exists("c:"));  // a folder of that name
#endif
  EXPECT_FALSE(std::filesystem::exists("after.txt"));
}

// Each row writes a bad update file for keep.txt, followed by a good pack item that must never be
// installed.
TEST_F(InstallerTest, BadStreamsFailWithoutTouchingTheOldFile) {
  const std::string content = Noise(3000, 7);
  std::string truncated = UpdateFileBytes(content);
  truncated.resize(truncated.size() - 10);
  struct Row {
    const char* what;
    std::string bytes;
    const char* text;
  } rows[] = {
      {"stream longer than stated", UpdateFileBytes(content, 2999), "解压文件失败"},
      {"stream shorter than stated", UpdateFileBytes(content, 3001), "解压文件失败"},
      {"stream cut short", truncated, "解压文件失败"},
      {"not a zlib stream", std::string("\x10\0\0\0", 4) + "plain text, not zlib", "解压文件失败"},
      {"size no stream can reach", UpdateFileBytes(content, 0xFFFFFFFF), "分配内存失败"},
  };
  PutUpdate("data/after.pak", "after");
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    messages_.clear();
    boxes_.clear();
    // keep.txt is restored each row so that every row starts from the same old file.
    WriteFile("keep.txt", "old");
    WriteFile("LauncherCfg/PatchTemp/bin/keep.txt", r.bytes);
    EXPECT_FALSE(installer_.InstallFiles({"#bin\\keep.txt.gz", "data\\after.pak.gz"}));
    EXPECT_TRUE(Contains(messages_, G(r.text)));
    EXPECT_TRUE(Contains(messages_, G("安装文件失败:") + "keep.txt"));
    EXPECT_FALSE(Contains(messages_, G("安装文件成功结束")));
    EXPECT_EQ(boxes_, std::vector<std::string>{G("错误") + "|" + G("安装文件失败:") + "keep.txt"});
    EXPECT_EQ(ReadFile("keep.txt"), "old");
    EXPECT_EQ(FilesStartingWith("keep.txt"), std::vector<std::string>{"keep.txt"});  // nothing half written
    EXPECT_EQ(pack_bytes::Read("Data.vsk").count, 0u);  // the run ended at the failure
  }
}

// Signed releases: each item must hold the content its verified list names
// before anything of it is written; the run ends at the first that does not.
TEST_F(InstallerTest, ExpectedContentIsCheckedBeforeAnItemIsWritten) {
  const struct {
    const char* what;
    std::string content;  // of bin/keep.txt's update file
    const char* listed;   // the verified list's entry for it; null: none
    bool installed;
  } rows[] = {
      {"the listed content", "new", "new", true},
      {"other content", "evil", "new", false},
      {"an item no list names", "new", nullptr, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    messages_.clear();
    boxes_.clear();
    WriteFile("keep.txt", "old");
    PutUpdate("bin/keep.txt", r.content);
    std::map<std::string, std::string> expected;
    // The list's key uses "#bin" while the installed item uses "#BIN". The first row succeeds, so
    // the lookup ignores that case difference.
    if (r.listed) expected["#bin\\keep.txt.gz"] = Md5Of(r.listed);
    CPackageInstaller installer;
    Prepare(installer);
    // The third row passes an empty map, so once ExpectContent is called, an item it does not name
    // is refused.
    installer.ExpectContent(expected);
    EXPECT_EQ(installer.InstallFiles({"#BIN\\keep.txt.gz"}), r.installed);
    EXPECT_EQ(ReadFile("keep.txt"), r.installed ? "new" : "old");
    EXPECT_EQ(boxes_.empty(), r.installed);
  }
}

TEST_F(InstallerTest, ReadOnlyLooseFileIsWrittenOver) {
  WriteFile("readonly.txt", "old text");
  ASSERT_TRUE(platform::fs::SetReadOnly("readonly.txt", true));
  PutUpdate("bin/readonly.txt", "new text");
  ASSERT_TRUE(installer_.InstallFiles({"#bin\\readonly.txt.gz"}));
  EXPECT_EQ(ReadFile("readonly.txt"), "new text");  // the read-only attribute was cleared first
}

TEST_F(InstallerTest, EntryThatOutgrowsAFullPackMovesToTheNext) {
  // The crafted pack is sized 0x10 bytes short of kLimit. The 16-byte entry grows to a compressed
  // 4096 bytes, cannot fit there, and moves to Data1.vsk.
  pack_bytes::Craft("Data.vsk", {{"..\\data\\a", kDataStart, "0123456789abcdef", 16}}, kLimit - 0x10);
  const std::string content = Noise(4096, 3);
  PutUpdate("data/a", content);
  ASSERT_TRUE(installer_.InstallFiles({"data\\a.gz"}));
  EXPECT_TRUE(Contains(messages_, G("更新文件数据2:") + "..\\data\\a"));

  pack_bytes::Pack first = pack_bytes::Read("Data.vsk");
  ASSERT_EQ(first.count, 1u);
  // The old slot is kept as an invalid block with offset 0, so the pack's slot count stays at one.
  EXPECT_EQ(first.slots[0].name, "_INVALID_BLOCK_");
  EXPECT_EQ(first.slots[0].offset, 0u);
  pack_bytes::Pack second = pack_bytes::Read("Data1.vsk");
  ASSERT_EQ(second.count, 1u);
  EXPECT_EQ(second.slots[0].name, "..\\data\\a");
  EXPECT_EQ(second.slots[0].offset, kDataStart);
  EXPECT_EQ(pack_bytes::Data("Data1.vsk", second.slots[0]), Compressed(content));
}

TEST_F(InstallerTest, EntryNoPackCanTakeRefusesTheInstall) {
  for (int i = 0; i < 4; ++i) {
    std::string name = i == 0 ? "Data.vsk" : "Data" + std::to_string(i) + ".vsk";
    // All four packs are left 8 bytes short of kLimit, so the 64-byte entry fits in none of them.
    pack_bytes::Craft(name, {{"..\\x", kDataStart, "x", 1}}, kLimit - 8);  // sparse
  }
  PutUpdate("bin/first.txt", "first");
  PutUpdate("data/big", Noise(64, 9));
  PutUpdate("bin/later.txt", "later");
  EXPECT_FALSE(installer_.InstallFiles({"#bin\\first.txt.gz", "data\\big.gz", "#bin\\later.txt.gz"}));
  EXPECT_TRUE(Contains(messages_, G("安装文件失败:") + "..\\data\\big"));
  EXPECT_FALSE(Contains(messages_, G("安装文件成功结束")));
  // first.txt comes before the failing item yet is never written, so placement is checked for the
  // whole list first.
  EXPECT_FALSE(std::filesystem::exists("first.txt"));  // known before the first write
  EXPECT_FALSE(std::filesystem::exists("later.txt"));
  for (int i = 0; i < 4; ++i) {
    std::string name = i == 0 ? "Data.vsk" : "Data" + std::to_string(i) + ".vsk";
    EXPECT_EQ(pack_bytes::Read(name).count, 1u) << name;
    // Every pack keeps both its slot count and its exact size.
    EXPECT_EQ(std::filesystem::file_size(name), kLimit - 8) << name;
  }
}

// An install that would stop half-way at something knowable beforehand is
// refused whole: the pack entries and loose files listed before the item
// that cannot be placed keep their old content, and no stale mark is set.
TEST_F(InstallerTest, AnInstallThatCannotFinishWritesNothing) {
  const struct {
    const char* what;
    const char* item;  // listed last
    const char* updateFile;
    std::function<void()> arrange;
    const char* reason;  // a line of the log; null: only the failure line
    const char* failed;  // named by "安装文件失败:"
    bool signedRelease = false;
  } rows[] = {
      {"a folder where the file goes", "#bin\\last.txt.gz", "bin/last.txt",
       [] { std::filesystem::create_directories("last.txt/inside"); },
       "last.txt: a folder stands where the file goes", "last.txt"},
      {"a file where a folder goes", "#bin\\deep\\last.txt.gz", "bin/deep/last.txt",
       [] { WriteFile("deep", "a file"); }, "deep: a file stands where a folder goes", "deep\\last.txt"},
      {"a name leaving the client folder", "#bin\\..\\last.txt.gz", "bin/../last.txt", [] {},
       "目标文件路径错误", "..\\last.txt"},
      {"content other than the verified list's", "#bin\\last.txt.gz", "bin/last.txt", [] {}, nullptr,
       "#bin\\last.txt.gz", true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    TempDir dir;
    dir.Enter();
    std::filesystem::create_directories("client/LauncherCfg/PatchTemp");
    std::filesystem::current_path("client");  // the game folder is ".."
    // "..\\vq\\old.pak" is not listed for this install, so an unchanged pack also shows that it
    // was not renamed.
    pack_bytes::Craft("Data.vsk", {{"..\\data\\a", kDataStart, Compressed("old a"), 5},
                                   {"..\\vq\\old.pak", kDataStart + 64, Compressed("old vq"), 6}});
    WriteFile("keep.txt", "old keep");
    PutUpdate("data/a", Noise(4000, 1));
    PutUpdate("data/b", "new entry");
    PutUpdate("bin/keep.txt", "new keep");
    r.arrange();
    // The last item's update file is written after arrange, so the folder or file it places is
    // already in the way.
    PutUpdate(r.updateFile, "new last");
    const std::string packBefore = ReadFile("Data.vsk");
    const std::vector<_tstringA> items = {"data\\a.gz", "data\\b.gz", "#bin\\keep.txt.gz", r.item};

    CPackageInstaller installer;
    messages_.clear();
    boxes_.clear();
    Prepare(installer);
    if (r.signedRelease) {
      // Every earlier item matches its hash, and only the last is listed with other content.
      installer.ExpectContent({{"data\\a.gz", Md5Of(Noise(4000, 1))},
                               {"data\\b.gz", Md5Of("new entry")},
                               {"#bin\\keep.txt.gz", Md5Of("new keep")},
                               {r.item, Md5Of("other last")}});
    }
    EXPECT_FALSE(installer.InstallFiles(items));

    if (r.reason) {
      EXPECT_TRUE(Contains(messages_, G(r.reason))) << testing::PrintToString(messages_);
    }
    EXPECT_TRUE(Contains(messages_, G("安装文件失败:") + r.failed)) << testing::PrintToString(messages_);
    EXPECT_EQ(boxes_.size(), 1u);
    // The first item's start line is absent, so the refusal came before any item was begun.
    EXPECT_FALSE(Contains(messages_, G("开始安装文件:") + "data\\a.gz"));
    EXPECT_TRUE(ReadFile("Data.vsk") == packBefore) << "the pack was written";
    EXPECT_EQ(ReadFile("keep.txt"), "old keep");
    EXPECT_EQ(FilesStartingWith("keep.txt"), std::vector<std::string>{"keep.txt"});
    EXPECT_FALSE(std::filesystem::exists("last.txt.~part"));
    EXPECT_FALSE(std::filesystem::exists("../last.txt"));
  }
}

TEST_F(InstallerTest, StaleVqEntriesAreMarkedWhileInstalling) {
  pack_bytes::Craft("Data.vsk", {{"..\\vq\\old.pak", kDataStart, "old", 3},
                                 {"..\\vq\\kept.pak", kDataStart + 3, "kept", 4}});
  // Only kept.pak is installed, so old.pak counts as stale in the vq folder.
  PutUpdate("vq/kept.pak", "k");
  ASSERT_TRUE(installer_.InstallFiles({"vq\\kept.pak.gz"}));
  pack_bytes::Pack raw = pack_bytes::Read("Data.vsk");
  ASSERT_EQ(raw.count, 2u);
  // The stale entry keeps its slot but its folder is renamed from "vq" to "dq", while the listed
  // entry gets the new data.
  EXPECT_EQ(raw.slots[0].name, "..\\dq\\old.pak");
  EXPECT_EQ(raw.slots[1].name, "..\\vq\\kept.pak");
  EXPECT_EQ(pack_bytes::Data("Data.vsk", raw.slots[1]), Compressed("k"));
}

}  // namespace
