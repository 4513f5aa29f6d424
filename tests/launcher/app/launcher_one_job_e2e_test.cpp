// One job at a time on the game folder. While the launcher works (its lobby
// and check, a full package, an update, an offline package, the organiser),
// the buttons that start work are disabled, and their commands, posted as a
// click racing the disabling would post them, are ignored: the job
// completes as if no button had been touched, and nothing ran beside it.
#include <filesystem>

#include "launcher/app/patch_dlg_texts.h"
#include "launcher/app/platform_reports.h"
#include "launcher/update/launcher_messages.h"
#include "platform/window.h"
#include "tests/launcher/app/release_scenario.h"

namespace release_e2e {
namespace {

namespace fs = std::filesystem;

constexpr char kIgnored[] = "is not offered now: its command is ignored";

class OneJobTest : public ReleaseScenario {
 protected:
  OneJobTest()
      : ReleaseScenario(
            "location /slow/ { alias www/; limit_rate 1m; }\n"
            "location /xclient_unpack/data/maps/ { limit_rate 1m; }") {}

  std::string Stderr() const { return testing_support::ReadFile(dir_ / "stderr.txt"); }
  // Waits for a status line of the launcher started after `mark` bytes of
  // standard error (earlier runs wrote the rest).
  bool WaitForStatus(const char* gbk, size_t mark) {
    return WaitUntil([&] { return Stderr().find(Utf8(gbk), mark) != kNpos; });
  }
  bool WindowUp() const { return platform::FindWindow(kLauncherWindowClass, nullptr) != 0; }
  void PressWorkButtons(std::initializer_list<int> buttons = {9, 11, 12}) {
    for (int button : buttons) PostToLauncherWindow(platform::WM_COMMAND, button);
  }
  // The run ended with `release` installed as `number`, every press ignored
  // and the organiser started `organised` times.
  void ExpectOnlyTheJob(const std::string& release, int number, size_t organised = 0) {
    ASSERT_TRUE(WaitLaunchersGone()) << LauncherLog();
    ExpectInstalled(release, number);
    EXPECT_EQ(Count(LauncherLog(), kIgnored), 3u) << LauncherLog();
    EXPECT_EQ(Count(Stderr(), Utf8(patch_dlg_texts::kOrganiseStarting)), organised) << Stderr();
    EXPECT_NE(WaitGameOutput().find("Tarn sample game, version "), kNpos);
  }
};

TEST_F(OneJobTest, FullPackageDownloadIgnoresTheWorkButtons) {
  ReleasePlan plan{'A', kVersionA, 1};
  plan.mapSize = 6 << 20;
  const std::string a = MakeRelease(plan);
  Publish(a, "--full-package '" + server_.DocRoot() + "/full.7z'");
  NewGameFolder();
  NameFullPackage(server_.Url("/slow/Full.7z"));
  StartLauncher();
  ASSERT_TRUE(WaitUntil([&] {
    std::error_code error;
    return fs::file_size(Bin() + "/Install/Full.7z.temp", error) > (1 << 20) && !error;
  })) << LauncherLog();
  PressWorkButtons();
  ExpectOnlyTheJob(a, 1);
}

TEST_F(OneJobTest, UpdateIgnoresTheWorkButtonsWhileTheDownloaderRuns) {
  const std::string a = MakeRelease({'A', kVersionA, 1});
  ReleasePlan plan{'B', kVersionB, 2};
  plan.mapSize = 6 << 20;
  const std::string b = MakeRelease(plan);
  Publish(a);
  NewGameFolder(true);
  ASSERT_TRUE(RunLauncher()) << LauncherLog();
  Publish(b);
  ForgetGameOutput();
  const size_t mark = Stderr().size();
  StartLauncher();
  ASSERT_TRUE(WaitForStatus(patch_dlg_texts::kDownloadingFiles, mark)) << LauncherLog();
  PressWorkButtons();
  ExpectOnlyTheJob(b, 2);
}

// Pressed as soon as the window exists: the lobby, the package's own check
// or the update it starts, none of them lets a second job in.
TEST_F(OneJobTest, PackageIgnoresTheWorkButtonsFromTheWindowsStart) {
  const std::string a = MakeRelease({'A', kVersionA, 1});
  const std::string b = MakeRelease({'B', kVersionB, 2});
  Publish(a);
  NewGameFolder(true);
  ASSERT_TRUE(RunLauncher()) << LauncherLog();
  const std::string package = dir_ / "update.xpack";
  Publish(b, "--xpack '" + package + "'");
  ForgetGameOutput();
  StartLauncher("'" + package + "'");
  ASSERT_TRUE(WaitUntil([&] { return WindowUp(); }));
  PressWorkButtons();
  ExpectOnlyTheJob(b, 2);
}

// After a failed installation the player asks for the organiser (the
// headless box answers Yes); the presses that follow it are ignored.
TEST_F(OneJobTest, OrganiserIgnoresTheWorkButtons) {
  const std::string a = MakeRelease({'A', kVersionA, 1, 1u << 20, 1500});
  const std::string b = MakeRelease({'B', kVersionB, 2, 1u << 20, 1500});
  Publish(a);
  NewGameFolder(true);
  ASSERT_TRUE(RunLauncher()) << LauncherLog();
  Publish(b);
  ForgetGameOutput();
  const fs::path obstacle = Bin() + "/plugins/audio/driver.so";
  fs::remove(obstacle);
  fs::create_directories(obstacle / "keep");
  const size_t mark = Stderr().size();
  StartLauncher();
  ASSERT_TRUE(WaitForStatus(patch_dlg_texts::kInstallFailed, mark)) << LauncherLog() << ModuleLogs();
  fs::remove_all(obstacle);
  PressWorkButtons({12, 9, 11, 12});
  ExpectOnlyTheJob(b, 2, 1);
}

}  // namespace
}  // namespace release_e2e
