// A full client package of our own making (publish-release --full-package)
// installed into an empty game folder by the real launcher, whose normal
// check then finds the client current and starts the game; once straight
// through, once with nginx stopped half-way and started again, when the next
// start resumes the package with a range request.
#include <chrono>
#include <filesystem>
#include <thread>

#include "launcher/app/patch_dlg_texts.h"
#include "tests/launcher/app/release_scenario.h"

namespace release_e2e {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::WriteFile;

class FullPackageE2eTest : public ReleaseScenario, public ::testing::WithParamInterface<bool> {
 protected:
  FullPackageE2eTest() : ReleaseScenario("location /slow/ { alias www/; limit_rate 1m; }") {}

  int64_t PartSize() const {
    std::error_code error;
    const auto size = fs::file_size(Bin() + "/Install/Full.7z.temp", error);
    return error ? -1 : static_cast<int64_t>(size);
  }
};

TEST_P(FullPackageE2eTest, InstalledIntoAnEmptyGameFolderThenTheCheckFindsTheClientCurrent) {
  const bool cut = GetParam();
  ReleasePlan plan{'A', kVersionA, 1};
  plan.mapSize = 6 << 20;
  const std::string a = MakeRelease(plan);
  Publish(a, "--full-package '" + server_.DocRoot() + "/full.7z'");
  NewGameFolder();
  NameFullPackage(server_.Url(cut ? "/slow/Full.7z" : "/Full.7z"));

  if (cut) {
    StartLauncher();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (PartSize() < (1 << 20) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_GE(PartSize(), 1 << 20) << LauncherLog();
    server_.Stop();
    ASSERT_TRUE(WaitForLauncherLog(Utf8(patch_dlg_texts::kFileDownloadFailed))) << LauncherLog();
    CloseLauncherWindow();
    ASSERT_TRUE(WaitLaunchersGone());
    EXPECT_GE(PartSize(), 1 << 20) << "the part stays for the next start";
    EXPECT_EQ(InstalledVersion(), "0");
    ASSERT_TRUE(server_.Start());
  }

  ASSERT_TRUE(RunLauncher()) << LauncherLog();
  ExpectInstalled(a, 1);
  EXPECT_FALSE(fs::exists(Bin() + "/Install")) << "the archive and the unpacked folder are removed";
  const std::string output = WaitGameOutput();
  EXPECT_NE(output.find("Tarn sample game, version " + std::string(kVersionA) + "\n"), kNpos) << output;
  const std::string access = server_.AccessLog();
  EXPECT_EQ(access.find(".gz "), kNpos) << "the check fetched no client file:\n" << access;
  if (cut) {
    EXPECT_NE(access.find("\"GET /slow/full.7z HTTP/1.1\" 206"), kNpos) << access;
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, FullPackageE2eTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ServerStoppedHalfWay" : "StraightThrough");
                         });

}  // namespace
}  // namespace release_e2e
