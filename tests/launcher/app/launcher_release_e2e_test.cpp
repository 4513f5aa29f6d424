// Whole updates against nginx with the real launcher, downloader program and
// sample game: a new folder installed and then updated (the launcher
// replacing itself on the way), a run with nothing to do, a file corrupted on
// the server, and the server going away in the middle of a download.
#include <chrono>
#include <filesystem>
#include <thread>

#include "launcher/app/patch_dlg_texts.h"
#include "platform/text.h"
#include "tests/launcher/app/release_scenario.h"

namespace release_e2e {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::WriteFile;

class ReleaseUpdateTest : public ReleaseScenario {
 protected:
  // The requests nginx logged from `mark` (a size of its log) on.
  std::string RequestsSince(size_t mark) const { return server_.AccessLog().substr(mark); }

  // The game, started by the launcher, printed the release's version and
  // every pack entry as published.
  void ExpectGameShows(const std::string& version, int number) {
    const std::string output = WaitGameOutput();
    EXPECT_NE(output.find("Tarn sample game, version " + version + "\n"), kNpos) << output;
    EXPECT_NE(output.find("started with: LauncherShellExecuteGame"), kNpos) << output;
    EXPECT_EQ(output.find("problem"), kNpos) << output;
    const FileList client =
        ReadFileList(Published("bin/launchercfg/clientfilelist_" + std::to_string(number) + ".xml"));
    for (const auto& [name, listed] : client) {
      if (name[0] == '#') continue;
      EXPECT_NE(output.find(" " + listed.md5 + " " + std::to_string(listed.size) + " " + Utf8(name) + "\n"),
                kNpos)
          << Utf8(name) << "\n"
          << output;
    }
  }
};

TEST_F(ReleaseUpdateTest, NewFolderReachesAThenBAndThenFindsNothingToDo) {
  const std::string a = MakeRelease({'A', kVersionA, 1});
  const std::string b = MakeRelease({'B', kVersionB, 2});
  Publish(a);
  NewGameFolder();
  ASSERT_TRUE(RunLauncher()) << LauncherLog();
  {
    SCOPED_TRACE("installed A");
    ExpectInstalled(a, 1);
    ExpectGameShows(kVersionA, 1);
  }

  Publish(b);
  ForgetGameOutput();
  size_t mark = server_.AccessLog().size();
  ASSERT_TRUE(RunLauncher()) << LauncherLog();
  {
    SCOPED_TRACE("updated to B");
    ExpectInstalled(b, 2);
    ExpectGameShows(kVersionB, 2);
    const std::string requests = RequestsSince(mark);
    // B's launcher was fetched once: the restarted copy found its own list
    // current and went on with the client.
    const std::string launcherMd5 =
        ReadFileList(Published("bin/launchercfg/launcherfilelist_2.xml"))["..\\bin\\launcher.exe"].md5;
    EXPECT_EQ(Count(requests, "/xclient_unpack/bin/" + launcherMd5 + " "), 1u) << requests;
    EXPECT_FALSE(fs::exists(Bin() + "/launcher.exe.new"));
    EXPECT_EQ(fs::status(Bin() + "/launcher.exe").permissions() & fs::perms::owner_exec,
              fs::perms::owner_exec);
    // Only what changed was fetched.
    EXPECT_NE(requests.find("/xclient_unpack/data/maps/world.map.gz "), kNpos) << requests;
    EXPECT_NE(requests.find("/xclient_unpack/data/maps/cave.map.gz "), kNpos) << requests;
    EXPECT_EQ(requests.find("theme.ogg"), kNpos) << requests;
    EXPECT_EQ(requests.find("empty.cfg"), kNpos) << requests;
    EXPECT_EQ(requests.find("fetcher.exe"), kNpos) << requests;
  }

  ForgetGameOutput();
  mark = server_.AccessLog().size();
  ASSERT_TRUE(RunLauncher()) << LauncherLog();
  {
    SCOPED_TRACE("nothing to do");
    ExpectGameShows(kVersionB, 2);
    const std::string requests = RequestsSince(mark);
    EXPECT_EQ(requests.find(".gz "), kNpos) << requests;
    EXPECT_EQ(requests.find("launcherfilelist"), kNpos) << requests;
    ExpectInstalled(b, 2);
  }
}

TEST_F(ReleaseUpdateTest, FileCorruptedOnTheServerFailsCleanlyAndSucceedsOnceFixed) {
  const std::string a = MakeRelease({'A', kVersionA, 1});
  Publish(a);
  NewGameFolder();
  const std::string served = Published("data/maps/world.map.gz");
  const std::string good = ReadFile(served);
  std::string bad = good;
  bad[bad.size() / 2] = static_cast<char>(bad[bad.size() / 2] ^ 0x55);
  WriteFile(served, bad);

  StartLauncher();
  ASSERT_TRUE(WaitForLauncherLog(Utf8(patch_dlg_texts::kDownloadFailedLog))) << LauncherLog() << ModuleLogs();
  const std::string md5Failed = Utf8(patch_dlg_texts::kMd5Failed);
  EXPECT_NE(ModuleLogs().find(md5Failed.substr(0, md5Failed.size() - 2) + "data\\maps\\world.map.gz"), kNpos)
      << ModuleLogs();
  CloseLauncherWindow();
  ASSERT_TRUE(WaitLaunchersGone());
  // Nothing of the client was installed or committed, and the game stayed shut.
  EXPECT_EQ(InstalledVersion(), "0");
  EXPECT_TRUE(ReadFileList(Bin() + "/LauncherCfg/ClientFileList.xml").empty());
  EXPECT_FALSE(fs::exists(Bin() + "/game.dll"));
  EXPECT_FALSE(fs::exists(Bin() + "/Data1.vsk"));
  EXPECT_EQ(GameOutput(), "");

  WriteFile(served, good);
  ASSERT_TRUE(RunLauncher()) << LauncherLog();
  ExpectInstalled(a, 1);
  ExpectGameShows(kVersionA, 1);
}

// The map folder is served at 1 MiB/s, so a large map is still on its way
// when the server stops.
class StoppedServerTest : public ReleaseScenario {
 protected:
  StoppedServerTest() : ReleaseScenario("location /xclient_unpack/data/maps/ { limit_rate 1m; }") {}

