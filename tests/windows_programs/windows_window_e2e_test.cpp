// The Windows launcher's own window under Wine on a real X server (Xvfb):
// a new game folder brought to a release stage by stage, each stage's
// picture (composed on GDI+) compared with what the screen showed of the
// layered window. LAUNCHER_WINDOW_SHOTS names a folder to keep the pictures
// in, to set beside the Linux window's (scripts/window-shots.sh). The Windows
// screen's own cases that need a display run here too.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "launcher/app/patch_dlg_texts.h"
#include "tests/launcher/app/release_scenario.h"
#include "tests/launcher/app/window_stages.h"
#include "tests/support/run_program.h"
#include "tests/support/xvfb_display.h"
#include "tests/support/test_paths.h"

namespace release_e2e {
namespace {

namespace fs = std::filesystem;

// Xvfb, and Wine drawing on it: the window's prefix uses Wine's X11 driver,
// and its server is started afresh with this display and ended afterwards.
class WineOnXvfb {
 public:
  WineOnXvfb() {
    if (!display_.running()) return;
    const char* prefix = std::getenv("WINEPREFIX");
    previousPrefix_ = prefix ? prefix : "";
    setenv("WINEPREFIX", (testing_support::WindowsBinDir() + "/../wine-display").c_str(), 1);
    setenv("DISPLAY", display_.Name().c_str(), 1);
    EndServer();
    prepared_ = testing_support::RunProgram(
        "/bin/sh", {testing_support::SourceDir() + "/scripts/wine-prefix.sh", "x11"});
  }
  ~WineOnXvfb() {
    if (!display_.running()) return;
    EndServer();
    unsetenv("DISPLAY");
    setenv("WINEPREFIX", previousPrefix_.c_str(), 1);
  }
  bool running() const { return display_.running(); }
  const testing_support::ProgramRun& prepared() const { return prepared_; }

 private:
  static void EndServer() { testing_support::RunProgram("wineserver", {"-k"}); }

  testing_support::XvfbDisplay display_;
  std::string previousPrefix_;
  testing_support::ProgramRun prepared_;
};

class WindowsWindowTest : public ReleaseScenario {
 protected:
  WindowsWindowTest()
      : ReleaseScenario("location /xclient_unpack/data/maps/ { limit_rate 512k; }", WindowsPrograms()) {}

  void SetUp() override {
    if (!wine_.running()) GTEST_SKIP() << "no Xvfb";
    ASSERT_EQ(wine_.prepared().exitCode, 0) << wine_.prepared().output;
    unsetenv("LAUNCHER_HEADLESS");
    fs::create_directories(Snapshots());
    // The Windows launcher reads the folder as a Windows path.
    setenv("LAUNCHER_SNAPSHOTS", ("Z:" + Snapshots()).c_str(), 1);
  }
  void TearDown() override {
    WaitLaunchersGone();
    unsetenv("LAUNCHER_SNAPSHOTS");
  }

  std::string Snapshots() const { return dir_ / "snapshots"; }

  WineOnXvfb wine_;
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
  {
    SCOPED_TRACE(LauncherLog());
    ExpectInstalled(a, 1);
  }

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

// The Windows screen's own cases that need a real display (the screen grab
// of a shown layered window), which the null driver of the Windows test run
// cannot give.
TEST(WindowsScreenOnXvfb, TheScreenCasesThatNeedADisplayPass) {
  WineOnXvfb wine;
  if (!wine.running()) GTEST_SKIP() << "no Xvfb";
  ASSERT_EQ(wine.prepared().exitCode, 0) << wine.prepared().output;
  const auto run =
      testing_support::RunProgram("wine", {testing_support::WindowsBinDir() + "/platform_screen_tests.exe",
                                           "--gtest_filter=RealDisplayWin32.*"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("SKIPPED"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace release_e2e
