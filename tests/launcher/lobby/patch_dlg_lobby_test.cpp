// The lobby content at the window's start: the downloads run while the
// window serves its messages; a slow lobby shows the window with the group's
// status text; the bulletin is read after them and the update check follows.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "launcher/app/lobby_texts.h"
#include "launcher/app/patch_dlg.h"
#include "launcher/update/string_table.h"
#include "platform/message_loop.h"
#include "platform/path.h"
#include "tests/launcher/app/app_test_env.h"
#include "tests/launcher/lobby/lobby_test_support.h"
#include "tests/support/hostile_server.h"
#include "tests/support/nginx_server.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::WriteFile;

// Records what the window was told, in order.
class EventView : public IMainView {
 public:
  void SetStatusText(const std::string& text) override { events.push_back("status " + text); }
  void SetSpeedText(const std::string&) override {}
  void SetTimeText(const std::string&) override {}
  void SetSizeText(const std::string&) override {}
  void SetVersionTexts(const std::string&, const std::string&) override {}
  void SetTotalProgress(double) override {}
  void SetSpinner(bool) override {}
  void SetButtonState(int, ButtonState) override {}
  void SetVisible(bool visible, bool) override {
    events.push_back(visible ? "shown" : "hidden");
    shown = visible;
  }
  void Minimise() override {}
  bool ChooseFile(const std::string&, const std::string&, std::string&) override { return false; }
  platform::MessageBoxAnswer ShowMessage(const std::string& text, const std::string& title,
                                         platform::MessageBoxButtons, platform::MessageBoxIcon) override {
    events.push_back("box " + text + " / " + title);
    return platform::MessageBoxAnswer::Ok;
  }
  // Position of the first event equal to `event`; events.size() when none.
  size_t Find(const std::string& event) const {
    return static_cast<size_t>(std::find(events.begin(), events.end(), event) - events.begin());
  }

  std::vector<std::string> events;
  bool shown = false;
};

class PatchDlgLobbyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lobby_test::LauncherLogFile();
    dir_.Enter();
    // An update server that refuses: the check ends in the network error.
    const std::string url = "http://127.0.0.1:" + std::to_string(testing_support::FreeLoopbackPort()) + "/";
    WriteFile("LauncherCfg/NewUpdateCfg.xml", app_test::UpdateCfg("1.0", 1, url));
    WriteFile("LauncherCfg/LauncherFileList.xml", "<Root></Root>");
    WriteFile("LauncherCfg/ClientFileList.xml", "<Root></Root>");
    StringTable::Load({{"CONNECT_NETWORK_ERROR", "network error"},
                       {"DOWNLOAD_BULLETIN", "bulletin"},
                       {"DOWNLOAD_lobbylayout", "lobby layout"},
                       {"DOWNLOAD_ShopRecommend", "shop"},
                       {"DOWNLOAD_ActivityList", "activities"}});
    settings_.layout = &layout_;
    settings_.platformNamesGiven = true;
    settings_.modulePath = platform::FromNativePath(dir_.path()) + "\\launcher.exe";
  }
  void TearDown() override {
    dlg_.reset();
    platform::PumpMessagesUntil([&] { return engine_.LiveStageThreads() == 0; }, 20000);
    StringTable::Load({});
  }
  void Start() {
    dlg_ = std::make_unique<CPatchDlg>(view_, engine_, settings_);
    ASSERT_TRUE(dlg_->Create());
  }
  bool PumpUntilNetworkError() {
    return platform::PumpMessagesUntil([&] { return dlg_->NetworkError() || dlg_->IsClosed(); }, 60000);
  }

  app_test::IsolatedUserFolders folders_;
  testing_support::TempDir dir_;
  Layout layout_;
  PatchDlgSettings settings_;
  CUpdateModule engine_;
  EventView view_;
  std::unique_ptr<CPatchDlg> dlg_;
};

