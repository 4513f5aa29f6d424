// "-repair" against nginx with the real launcher, downloader program and
// sample game: a folder at the published version with a truncated loose
// file, a damaged pack entry and a deleted launcher file gets exactly those
// three back; an intact folder gets nothing.
#include <filesystem>
#include <regex>
#include <set>

#include "platform/path.h"
#include "tests/launcher/app/release_scenario.h"
#include "tests/support/pack_bytes.h"

namespace release_e2e {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::WriteFile;

class RepairTest : public ReleaseScenario {
 protected:
  void SetUp() override {
    release_ = MakeRelease({'A', kVersionA, 1});
    Publish(release_);
    NewGameFolder();
    ASSERT_TRUE(RunLauncher()) << LauncherLog();
    ExpectInstalled(release_, 1);
    intact_ = GameFolderContents(dir_ / "Game");
    ForgetGameOutput();
  }

  // The files fetched from `mark` (a size of nginx's log) on, decoded, other
  // than the update configuration, the server list and the file lists,
  // which every run reads.
  std::multiset<std::string> FilesFetchedSince(size_t mark) const {
    static const std::regex kRequest("\"GET ([^ ]+) HTTP");
    static const std::regex kEveryRun(
        "/xclient_unpack/bin/(launchercfg/(newupdatecfg|clientfilelist|launcherfilelist)[_0-9]*\\.xml|config/"
        "serverlist\\.ini.*)");
    const std::string log = server_.AccessLog().substr(mark);
    std::multiset<std::string> files;
    for (std::sregex_iterator it(log.begin(), log.end(), kRequest), end; it != end; ++it) {
      std::string path = (*it)[1].str();
      for (size_t at; (at = path.find("%20")) != kNpos;) path.replace(at, 3, " ");
      for (size_t at; (at = path.find("//")) != kNpos;) path.erase(at, 1);
      if (!std::regex_match(path, kEveryRun)) files.insert(path);
    }
    return files;
  }

  // Flips a byte in the middle of a pack entry's stored bytes.
  void DamagePackEntry(const std::string& name) {
    for (const char* file : {"Data.vsk", "Data1.vsk", "Data2.vsk", "Data3.vsk"}) {
      const std::string path = Bin() + "/" + file;
      if (!fs::exists(path)) continue;
      for (const pack_bytes::Slot& slot : pack_bytes::LiveSlots(pack_bytes::Read(path))) {
        if (slot.name != name) continue;
        std::string bytes = ReadFile(path);
        bytes[slot.offset + slot.stored / 2] ^= 0x5A;
        WriteFile(path, bytes);
        return;
      }
    }
    FAIL() << name << " is in no pack";
  }

  std::string release_;
  std::map<std::string, std::string> intact_;
};

TEST_F(RepairTest, IntactFolderFetchesNothingAndStartsTheGame) {
  const size_t mark = server_.AccessLog().size();
  ASSERT_TRUE(RunLauncher("-repair")) << LauncherLog();
  EXPECT_TRUE(FilesFetchedSince(mark).empty()) << server_.AccessLog().substr(mark);
  EXPECT_NE(WaitGameOutput().find("version " + std::string(kVersionA)), kNpos) << LauncherLog();
  // The game is not told to repair.
  EXPECT_EQ(GameOutput().find("-repair"), kNpos) << GameOutput();
  EXPECT_EQ(GameFolderContents(dir_ / "Game"), intact_);
}

TEST_F(RepairTest, BringsBackExactlyTheDamagedFiles) {
  const std::string dll = Bin() + "/game.dll";
  WriteFile(dll, ReadFile(dll).substr(0, 1000));
  DamagePackEntry("..\\data\\sound\\theme.ogg");
  // Installed under the list's lower-case name; found without case.
  ASSERT_TRUE(fs::remove(
      platform::ToNativePath(platform::FromNativePath(Bin()) + "\\LauncherCfg\\Skin Pack\\bg 1.png")));
  const std::string skinMd5 =
      ReadFileList(Bin() + "/LauncherCfg/LauncherFileList.xml")["..\\bin\\launchercfg\\skin pack\\bg 1.png"]
          .md5;
  ASSERT_FALSE(skinMd5.empty());

  const size_t mark = server_.AccessLog().size();
  ASSERT_TRUE(RunLauncher("-repair")) << LauncherLog();
  const std::multiset<std::string> expected = {"/xclient_unpack/bin/game.dll.gz",
                                               "/xclient_unpack/data/sound/theme.ogg.gz",
                                               "/xclient_unpack/bin/launchercfg/skin pack/" + skinMd5};
  EXPECT_EQ(FilesFetchedSince(mark), expected) << server_.AccessLog().substr(mark) << LauncherLog();
  ExpectInstalled(release_, 1);
  EXPECT_EQ(GameFolderContents(dir_ / "Game"), intact_);
  EXPECT_NE(WaitGameOutput().find("version " + std::string(kVersionA)), kNpos) << LauncherLog();

  // Repaired: the next check finds nothing more.
  const size_t again = server_.AccessLog().size();
  ASSERT_TRUE(RunLauncher("-repair")) << LauncherLog();
  EXPECT_TRUE(FilesFetchedSince(again).empty()) << server_.AccessLog().substr(again);
}

}  // namespace
}  // namespace release_e2e