  // The downloader's partial file of the map, and its size (0 when none).
  uintmax_t PartialMapSize() const {
    const fs::path folder = Bin() + "/LauncherCfg/PatchTemp";
    if (!fs::is_directory(folder)) return 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
      if (entry.path().filename() == "world.map.part" && entry.is_regular_file()) return entry.file_size();
    }
    return 0;
  }
};

TEST_F(StoppedServerTest, FailureIsShownAndTheNextRunResumes) {
  const std::string a = MakeRelease({'A', kVersionA, 1, 6u << 20});
  Publish(a);
  NewGameFolder();
  StartLauncher();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (PartialMapSize() < (1u << 20) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_GE(PartialMapSize(), 1u << 20) << LauncherLog();
  server_.Stop();

  ASSERT_TRUE(WaitForLauncherLog(Utf8(patch_dlg_texts::kDownloadFailedLog))) << LauncherLog() << ModuleLogs();
  EXPECT_NE(ReadFile(dir_ / "stderr.txt").find(Utf8(patch_dlg_texts::kDownloadFailedStatus)), kNpos)
      << "the failure is shown";
  CloseLauncherWindow();
  ASSERT_TRUE(WaitLaunchersGone());
  EXPECT_EQ(InstalledVersion(), "0");
  EXPECT_EQ(GameOutput(), "");
  const uintmax_t kept = PartialMapSize();
  EXPECT_GE(kept, 1u << 20) << "the partial file is kept for the next run";

  ASSERT_TRUE(server_.Start());
  const size_t mark = server_.AccessLog().size();
  ASSERT_TRUE(RunLauncher()) << LauncherLog();
  ExpectInstalled(a, 1);
  const std::string requests = server_.AccessLog().substr(mark);
  EXPECT_NE(requests.find("GET /xclient_unpack/data/maps/world.map.gz HTTP/1.1\" 206"), kNpos) << requests;
}

}  // namespace
}  // namespace release_e2e
