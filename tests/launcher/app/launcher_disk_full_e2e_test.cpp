// The disk filling up while the launcher installs an update: the game folder
// lies on a size-limited tmpfs, large enough for B's downloads but not for
// installing them (B's map grows from 1 MiB to 48 MiB and more, so its pack entry
// moves to the end of the pack). The installation is refused before its first
// write with a clear error, nothing is committed, the packs keep A's entries;
// with space again the next run completes the update. Needs the right to mount.
#include <sys/statvfs.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "launcher/app/patch_dlg_texts.h"
#include "launcher/archive/archive_texts.h"
#include "platform/path.h"
#include "platform/text.h"
#include "tests/launcher/app/release_scenario.h"
#include "tests/support/test_paths.h"

namespace release_e2e {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;

constexpr uint64_t kMiB = 1u << 20;

class DiskFullTest : public ReleaseScenario {
 protected:
  ~DiskFullTest() override {
    if (!mounted_) return;
    WaitLaunchersGone();
    std::system(("umount -l '" + Game() + "' 2>/dev/null").c_str());
  }

  std::string Game() const { return dir_ / "Game"; }

  bool Mount(uint64_t bytes) {
    fs::create_directories(Game());
    const std::string command =
        "mount -t tmpfs -o size=" + std::to_string(bytes) + " tmpfs '" + Game() + "' 2>/dev/null";
    mounted_ = std::system(command.c_str()) == 0;
    return mounted_;
  }

  void Resize(uint64_t bytes) {
    const std::string command = "mount -o remount,size=" + std::to_string(bytes) + " '" + Game() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  uint64_t Used() const {
    struct statvfs st {};
    statvfs(Game().c_str(), &st);
    return static_cast<uint64_t>(st.f_blocks - st.f_bfree) * st.f_frsize;
  }

  std::string Stderr() const { return ReadFile(dir_ / "stderr.txt"); }

  // Bytes of the update files B changed since A, of list `kind`
  // ("clientfilelist", "launcherfilelist"), as served.
  uint64_t ChangedUpdateFiles(const std::string& kind) const {
    const FileList listA = ReadFileList(Published("bin/launchercfg/" + kind + "_1.xml"));
    uint64_t bytes = 0;
    for (const auto& [name, listed] : ReadFileList(Published("bin/launchercfg/" + kind + "_2.xml"))) {
      auto old = listA.find(name);
      if (old != listA.end() && old->second == listed) continue;
      // "#..\\bin\\x" or "..\\data\\x" is served as "bin/x.gz" or "data/x.gz",
      // found without case.
      const std::string served =
          platform::FromNativePath(Published("")) + "\\" + name.substr(name[0] == '#' ? 4 : 3) + ".gz";
      bytes += fs::file_size(platform::ToNativePath(served));
    }
    return bytes;
  }

  bool mounted_ = false;
};

TEST_F(DiskFullTest, InstallationOutOfSpaceCommitsNothingAndTheRunWithSpaceCompletes) {
  if (!Mount(512 * kMiB)) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
  // B's map outgrows what the launcher's own update needs on the way (twice
  // the program, see below), whatever the build makes the program's size.
  const uint64_t program = fs::file_size(testing_support::BinDir() + "/launcher.exe");
  const uint64_t map = 48 * kMiB + 2 * program;
  const std::string a = MakeRelease({'A', kVersionA, 1});
  const std::string b = MakeRelease({'B', kVersionB, 2, map});
  Publish(a);
  NewGameFolder();
  ASSERT_TRUE(RunLauncher()) << LauncherLog();
  ExpectInstalled(a, 1);
  const FileList listA = ReadFileList(Bin() + "/LauncherCfg/ClientFileList.xml");

  // Room for the larger of the two stages and 16 MiB more: first B's
  // launcher files (their download, the new program beside the old one, and
  // the copy the restarted program writes over the old one), then B's client
  // downloads; installing those needs the map's size once more, which no
  // longer fits.
  Publish(b);
  const uint64_t launcherStage =
      ChangedUpdateFiles("launcherfilelist") + 2 * fs::file_size(b + "/Bin/launcher.exe");
  const uint64_t room = std::max(launcherStage, ChangedUpdateFiles("clientfilelist")) + 16 * kMiB;
  Resize(Used() + room);
  ForgetGameOutput();
  StartLauncher();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (Stderr().find(Utf8(patch_dlg_texts::kInstallFailed)) == kNpos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_NE(Stderr().find(Utf8(patch_dlg_texts::kInstallFailed)), kNpos) << Stderr() << ModuleLogs();
  EXPECT_NE(ModuleLogs().find(Utf8(archive_text::kInstallFileFailed) + "..\\data\\maps\\world.map"), kNpos)
      << ModuleLogs();
  EXPECT_NE(ModuleLogs().find("not enough room on the disk"), kNpos) << ModuleLogs();
  CloseLauncherWindow();
  ASSERT_TRUE(WaitLaunchersGone());
  {
    // Known to be too much before the first write: nothing of B is in.
    SCOPED_TRACE("nothing committed, A's entries as they were");
    EXPECT_EQ(InstalledVersion(), kVersionA);
    EXPECT_EQ(ReadFileList(Bin() + "/LauncherCfg/ClientFileList.xml"), listA);
    const FileList entries = ReadPackEntries(Bin());
    for (const auto& [name, listed] : listA) {
      if (name[0] == '#') continue;
      SCOPED_TRACE(Utf8(name));
      auto entry = entries.find(name);
      ASSERT_NE(entry, entries.end()) << "entry lost";
      EXPECT_TRUE(entry->second == listed) << "not A's content";
    }
    EXPECT_EQ(GameOutput(), "");
  }

  Resize(512 * kMiB);
  ASSERT_TRUE(RunLauncher()) << LauncherLog();
  ExpectInstalled(b, 2);
  const std::string output = WaitGameOutput();
  EXPECT_NE(output.find("Tarn sample game, version " + std::string(kVersionB) + "\n"), kNpos) << output;
}

}  // namespace
}  // namespace release_e2e
