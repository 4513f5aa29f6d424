// The window's handlers in process (the fixture is in patch_dlg_fixture.h).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "launcher/app/patch_dlg_texts.h"
#include "launcher/update/fetcher_contract.h"
#include "tests/launcher/app/patch_dlg_fixture.h"

namespace {

using namespace patch_dlg_test;

TEST_F(PatchDlgHandlersTest, FileProgressSpeedTextsAndByteCount) {
  struct Row {
    const char* name;
    uint32_t speed;
    bool noSpeed;
    int32_t received;
    const char* speedText;  // after the record
    uint32_t downloaded;    // in all so far
  } rows[] = {
      {"1024 is still kilobytes", 1024, false, 100, "1024kb/s", 100},
      {"1025 is megabytes", 1025, false, 200, "1Mb/s", 300},
      {"3000 is 2 megabytes by integer division", 3000, false, 1, "2Mb/s", 301},
      {"no speed leaves the text", 7, true, 9, "2Mb/s", 310},
      {"speed 0 is shown and stops there", 0, false, 90, "0kb/s", 400},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fetcher::ProgressRecord record;
    record.speedKBps = row.speed;
    record.noSpeed = row.noSpeed;
    record.bytesReceived = row.received;
    CopyData(FM_FILE_PROGRESS, fetcher::EncodeProgressRecord(record));
    EXPECT_EQ(view_.speed, row.speedText);
    EXPECT_EQ(dlg_->DownloadedBytes(), row.downloaded);
    EXPECT_EQ(view_.time, "00:00:00") << "nothing to download in all: no time left";
    EXPECT_EQ(view_.size, "0.0Mb/0.0Mb");
  }
}

// The transfer texts are shown from the start, and a failure leaves no
// speed or time standing.
TEST_F(PatchDlgHandlersTest, TransferTextsStartShownAndAFailureClearsSpeedAndTime) {
  EXPECT_EQ(view_.speed, "0kb/s");
  EXPECT_EQ(view_.time, "00:00:00");
  EXPECT_EQ(view_.size, "0.0Mb/0.0Mb");
  CopyData(FM_FILE_PROGRESS, fetcher::EncodeProgressRecord({0, false, 5, 1000}));
  EXPECT_EQ(view_.speed, "5kb/s");
  Send(FM_DOWNLOAD_FAILED);
  EXPECT_EQ(view_.speed, "0kb/s");
  EXPECT_EQ(view_.time, "00:00:00");
}

TEST_F(PatchDlgHandlersTest, RecordsShorterThanTheirFieldsAreIgnored) {
  const std::string full = fetcher::EncodeProgressRecord({0, false, 5, 1000});
  CopyData(FM_FILE_PROGRESS, full.substr(0, fetcher::kProgressRecordSize - 1));
  CopyData(FM_BYTES, full.substr(0, 4));
  CopyData(FM_FILE_STARTED, "no-terminator");
  CopyData(FM_MD5_FAILED, "");
  EXPECT_EQ(dlg_->DownloadedBytes(), 0u);
  EXPECT_EQ(view_.speed, "0kb/s");
  CopyData(FM_FILE_PROGRESS, full);
  EXPECT_EQ(dlg_->DownloadedBytes(), 1000u);
  EXPECT_EQ(view_.speed, "5kb/s");
}

TEST_F(PatchDlgHandlersTest, OrganiseProgressIsDoneOverTotal) {
  struct Row {
    const char* name;
    platform::WParam done;
    platform::LParam total;
    double progress;
  } rows[] = {
      {"entries, not megabytes", 3, 4, 0.75},
      {"nothing to organise", 0, 0, 0.0},
      {"all done", 9, 9, 1.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Send(LM_ORGANISE_PROGRESS, row.done, row.total);
    EXPECT_DOUBLE_EQ(view_.progress, row.progress);
  }
}

TEST_F(PatchDlgHandlersTest, ButtonStatesOfErrorsAndLocks) {
  Send(LM_UPDATE_INFO_ERROR);
  EXPECT_EQ(view_.statuses.back(), "no update information");
  EXPECT_EQ(view_.buttons[10], ButtonState::Disabled);
  EXPECT_EQ(view_.buttons[9], ButtonState::Normal);
  EXPECT_EQ(view_.buttons[11], ButtonState::Normal);
  Send(LM_LOCK_CLOSE);
  EXPECT_EQ(view_.buttons[1], ButtonState::Disabled);
  Send(LM_INSTALL_FAILED);
  EXPECT_EQ(view_.buttons[12], ButtonState::Normal) << "the organiser is offered";
  EXPECT_DOUBLE_EQ(view_.progress, 1.0);
  Send(LM_PROGRESS_OVERLAY_ON);
  EXPECT_TRUE(view_.spinner);
  Send(LM_PROGRESS_OVERLAY_OFF);
  EXPECT_FALSE(view_.spinner);
  EXPECT_FALSE(dlg_->IsClosed());
  Send(FM_QUIT);
  EXPECT_FALSE(dlg_->IsClosed()) << "the normal mode ignores the downloader's quit";
  Send(LM_CLOSE);
  EXPECT_TRUE(dlg_->IsClosed());
}

// Button 11: a cancelled choice gives the idle buttons back; a chosen package
// that cannot be unpacked shows the window with the reason and the error
// buttons, ends package mode, and the chosen path is the one a restart
// passes on.
TEST_F(PatchDlgHandlersTest, ButtonElevenStartsTheChosenPackage) {
  struct Row {
    const char* name;
    std::string chosen;
    ButtonState button10;  // idle buttons hide it, error buttons disable it
    const char* status;    // the last status; nullptr: unchanged
  } rows[] = {
      {"cancelled", "", ButtonState::Hidden, nullptr},
      {"a package that is not there", (dir_ / "missing.xpack"), ButtonState::Disabled,
       "package not unpacked"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string before = view_.statuses.back();
    view_.chosen = row.chosen;
    dlg_->ChooseManualPatch();
    EXPECT_EQ(view_.choices.back(), "*.xpack packages|*.xpack");
    EXPECT_EQ(view_.buttons[12], ButtonState::Disabled);
    if (row.status) {
      ASSERT_TRUE(
          platform::PumpMessagesUntil([&] { return view_.statuses.back().rfind(row.status, 0) == 0; }, 20000))
          << view_.statuses.back();
      ASSERT_TRUE(
          platform::PumpMessagesUntil([&] { return view_.buttons[9] == ButtonState::Normal; }, 20000));
      // Button 9 then runs the network's update, never the failed package.
      EXPECT_FALSE(engine_.IsPackageMode());
    } else {
      EXPECT_EQ(view_.statuses.back(), before);
    }
    EXPECT_EQ(engine_.GetPackagePath(), row.chosen);
    EXPECT_EQ(view_.buttons[10], row.button10);
    EXPECT_EQ(view_.buttons[9], ButtonState::Normal);
    EXPECT_EQ(view_.buttons[11], ButtonState::Normal);
    EXPECT_FALSE(dlg_->IsClosed());
  }
}

// A package named at start that cannot be unpacked, in each launch mode: the
// buttons are held while it is unpacked; then a player gets the window with
// the reason and the error buttons, a platform its result (which closes).
class PackageAtStartTest : public PatchDlgHandlersTest, public ::testing::WithParamInterface<int> {
 protected:
  void Adjust(PatchDlgSettings& settings) override {
    settings.launchMode = GetParam();
    settings.packagePath = dir_ / "missing.xpack";
  }
  bool ReachesNetworkError() const override { return false; }
};

TEST_P(PackageAtStartTest, AFailedPackageEndsTheWait) {
  for (int button = 9; button <= 12; ++button) EXPECT_EQ(view_.buttons[button], ButtonState::Disabled);
  // Package mode waits for a package that passed its checks.
  EXPECT_FALSE(engine_.IsPackageMode());
  EXPECT_EQ(engine_.GetPackagePath(), dir_ / "missing.xpack");
  if (GetParam() != 0) {
    EXPECT_TRUE(platform::PumpMessagesUntil([&] { return dlg_->IsClosed(); }, 20000));
    return;
  }
  ASSERT_TRUE(platform::PumpMessagesUntil([&] { return view_.visible; }, 20000)) << "the failure shows";
  EXPECT_EQ(view_.statuses.back().rfind("package not unpacked", 0), 0u) << view_.statuses.back();
  EXPECT_EQ(view_.buttons[9], ButtonState::Normal);
  EXPECT_EQ(view_.buttons[10], ButtonState::Disabled);
  EXPECT_EQ(view_.buttons[11], ButtonState::Normal);
  EXPECT_FALSE(dlg_->IsClosed());
}

INSTANTIATE_TEST_SUITE_P(LaunchModes, PackageAtStartTest, ::testing::Values(0, 1, 2));

class FullPackageHandlersTest : public PatchDlgHandlersTest {
 protected:
  void Adjust(PatchDlgSettings& settings) override {
    settings.packagePath.clear();
    layout_.values.fullPackageUrl = PackageUrl();
  }
  bool ReachesNetworkError() const override { return false; }
  // Nothing listens on port 1.
  virtual std::string PackageUrl() const { return "http://127.0.0.1:1/full.7z"; }
};

// The package comes instead of the check; its messages drive the view, and
// the end of the unpacking starts the check.
TEST_F(FullPackageHandlersTest, AFullPackageReplacesTheCheckAndItsMessagesDriveTheView) {
  EXPECT_FALSE(dlg_->KeepHidden());
  EXPECT_EQ(view_.buttons[9], ButtonState::Hidden);
  EXPECT_EQ(view_.buttons[1], ButtonState::Normal);
  ASSERT_TRUE(platform::PumpMessagesUntil([&] { return !view_.boxes.empty(); }, 20000));
  EXPECT_EQ(view_.boxes, std::vector<std::string>{patch_dlg_texts::kFileDownloadFailed});
  EXPECT_FALSE(dlg_->Compared()) << "no check before the package";

  Send(LM_FULL_PACKAGE_PROGRESS, 3, 12);
  EXPECT_EQ(view_.statuses.back(), patch_dlg_texts::kDownloadingFiles);
  EXPECT_EQ(view_.size, "3.00MB / 12.00MB");
  EXPECT_DOUBLE_EQ(view_.progress, 0.25);
  Send(LM_PROGRESS_OVERLAY_ON);
  EXPECT_TRUE(view_.spinner);
  Send(LM_PROGRESS_OVERLAY_OFF);
  EXPECT_FALSE(view_.spinner);
  Send(LM_UNZIP_FAILED);
  EXPECT_EQ(view_.boxes.back(), patch_dlg_texts::kUnpackFailed);

  Send(LM_UNZIP_DONE);
  EXPECT_TRUE(platform::PumpMessagesUntil([&] { return dlg_->NetworkError(); }, 20000)) << "the check ran";
}

class FullPackageCloseTest : public FullPackageHandlersTest {
 protected:
  std::string PackageUrl() const override {
    server_.Put("full.7z", std::string(8 << 20, 'p'));
    return server_.Url("/slow/Full.7z");
  }
  testing_support::NginxServer server_{"location /slow/ { alias www/; limit_rate 256k; }"};
};

// Closing the window stops the package's download at once; the part stays.
TEST_F(FullPackageCloseTest, ClosingTheWindowStopsTheDownload) {
  const std::string part = dir_ / "Install/Full.7z.temp";
  // The first report comes before the first byte; wait for a whole MiB.
  ASSERT_TRUE(platform::PumpMessagesUntil([&] { return view_.progress > 0; }, 20000));
  Send(platform::WM_CLOSE);
  EXPECT_TRUE(dlg_->IsClosed());
  // The whole package would take half a minute more.
  EXPECT_TRUE(platform::PumpMessagesUntil([&] { return engine_.LiveStageThreads() == 0; }, 10000));
  EXPECT_TRUE(view_.boxes.empty());
  EXPECT_GE(testing_support::ReadFile(part).size(), 1u << 20);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "Install/Full.7z"));
}

// The start of the update when the downloaded version file cannot be read
// (here: none was downloaded) while the versions differ: the error is logged
// and the chain still goes on, after the network error to the game's start.
TEST_F(PatchDlgHandlersTest, StartUpdateLogsAnUnreadableVersionFileAndStillGoesOn) {
  dlg_->StartUpdate();
  EXPECT_EQ(view_.statuses.back(), patch_dlg_texts::kTempVersionBad);
  EXPECT_TRUE(dlg_->IsClosed()) << "LM_FINISH after the network error";
}

}  // namespace

