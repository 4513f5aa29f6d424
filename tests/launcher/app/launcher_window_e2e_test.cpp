// The launcher's own window on a real X server (Xvfb): a new player's full
// package and a later update shown stage by stage, each stage's composed
// picture compared with what the screen showed; and the close button pressed
// with the pointer during a download, which ends the downloader program.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "launcher/app/patch_dlg_texts.h"
#include "platform/path.h"
#include "tests/launcher/app/release_scenario.h"
#include "tests/launcher/app/window_stages.h"
#include "tests/support/xvfb_display.h"

namespace release_e2e {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::WriteFile;

// The sample skin's window on a 1600 x 900 screen, centred.
constexpr int kWindowX = (1600 - 1280) / 2, kWindowY = (900 - 736) / 2;

class WindowE2eTest : public ReleaseScenario {
 protected:
  WindowE2eTest()
      : ReleaseScenario(
            "location /slow/ { alias www/; limit_rate 16m; }\n"
            "location /xclient_unpack/data/maps/ { limit_rate 512k; }") {}

  void SetUp() override {
    if (!display_.running()) GTEST_SKIP() << "no Xvfb";
    setenv("DISPLAY", display_.Name().c_str(), 1);
    unsetenv("LAUNCHER_HEADLESS");
    unsetenv("QT_QPA_PLATFORM");
    const std::string runtime = dir_ / "runtime";
    mkdir(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    mkdir(Snapshots().c_str(), 0755);
    setenv("LAUNCHER_SNAPSHOTS", Snapshots().c_str(), 1);
  }
  void TearDown() override {
    WaitLaunchersGone();
    for (const char* name : {"DISPLAY", "XDG_RUNTIME_DIR", "LAUNCHER_SNAPSHOTS"}) unsetenv(name);
  }

  std::string Snapshots() const { return dir_ / "snapshots"; }
  bool WaitForStage(const std::string& utf8, int timeoutMs) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
      for (const Stage& stage : Stages(Snapshots()))
        if (stage.status.find(utf8) != kNpos && !stage.screen.empty()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  bool FetcherRunning() const {
    const std::string program = fs::canonical(Bin()).string() + "/Fetcher.exe";
    for (const auto& entry : fs::directory_iterator("/proc")) {
      std::error_code error;
      const fs::path exe = fs::read_symlink(entry.path() / "exe", error);
      if (!error && exe.string().rfind(program, 0) == 0) return true;
    }
    return false;
  }

  testing_support::XvfbDisplay display_;
};

TEST_F(WindowE2eTest, EachStageOfAFullPackageAndAnUpdateIsOnTheScreenAsComposed) {
  // Large enough that unpacking lasts a few of the window's ticks.
  ReleasePlan planA{'A', kVersionA, 1};
  planA.mapSize = 48 << 20;
  const std::string a = MakeRelease(planA);
  PaintSkin(a + "/Bin");
  Publish(a, "--full-package '" + server_.DocRoot() + "/full.7z'");
  NewGameFolder();
  PaintSkin(Bin());
  ServeLobby();
  NameFullPackage(server_.Url("/slow/Full.7z"));
  ASSERT_TRUE(RunLauncher()) << LauncherLog();
  ExpectInstalled(a, 1);

  const std::string b = MakeRelease({'B', kVersionB, 2});
  PaintSkin(b + "/Bin");
  Publish(b);
  ASSERT_TRUE(RunLauncher()) << LauncherLog();
  ExpectInstalled(b, 2);

  const std::vector<Stage> stages = Stages(Snapshots());
  ASSERT_FALSE(stages.empty());
  for (const Stage& stage : stages) {
    SCOPED_TRACE(stage.status + " " + stage.composed);
    if (stage.screen.empty()) continue;  // the window closed before the next tick
    EXPECT_GE(ScreenMatch(stage), 0.95);
  }
  const std::string seen = StatusLines(stages);
  for (const char* status :
       {patch_dlg_texts::kUnpackingFiles, "\xD5\xFD\xD4\xDA\xCF\xC2\xD4\xD8\xCE\xC4\xBC\xFE"})
    EXPECT_NE(seen.find(Utf8(status)), kNpos) << Utf8(status) << " not among\n" << seen;
  if (const char* keep = std::getenv("LAUNCHER_WINDOW_SHOTS")) {
    std::system(
        ("mkdir -p '" + std::string(keep) + "' && cp '" + Snapshots() + "'/* '" + keep + "'/").c_str());
  }
}

// A real click on the close button while Fetcher.exe downloads: the
// downloader stops and the launcher closes; nothing is installed, and the
// next start finishes the update.
TEST_F(WindowE2eTest, ClosePressedDuringADownloadEndsTheDownloader) {
  ReleasePlan planA{'A', kVersionA, 1};
  planA.mapSize = 8 << 20;
  const std::string a = MakeRelease(planA);
  PaintSkin(a + "/Bin");
  Publish(a);
  NewGameFolder();
  PaintSkin(Bin());
  ServeLobby();
  StartLauncher();
  ASSERT_TRUE(
      WaitForStage("\xE6\xAD\xA3\xE5\x9C\xA8\xE4\xB8\x8B\xE8\xBD\xBD\xE6\x96\x87\xE4\xBB\xB6", 120000))
      << LauncherLog();  // "正在下载文件"
  ASSERT_TRUE(FetcherRunning());
  const std::string click = "DISPLAY=" + display_.Name() + " xdotool mousemove " +
                            std::to_string(kWindowX + 1244) + " " + std::to_string(kWindowY + 34) +
                            " mousedown 1 sleep 0.1 mouseup 1";
  ASSERT_EQ(std::system(click.c_str()), 0);
  ASSERT_TRUE(WaitLaunchersGone()) << LauncherLog();
  EXPECT_FALSE(FetcherRunning());
  EXPECT_NE(LauncherLog().find(Utf8(patch_dlg_texts::kPlayerCloses)), kNpos) << LauncherLog();
  EXPECT_EQ(InstalledVersion(), "0");

  ASSERT_TRUE(RunLauncher()) << LauncherLog();
  ExpectInstalled(a, 1);
}

}  // namespace
}  // namespace release_e2e
