// The launcher killed (SIGKILL) in the middle of a whole update against
// nginx — while the downloader program fetches, while the installer writes
// the packs, while the pack organiser compacts them — and started again: the
// next run completes the update and the game folder matches the release
// entry by entry. Each kill point is found by watching the game folder; the
// launcher is stopped there first, so the test knows where it was cut.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <thread>

#include "launcher/app/patch_dlg_texts.h"
#include "launcher/archive/archive_texts.h"
#include "launcher/update/launcher_messages.h"
#include "platform/text.h"
#include "tests/launcher/app/release_scenario.h"

namespace release_e2e {
namespace {

namespace fs = std::filesystem;

constexpr uintmax_t kPackDataStart = 0xA00000;

uintmax_t SizeOf(const fs::path& path) {
  std::error_code error;
  const uintmax_t size = fs::file_size(path, error);
  return error ? 0 : size;
}

class KillTest : public ReleaseScenario {
 protected:
  using ReleaseScenario::ReleaseScenario;

  // Freezes the launcher where `reached` first holds, lets the test look at
  // it there, then kills it and waits until the downloader has ended too.
  void KillWhen(const std::function<bool()>& reached, const std::function<void()>& whileStopped) {
    ASSERT_TRUE(WaitUntil(reached)) << LauncherLog() << ModuleLogs();
    ASSERT_TRUE(SignalLaunchers(SIGSTOP));
    whileStopped();
    ASSERT_TRUE(SignalLaunchers(SIGKILL));
    EXPECT_TRUE(WaitLaunchersGone()) << "a launcher or the downloader stayed";
  }

  // The update of `number` was not committed: the installed version and
  // list are still those of `version` / `listNumber` (0: none).
  void ExpectNotCommitted(const std::string& version, int listNumber) {
    EXPECT_EQ(InstalledVersion(), version);
    const FileList installed = ReadFileList(Bin() + "/LauncherCfg/ClientFileList.xml");
    if (listNumber == 0) {
      EXPECT_TRUE(installed.empty());
    } else {
      EXPECT_EQ(installed, ReadFileList(Published("bin/launchercfg/clientfilelist_" +
                                                  std::to_string(listNumber) + ".xml")));
    }
  }

  // Every pack entry the installed list names is still in a pack and
  // inflates (its content may already be the newer one).
  void ExpectNoEntryLost() {
    const FileList entries = ReadPackEntries(Bin());
    for (const auto& [name, listed] : ReadFileList(Bin() + "/LauncherCfg/ClientFileList.xml")) {
      (void)listed;
      if (name[0] == '#') continue;
      EXPECT_EQ(entries.count(name), 1u) << "entry lost: " << Utf8(name);
    }
  }