// Every source on a server that accepts and never answers. The window's
// start does not wait for them: the window shows with the first group's text
// while the requests are open (as many at once as the server may have
// connections), and once their one wait is over the bulletin is read and the
// check runs.
TEST_F(PatchDlgLobbyTest, ASilentLobbyServerShowsTheWindowAndHoldsTheStartOneWait) {
  testing_support::HostileServer silent("silent");
  ASSERT_TRUE(silent.running());
  lobby_test::PointEverySourceAt(layout_.values, [&](const std::string& path) { return silent.Url(path); });
  // Long enough past the window's own delay that it shows while they run.
  settings_.lobbyTimeLimits = {120000, 4 * kLobbyShowAfterMs};
  Start();
  EXPECT_TRUE(dlg_->Lobby().Fetching()) << "initialisation does not wait for the lobby";
  ASSERT_TRUE(PumpUntilNetworkError());
  ASSERT_TRUE(dlg_->NetworkError());

  const auto& events = view_.events;
  const size_t shown = view_.Find("shown");
  ASSERT_LT(shown, events.size());
  ASSERT_GT(shown, 0u);
  EXPECT_EQ(events[shown - 1], "status bulletin") << "shown while the first group runs";
  const size_t box =
      view_.Find(std::string("box ") + lobby_texts::kBulletinMissing + " / " + lobby_texts::kErrorTitle);
  const size_t error = view_.Find("status network error");
  EXPECT_LT(view_.Find("status activities"), box) << "the bulletin is read after the downloads";
  EXPECT_LT(box, error) << "and before the check";
  EXPECT_LT(error, events.size());
  EXPECT_EQ(silent.Requests(), CINetDownLoadGroup::kMaxHostConnections);
  EXPECT_EQ(silent.MostOpen(), CINetDownLoadGroup::kMaxHostConnections) << silent.Log();
}

// The player closes the window while the lobby still loads: the downloads
// stop with it instead of holding the process for their time-out.
TEST_F(PatchDlgLobbyTest, ClosingTheWindowStopsTheLobbyDownloads) {
  testing_support::HostileServer silent("silent");
  ASSERT_TRUE(silent.running());
  lobby_test::PointEverySourceAt(layout_.values, [&](const std::string& path) { return silent.Url(path); });
  settings_.lobbyTimeLimits = {600000, 600000};
  Start();
  ASSERT_TRUE(platform::PumpMessagesUntil(
      [&] { return silent.Requests() == CINetDownLoadGroup::kMaxHostConnections; }, 60000));
  platform::SendMessage(dlg_->Window(), platform::WM_CLOSE, 0, 0);
  EXPECT_TRUE(dlg_->IsClosed());
  auto gone = std::async(std::launch::async, [&] { dlg_.reset(); });
  // Far below the downloads' own limits: only the stop ends them in time.
  ASSERT_EQ(gone.wait_for(std::chrono::seconds(60)), std::future_status::ready);
}

// A lobby that answers at once keeps the window hidden until the check says
// otherwise; the bulletin's box shows only for a player, never in a
// platform's unattended run.
struct BulletinRow {
  const char* name;
  int launchMode;
  bool served;
  bool box;
};

void PrintTo(const BulletinRow& row, std::ostream* out) { *out << row.name; }

class BulletinAtStartTest : public PatchDlgLobbyTest, public ::testing::WithParamInterface<BulletinRow> {};

TEST_P(BulletinAtStartTest, TheBulletinIsReadOnceTheFilesAreIn) {
  const BulletinRow& row = GetParam();
  testing_support::NginxServer server;
  server.Put("lobby/bulletin.txt", "first\r\nsecond");
  layout_.values.bulletinUrl = row.served ? server.Url("/lobby/bulletin.txt") : "";
  settings_.launchMode = row.launchMode;
  Start();
  ASSERT_TRUE(PumpUntilNetworkError());
  const std::string box =
      std::string("box ") + lobby_texts::kBulletinMissing + " / " + lobby_texts::kErrorTitle;
  EXPECT_EQ(view_.Find(box) < view_.events.size(), row.box);
  EXPECT_EQ(dlg_->Lobby().BulletinText().size(), row.served ? 2u : 0u);
  const size_t error = view_.Find("status network error");
  EXPECT_LT(view_.Find("status bulletin"), error);
  EXPECT_LT(error, view_.events.size());
  EXPECT_GT(view_.Find("shown"), error) << "hidden while the lobby loads";
}

INSTANTIATE_TEST_SUITE_P(Modes, BulletinAtStartTest,
                         ::testing::Values(BulletinRow{"served", 0, true, false},
                                           BulletinRow{"missing_player", 0, false, true},
                                           BulletinRow{"missing_check_version", 1, false, false},
                                           BulletinRow{"missing_update_by_platform", 2, false, false}),
                         [](const ::testing::TestParamInfo<BulletinRow>& info) { return info.param.name; });

}  // namespace
