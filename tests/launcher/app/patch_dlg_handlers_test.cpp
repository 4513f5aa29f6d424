// The window's handlers in process: a real engine whose update server does
// not answer brings the window to the network error, where it waits; the
// test then sends it messages and records as the downloader and the engine
// would, and reads what the view was told.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "launcher/app/patch_dlg.h"
#include "launcher/app/patch_dlg_texts.h"
#include "launcher/update/fetcher_contract.h"
#include "launcher/update/launcher_messages.h"
#include "launcher/update/string_table.h"
#include "platform/message_loop.h"
#include "platform/path.h"
#include "tests/launcher/app/app_test_env.h"
#include "tests/support/nginx_server.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::WriteFile;

class RecordingView : public IMainView {
 public:
  void SetStatusText(const std::string& text) override { statuses.push_back(text); }
  void SetSpeedText(const std::string& text) override { speed = text; }
  void SetTimeText(const std::string& text) override { time = text; }
  void SetSizeText(const std::string& text) override { size = text; }
  void SetVersionTexts(const std::string& c, const std::string& s) override {
    current = c;
    server = s;
  }
  void SetTotalProgress(double value) override { progress = value; }
  void SetSpinner(bool on) override { spinner = on; }
  void SetButtonState(int index, ButtonState state) override { buttons[index] = state; }
  void SetVisible(bool v, bool) override { visible = v; }
  void Minimise() override {}
  bool ChooseFile(const std::string& extension, const std::string& filter, std::string& path) override {
    choices.push_back(extension + " " + filter);
    path = chosen;
    return !chosen.empty();
  }
  platform::MessageBoxAnswer ShowMessage(const std::string& text, const std::string&,
                                         platform::MessageBoxButtons, platform::MessageBoxIcon) override {
    boxes.push_back(text);
    return platform::MessageBoxAnswer::Ok;
  }

  std::vector<std::string> statuses, boxes, choices;
  std::string chosen;  // what the file choice answers; empty: cancelled
  std::string speed = "0kb/s", time = "00:00:00", size = "0.0Mb/0.0Mb", current, server;
  double progress = -1;
  bool spinner = false, visible = false;
  std::map<int, ButtonState> buttons;
};

class PatchDlgHandlersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Enter();
    const int port = testing_support::FreeLoopbackPort();  // nothing listens there
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
    const std::string servers = "<Netcom><UpdateInfoURL>" + url +
                                "</UpdateInfoURL></Netcom><Telecom><UpdateInfoURL>" + url +
                                "</UpdateInfoURL></Telecom>";
    WriteFile("LauncherCfg/NewUpdateCfg.xml",
              "<Root><Version><ClientVersion>1.0</ClientVersion><InnerVersion>1</InnerVersion></Version>"
              "<InternetUpdate>" +
                  servers + "</InternetUpdate><RDTest>" + servers + "</RDTest></Root>");
    WriteFile("LauncherCfg/LauncherFileList.xml", "<Root></Root>");
    WriteFile("LauncherCfg/ClientFileList.xml", "<Root></Root>");
    WriteFile("Config/Bulletin.txt", "news");  // no box for a missing one
    StringTable::Load({{"CONNECT_NETWORK_ERROR", "network error"},
                       {"CUR_VERSION", "current: "},
                       {"LATEST_VERSION", "latest: "},
                       {"UNKNOWN", "unknown"},
                       {"DOWNLOADED_ALLINFO_ERROR", "no update information"},
                       {"UNZIP_MANUALFILE_ERROR", "package not unpacked"},
                       {"MANUAL_PATCH_DIALOG_FILE_FORMAT", "packages|*.xpack"}});
    PatchDlgSettings settings;
    settings.layout = &layout_;
    settings.platformNamesGiven = true;  // no platform
    settings.modulePath = platform::FromNativePath(dir_.path()) + "\\launcher.exe";
    settings.otherArguments = "-ver:3";
    settings.modeOption = "-updatebyplatform";
    Adjust(settings);
    dlg_ = std::make_unique<CPatchDlg>(view_, engine_, settings);
    ASSERT_TRUE(dlg_->Create());
    // The flow is chosen once the lobby content is in.
    ASSERT_TRUE(platform::PumpMessagesUntil([&] { return !dlg_->Lobby().Fetching(); }, 20000));
    if (!ReachesNetworkError()) return;
    ASSERT_TRUE(platform::PumpMessagesUntil([&] { return view_.visible; }, 20000)) << "network error shows";
    ASSERT_TRUE(dlg_->NetworkError());
    EXPECT_EQ(view_.statuses.back(), "network error");
    EXPECT_EQ(view_.current, "current: 1.0");
    EXPECT_EQ(view_.server, "latest: unknown");
    // What the start showed; the tests look at what follows.
    startBoxes_.swap(view_.boxes);
  }
  std::string ModuleLog() const {
    return testing_support::ReadFile(dir_ / ("LauncherCfg/PatchTemp/" + engine_.GetModuleLogName()));
  }
  // Changes the window's settings before it is made.
  virtual void Adjust(PatchDlgSettings&) {}
  virtual bool ReachesNetworkError() const { return true; }
  void TearDown() override {
    dlg_.reset();
    platform::PumpMessagesUntil([&] { return engine_.LiveStageThreads() == 0; }, 20000);
    StringTable::Load({});
  }

  void Send(uint32_t message, platform::WParam w = 0, platform::LParam l = 0) {
    platform::SendMessage(dlg_->Window(), message, w, l);
  }
  void CopyData(uint32_t kind, const std::string& bytes) {
    platform::CopyDataStruct data;
    data.dwData = kind;
    data.cbData = static_cast<uint32_t>(bytes.size());
    data.lpData = bytes.data();
    Send(platform::WM_COPYDATA, 0, reinterpret_cast<platform::LParam>(&data));
  }

  app_test::IsolatedUserFolders folders_;
  testing_support::TempDir dir_;
  Layout layout_;
  std::vector<std::string> startBoxes_;
  CUpdateModule engine_;
  RecordingView view_;
  std::unique_ptr<CPatchDlg> dlg_;
};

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
// buttons, and the chosen path is the one a restart passes on.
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
      EXPECT_TRUE(engine_.IsPackageMode());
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
  EXPECT_TRUE(engine_.IsPackageMode());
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
    layout_.values.fullPackageUrl = "http://127.0.0.1:1/full.7z";
  }
};

TEST_F(FullPackageHandlersTest, AFullPackageNamedByTheLayoutIsRefusedAloud) {
  EXPECT_EQ(startBoxes_, std::vector<std::string>{patch_dlg_texts::kFullPackageNotSupported});
  EXPECT_NE(ModuleLog().find("http://127.0.0.1:1/full.7z not applied"), std::string::npos) << ModuleLog();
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
