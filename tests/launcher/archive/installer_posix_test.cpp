// What the installer does with POSIX file modes, and with writes that the
// file-size limit cuts short, as on a full disk.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/launcher/archive/installer_fixture.h"
#include "tests/support/pack_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

using pack_bytes::Compressed;
using pack_bytes::Noise;
using testing_support::ReadFile;
using testing_support::WriteFile;
using namespace installer_test;

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

TEST_F(InstallerTest, NewProgramFileIsExecutable) {
  PutUpdate("bin/tool.dll",
            "\x7f"
            "ELF tool");
  PutUpdate("bin/notes.txt", "notes");
  ASSERT_TRUE(installer_.InstallFiles({"#bin\\tool.dll.gz", "#bin\\notes.txt.gz"}));
  EXPECT_NE(ModeOf("tool.dll") & 0100, 0u);
  EXPECT_EQ(ModeOf("notes.txt") & 0111, 0u);
}

TEST_F(InstallerTest, LooseFileWrittenOverAnotherKeepsItsMode) {
  WriteFile("tool.dll", "old tool");
  chmod("tool.dll", 0750);
  PutUpdate("bin/tool.dll", "new tool");
  ASSERT_TRUE(installer_.InstallFiles({"#bin\\tool.dll.gz"}));
  EXPECT_EQ(ReadFile("tool.dll"), "new tool");
  EXPECT_EQ(ModeOf("tool.dll"), 0750u);
}

// Writes that hit the file-size limit fail part-way, as on a full disk.
class ShortWriteTest : public InstallerTest {
 protected:
  void Limit(rlim_t bytes) {
    signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved_), 0);
    limited_ = true;
    struct rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  }
  void Unlimit() {
    if (limited_) setrlimit(RLIMIT_FSIZE, &saved_);
    limited_ = false;
  }
  void TearDown() override { Unlimit(); }
  struct rlimit saved_ {};
  bool limited_ = false;
};

TEST_F(ShortWriteTest, ShortPackWriteLeavesNoSlot) {
  PutUpdate("data/big", Noise(4000, 11));
  PutUpdate("data/small", "s");
  Limit(kDataStart + 100);
  EXPECT_FALSE(installer_.InstallFiles({"data\\small.gz", "data\\big.gz"}));
  Unlimit();
  EXPECT_TRUE(Contains(messages_, G("安装文件失败:") + "..\\data\\big"));
  pack_bytes::Pack raw = pack_bytes::Read("Data.vsk");
  ASSERT_EQ(raw.count, 1u);  // the small one; no slot for data that is not there
  EXPECT_EQ(raw.slots[0].name, "..\\data\\small");
  EXPECT_EQ(pack_bytes::Data("Data.vsk", raw.slots[0]), Compressed("s"));
  for (int i = 1; i < 4; ++i) EXPECT_EQ(pack_bytes::Read("Data" + std::to_string(i) + ".vsk").count, 0u);
}

// A full disk while a grown entry moves to the end of its pack: the entry
// keeps its old bytes, no other pack gets a second copy, and the partly
// written tail is cut off.
TEST_F(ShortWriteTest, GrownEntryThatCannotBeWrittenKeepsItsOldBytes) {
  pack_bytes::Craft("Data.vsk", {{"..\\data\\map", kDataStart, Compressed("old"), 3}});
  const uintmax_t size = std::filesystem::file_size("Data.vsk");
  PutUpdate("data/map", Noise(4000, 13));
  Limit(size + 100);
  EXPECT_FALSE(installer_.InstallFiles({"data\\map.gz"}));
  Unlimit();
  EXPECT_TRUE(Contains(messages_, G("安装文件失败:") + "..\\data\\map"));
  const std::vector<pack_bytes::Slot> live = pack_bytes::LiveSlots(pack_bytes::Read("Data.vsk"));
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(live[0].name, "..\\data\\map");
  EXPECT_EQ(pack_bytes::Data("Data.vsk", live[0]), Compressed("old"));
  EXPECT_EQ(std::filesystem::file_size("Data.vsk"), size);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(pack_bytes::Read("Data" + std::to_string(i) + ".vsk").count, 0u);
}

TEST_F(ShortWriteTest, ShortLooseWriteKeepsTheOldFile) {
  WriteFile("big.txt", "old");
  PutUpdate("bin/big.txt", Noise(5000, 12));
  Limit(1000);
  EXPECT_FALSE(installer_.InstallFiles({"#bin\\big.txt.gz"}));
  Unlimit();
  EXPECT_TRUE(Contains(messages_, G("写入文件失败")));
  EXPECT_EQ(ReadFile("big.txt"), "old");
  EXPECT_FALSE(std::filesystem::exists("big.txt.~part"));
}

}  // namespace
