// The window's controller in process: a real engine whose update server
// does not answer brings the window to the network error, where it waits;
// tests then send it messages as the downloader, the engine or a button
// would, and read what the view was told.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "launcher/app/patch_dlg.h"
#include "launcher/update/launcher_messages.h"
#include "launcher/update/string_table.h"
#include "platform/message_loop.h"
#include "platform/path.h"
#include "tests/launcher/app/app_test_env.h"
#include "tests/support/nginx_server.h"
#include "tests/support/temp_dir.h"

namespace patch_dlg_test {

using testing_support::WriteFile;

// Stands in for the window's view. Each setter only records what it was given, and tests read
// these fields to see what the dialog told the view; nothing is drawn.
class RecordingView : public IMainView {
 public:
  // Statuses keep their whole history in order. Speed, time and size keep only the latest text.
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
  // Keyed by button index. An index that was never set is absent from the map, so a test that
  // reads it with operator[] inserts a default ButtonState.
  void SetButtonState(int index, ButtonState state) override { buttons[index] = state; }
  // painted turns true on the first show and stays true through later hides, so PaintedOnce
  // reports whether the window was ever visible. The second argument is ignored.
  void SetVisible(bool v, bool) override {
    visible = v;
    painted = painted || v;
  }
  void Minimise() override { ++minimised; }
  void SetFlags(const ViewFlags& value) override { flags = value; }
  // Records the extension and filter joined by a space and hands back `chosen` as the path. It
  // reports success only when `chosen` is non-empty, so an empty `chosen` acts as a cancelled
  // choice.
  bool ChooseFile(const std::string& extension, const std::string& filter, std::string& path) override {
    choices.push_back(extension + " " + filter);
    path = chosen;
    return !chosen.empty();
  }
  platform::MessageBoxAnswer ShowMessage(const std::string& text, const std::string& title,
                                         platform::MessageBoxButtons buttons,
                                         platform::MessageBoxIcon) override {
    // Records text and title, and notes whether the window was visible when the box came. Only
    // Yes/No boxes return the scripted `answer`; every other button set answers Ok.
    boxes.push_back(text);
    boxTitles.push_back(title);
    visibleDuringBox = visible;
    return buttons == platform::MessageBoxButtons::YesNo ? answer : platform::MessageBoxAnswer::Ok;
  }

  // The web page: made as `browserMade` says, ready from the `readyOnAsk`th
  // question on (0: never).
  bool CreateBrowser(const std::string& url, const platform::Rect& area) override {
    browserRequests.push_back(url);
    browserArea = area;
    return browserMade;
  }
  // Every question is counted, and those asked before the first show are also counted separately.
  // With readyOnAsk 3, the first two asks answer false and the third and later answer true; with
  // readyOnAsk 0 it never answers true.
  bool BrowserReady() override {
    ++readyAsks;
    if (!painted) ++readyAsksBeforePaint;
    return readyOnAsk > 0 && readyAsks >= readyOnAsk;
  }
  void ShowBrowser(const platform::Rect& repaintArea) override { browserShown.push_back(repaintArea); }
  bool PaintedOnce() const override { return painted; }