namespace {

// The new launcher (a fake client standing in, recording its arguments) gets
// the package, the other arguments and the mode.
TEST_F(PatchDlgHandlersTest, RestartStartsTheNewLauncherWithTheModeAndCloses) {
  ASSERT_EQ(std::system(("cp " + app_test::BinDir() + "/fake_client " + (dir_ / "launcher.exe.new")).c_str()),
            0);
  setenv("FAKE_CLIENT_RECORD", (dir_ / "new.txt").c_str(), 1);
  setenv("FAKE_CLIENT_LIFETIME_MS", "200", 1);
  view_.chosen = "C:\\My Patch.xpack";
  dlg_->ChooseManualPatch();
  Send(LM_RESTART_LAUNCHER);
  EXPECT_TRUE(dlg_->IsClosed());
  EXPECT_TRUE(view_.boxes.empty());
  ASSERT_TRUE(platform::PumpMessagesUntil(
      [&] { return testing_support::ReadFile(dir_ / "new.txt").find("exit") != std::string::npos; }, 10000));
  const std::string expected = "arg C:\\My Patch.xpack\narg -ver:3\narg -updatebyplatform\n";
  EXPECT_EQ(testing_support::ReadFile(dir_ / "new.txt").substr(0, expected.size()), expected);
  unsetenv("FAKE_CLIENT_RECORD");
  unsetenv("FAKE_CLIENT_LIFETIME_MS");
}

TEST_F(PatchDlgHandlersTest, FailedRestartShowsTheBoxAndStillCloses) {
  Send(LM_RESTART_LAUNCHER);
  // "重启launcher失败"
  EXPECT_EQ(view_.boxes, std::vector<std::string>{"\xD6\xD8\xC6\xF4launcher\xCA\xA7\xB0\xDC"});
  EXPECT_TRUE(dlg_->IsClosed());
}

}  // namespace
