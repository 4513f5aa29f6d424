// The Windows launcher's own window under Wine on a real X server (Xvfb):
// a new game folder brought to a release stage by stage, each stage's
// picture (composed on GDI+) compared with what the screen showed of the
// layered window. LAUNCHER_WINDOW_SHOTS names a folder to keep the pictures
// in, to set beside the Linux window's (scripts/window-shots.sh).
#include <cstdlib>
#include <filesystem>
#include <string>

#include "launcher/app/patch_dlg_texts.h"
#include "tests/launcher/app/release_scenario.h"
#include "tests/launcher/app/window_stages.h"
#include "tests/support/run_program.h"
#include "tests/support/xvfb_display.h"

namespace release_e2e {
namespace {

namespace fs = std::filesystem;

// The window's prefix draws through Wine's X11 driver; its server is started
// afresh with this test's display and ended after it.
const std::string kDisplayPrefix = std::string(LAUNCHER_WINDOWS_BIN) + "/../wine-display";

class WindowsWindowTest : public ReleaseScenario {
 protected:
  WindowsWindowTest()
      : ReleaseScenario("location /xclient_unpack/data/maps/ { limit_rate 512k; }", WindowsPrograms()) {}

  void SetUp() override {
    if (!display_.running()) GTEST_SKIP() << "no Xvfb";
    const char* prefix = std::getenv("WINEPREFIX");
    previousPrefix_ = prefix ? prefix : "";
    setenv("WINEPREFIX", kDisplayPrefix.c_str(), 1);
    setenv("DISPLAY", display_.Name().c_str(), 1);
    unsetenv("LAUNCHER_HEADLESS");
    EndWineServer();
    const auto prepared = testing_support::RunProgram(
        "/bin/sh", {std::string(LAUNCHER_SOURCE_DIR) + "/scripts/wine-prefix.sh", "x11"});
    ASSERT_EQ(prepared.exitCode, 0) << prepared.output;
    fs::create_directories(Snapshots());
    // The Windows launcher reads the folder as a Windows path.
    setenv("LAUNCHER_SNAPSHOTS", ("Z:" + Snapshots()).c_str(), 1);
  }
  void TearDown() override {
    WaitLaunchersGone();
    EndWineServer();
    unsetenv("DISPLAY");
    unsetenv("LAUNCHER_SNAPSHOTS");
    setenv("WINEPREFIX", previousPrefix_.c_str(), 1);
  }

  static void EndWineServer() { testing_support::RunProgram("wineserver", {"-k"}); }
  std::string Snapshots() const { return dir_ / "snapshots"; }

  testing_support::XvfbDisplay display_;
  std::string previousPrefix_;
};

TEST_F(WindowsWindowTest, EachStageOfAnUpdateIsOnTheScreenAsComposed) {
  // A download of a few seconds and an install of a few ticks.
  ReleasePlan plan{'A', kVersionA, 1};
  plan.mapSize = 3 << 20;
  plan.packFiles = 300;
  const std::string a = MakeRelease(plan);
  PaintSkin(a + "/Bin");
  Publish(a);
  NewGameFolder();
  PaintSkin(Bin());
  ServeLobby();
  ASSERT_TRUE(RunLauncher()) << LauncherLog();
  ExpectInstalled(a, 1);

  const std::vector<Stage> stages = Stages(Snapshots());
  const std::string seen = StatusLines(stages);
  for (const char* status : {patch_dlg_texts::kDownloadingFiles, patch_dlg_texts::kInstallComplete})
    EXPECT_NE(seen.find(Utf8(status)), kNpos) << Utf8(status) << " not among\n" << seen;
  int grabbed = 0;
  for (const Stage& stage : stages) {
    SCOPED_TRACE(stage.status + " " + stage.composed);
    if (stage.screen.empty()) continue;  // the window closed before the next tick
    ++grabbed;
    EXPECT_GE(ScreenMatch(stage), 0.95);
  }
  EXPECT_GE(grabbed, 2) << seen;
  if (const char* keep = std::getenv("LAUNCHER_WINDOW_SHOTS")) {
    std::system(
        ("mkdir -p '" + std::string(keep) + "' && cp '" + Snapshots() + "'/* '" + keep + "'/").c_str());
  }
}

}  // namespace
}  // namespace release_e2e