  std::vector<std::string> browserRequests;
  platform::Rect browserArea;
  std::vector<platform::Rect> browserShown;
  bool browserMade = true, painted = false;
  int readyOnAsk = 1, readyAsks = 0, readyAsksBeforePaint = 0;
  std::vector<std::string> statuses, boxes, boxTitles, choices;
  platform::MessageBoxAnswer answer = platform::MessageBoxAnswer::Yes;  // of Yes/No boxes
  bool visibleDuringBox = true;
  int minimised = 0;
  ViewFlags flags;
  std::string chosen;  // what the file choice answers; empty: cancelled
  // Empty, as a view starts: the window gives their first texts.
  std::string speed, time, size, current, server;
  // -1 lies outside any fraction, so a test can tell that no progress was ever set.
  double progress = -1;
  bool spinner = false, visible = false;
  std::map<int, ButtonState> buttons;
};

// Builds a working folder whose update configuration points both servers at an unused loopback
// port. It then creates the real dialog over the recording view and a real engine, and pumps
// messages until the lobby fetch ends. By default it also waits until the window shows the network
// error, checking its status and version texts.
class PatchDlgHandlersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Enter();
    // The port is found free and left unbound, so every update request sent to it fails.
    const int port = testing_support::FreeLoopbackPort();  // nothing listens there
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
    const std::string servers = "<Netcom><UpdateInfoURL>" + url +
                                "</UpdateInfoURL></Netcom><Telecom><UpdateInfoURL>" + url +
                                "</UpdateInfoURL></Telecom>";
    // The same unreachable server list is written under both InternetUpdate and RDTest, so the
    // outcome does not depend on which section the engine reads.
    WriteFile("LauncherCfg/NewUpdateCfg.xml",
              "<Root><Version><ClientVersion>1.0</ClientVersion><InnerVersion>1</InnerVersion></Version>"
              "<InternetUpdate>" +
                  servers + "</InternetUpdate><RDTest>" + servers + "</RDTest></Root>");
    WriteFile("LauncherCfg/LauncherFileList.xml", "<Root></Root>");
    WriteFile("LauncherCfg/ClientFileList.xml", "<Root></Root>");
    WriteFile("Config/Bulletin.txt", "news");  // no box for a missing one
    // These keys resolve to the short texts the tests compare against; TearDown loads an empty
    // table so no later test sees them.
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
    // Adjust runs before the dialog is built, so a subclass's changes reach its constructor and
    // Create.
    Adjust(settings);
    dlg_ = std::make_unique<CPatchDlg>(view_, engine_, settings);
    ASSERT_TRUE(dlg_->Create());
    // The flow is chosen once the lobby content is in.
    ASSERT_TRUE(platform::PumpMessagesUntil([&] { return !dlg_->Lobby().Fetching(); }, 20000));
    // Fixtures whose start takes another path return here and check the window themselves.
    if (!ReachesNetworkError()) return;
    ASSERT_TRUE(platform::PumpMessagesUntil([&] { return view_.visible; }, 20000)) << "network error shows";
    ASSERT_TRUE(dlg_->NetworkError());
    EXPECT_EQ(view_.statuses.back(), "network error");
    EXPECT_EQ(view_.current, "current: 1.0");
    EXPECT_EQ(view_.server, "latest: unknown");
    // What the start showed; the tests look at what follows.
    startBoxes_.swap(view_.boxes);
  }
  // Reads the engine's log, under the file name the engine reports, from the PatchTemp folder.
  std::string ModuleLog() const {
    return testing_support::ReadFile(dir_ / ("LauncherCfg/PatchTemp/" + engine_.GetModuleLogName()));
  }
  // Changes the window's settings before it is made.
  virtual void Adjust(PatchDlgSettings&) {}
  virtual bool ReachesNetworkError() const { return true; }
  // The dialog is destroyed first, then messages are pumped for up to 20 s until no engine stage
  // thread is live, and only then is the string table emptied.
  void TearDown() override {
    dlg_.reset();
    platform::PumpMessagesUntil([&] { return engine_.LiveStageThreads() == 0; }, 20000);
    StringTable::Load({});
  }

  void Send(uint32_t message, platform::WParam w = 0, platform::LParam l = 0) {
    platform::SendMessage(dlg_->Window(), message, w, l);
  }
  // The structure points into `bytes` without copying them; the size is the string's length, so a
  // truncated string yields a short record.
  void CopyData(uint32_t kind, const std::string& bytes) {
    platform::CopyDataStruct data;
    data.dwData = kind;
    data.cbData = static_cast<uint32_t>(bytes.size());
    data.lpData = bytes.data();
    Send(platform::WM_COPYDATA, 0, reinterpret_cast<platform::LParam>(&data));
  }

  // Members are destroyed in reverse order: dlg_ goes before the view_ and engine_ it was given,
  // and dir_ and folders_ go last.
  app_test::IsolatedUserFolders folders_;
  testing_support::TempDir dir_;
  Layout layout_;
  std::vector<std::string> startBoxes_;
  CUpdateModule engine_;
  RecordingView view_;
  std::unique_ptr<CPatchDlg> dlg_;
};

}  // namespace patch_dlg_test