  void ExpectGameShows(const std::string& version) {
    const std::string output = WaitGameOutput();
    EXPECT_NE(output.find("Tarn sample game, version " + version + "\n"), kNpos) << output;
    EXPECT_EQ(output.find("problem"), kNpos) << output;
  }
};

// The map folder is served at 1 MiB/s, so a large map is still on its way.
class KillWhileDownloadingTest : public KillTest {
 protected:
  KillWhileDownloadingTest() : KillTest("location /xclient_unpack/data/maps/ { limit_rate 1m; }") {}
};

TEST_F(KillWhileDownloadingTest, NextRunCompletesTheUpdate) {
  const std::string a = MakeRelease({'A', kVersionA, 1, 6u << 20});
  Publish(a);
  NewGameFolder();
  StartLauncher();
  const fs::path part = Bin() + "/LauncherCfg/PatchTemp/data/maps/world.map.part";
  KillWhen([&] { return SizeOf(part) >= (1u << 20); }, [&] { EXPECT_LT(SizeOf(part), 6u << 20); });
  ExpectNotCommitted("0", 0);
  EXPECT_FALSE(fs::exists(Bin() + "/game.dll"));
  EXPECT_EQ(GameOutput(), "");

  ASSERT_TRUE(RunLauncher()) << LauncherLog();
  ExpectInstalled(a, 1);
  ExpectGameShows(kVersionA);
}

// Many small pack files make the installation and the organiser take long
// enough to be caught in the middle.
constexpr int kManyFiles = 1500;

TEST_F(KillTest, KilledWhileInstallingIntoThePacksNextRunCompletesTheUpdate) {
  const std::string a = MakeRelease({'A', kVersionA, 1, 1u << 20, kManyFiles});
  const std::string b = MakeRelease({'B', kVersionB, 2, 1u << 20, kManyFiles});
  Publish(a);
  NewGameFolder(true);
  ASSERT_TRUE(RunLauncher()) << LauncherLog();
  ExpectInstalled(a, 1);

  Publish(b);
  ForgetGameOutput();
  // The logs of earlier runs stay in PatchTemp: only what this run adds counts.
  const std::string starting = Utf8(archive_text::kStartInstallingFile);
  const std::string succeeded = Utf8(archive_text::kInstallSucceeded);
  const size_t startedBefore = Count(ModuleLogs(), starting);
  const size_t succeededBefore = Count(ModuleLogs(), succeeded);
  StartLauncher();
  KillWhen([&] { return Count(ModuleLogs(), starting) >= startedBefore + 300; },
           [&] {
             EXPECT_EQ(Count(ModuleLogs(), succeeded), succeededBefore)
                 << "the installation had ended before the kill";
           });
  ExpectNotCommitted(kVersionA, 1);
  ExpectNoEntryLost();
  EXPECT_EQ(GameOutput(), "");

  ASSERT_TRUE(RunLauncher()) << LauncherLog();
  ExpectInstalled(b, 2);
  ExpectGameShows(kVersionB);
}

// Killed while it moves the files of B's full package into a new game
// folder: the next start finishes the moves before anything reads the
// folder, and the client is B's whole, its launcher (which arrived as the
// running one's new copy) included.
TEST_F(KillTest, KilledWhileMovingAFullPackageTheNextStartFinishesIt) {
  ReleasePlan plan{'B', kVersionB, 2};
  plan.looseFiles = 3000;
  const std::string b = MakeRelease(plan);
  Publish(b, "--full-package '" + server_.DocRoot() + "/full.7z'");
  NewGameFolder();
  NameFullPackage(server_.Url("/Full.7z"));
  StartLauncher();
  KillWhen([&] { return fs::exists(Bin() + "/many/0000.txt"); },
           [&] { EXPECT_EQ(InstalledVersion(), "0") << "the release's own files move last"; });
  ASSERT_TRUE(RunLauncher()) << LauncherLog();
  ExpectInstalled(b, 2);
  EXPECT_FALSE(fs::exists(Bin() + "/Install"));
  EXPECT_FALSE(fs::exists(Bin() + "/launcher.exe.new"));
  ExpectGameShows(kVersionB);
}

// The organiser runs when the player asks for it after an installation has
// failed: here a folder stands where B installs a loose file. The player
// removes it and has the packs organised, which installs again. Killed while
// it compacts (parameter true), the next run completes the update.
class OrganiseTest : public KillTest, public ::testing::WithParamInterface<bool> {
 protected:
  std::string Stderr() const { return testing_support::ReadFile(dir_ / "stderr.txt"); }

  // A installed, B published, and B's installation failed on the obstacle.
  void FailedInstallOfB(const std::string& a, const std::string& b) {
    Publish(a);
    NewGameFolder(true);
    ASSERT_TRUE(RunLauncher()) << LauncherLog();
    ExpectInstalled(a, 1);
    Publish(b);
    ForgetGameOutput();
    const fs::path obstacle = Bin() + "/plugins/audio/driver.so";
    fs::remove(obstacle);
    fs::create_directories(obstacle / "keep");
    StartLauncher();
    ASSERT_TRUE(WaitUntil([&] { return Stderr().find(Utf8(patch_dlg_texts::kInstallFailed)) != kNpos; }))
        << LauncherLog() << ModuleLogs();
    ExpectNotCommitted(kVersionA, 1);
    fs::remove_all(obstacle);
  }
};

TEST_P(OrganiseTest, OrganisingAfterAFailedInstallationCompletesTheUpdate) {
  const bool kill = GetParam();
  const std::string a = MakeRelease({'A', kVersionA, 1, 1u << 20, kManyFiles});
  const std::string b = MakeRelease({'B', kVersionB, 2, 1u << 20, kManyFiles});
  FailedInstallOfB(a, b);
  if (HasFatalFailure()) return;
  PostToLauncherWindow(LM_ORGANISE_PACKS);
  if (kill) {
    const fs::path temporary = Bin() + "/tempData0.vsk";
    KillWhen([&] { return SizeOf(temporary) > kPackDataStart; },
             [&] { EXPECT_TRUE(fs::exists(temporary)) << "organising had ended before the kill"; });
    ExpectNotCommitted(kVersionA, 1);
    ExpectNoEntryLost();
    ASSERT_TRUE(RunLauncher()) << LauncherLog();
  } else {
    ASSERT_TRUE(WaitLaunchersGone()) << LauncherLog();
    EXPECT_NE(Stderr().find(Utf8(patch_dlg_texts::kOrganiseDone)), kNpos) << Stderr();
  }
  ExpectInstalled(b, 2);
  ExpectGameShows(kVersionB);
}

INSTANTIATE_TEST_SUITE_P(KilledOrNot, OrganiseTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "KilledWhileCompacting" : "Uninterrupted";
                         });

}  // namespace
}  // namespace release_e2e
