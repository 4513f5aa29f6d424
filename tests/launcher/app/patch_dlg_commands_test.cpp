// The buttons' commands, sent to the window as the buttons post them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "launcher/app/patch_dlg_texts.h"
#include "launcher/update/fetcher_contract.h"
#include "platform/window.h"
#include "tests/launcher/app/patch_dlg_fixture.h"

namespace {

using namespace patch_dlg_test;
namespace texts = patch_dlg_texts;

// Gives button 3 a link, button 10 a confirm text and two lobby buttons links, so the commands
// have something to act on.
class PatchDlgCommandsTest : public PatchDlgHandlersTest {
 protected:
  void Adjust(PatchDlgSettings&) override {
    LayoutButton link;
    link.url = "http://127.0.0.1:9/home/";
    layout_.values.buttons[3] = link;
    LayoutButton cancel;
    cancel.confirmText = "really stop the update?";
    layout_.values.buttons[10] = cancel;
    for (const char* url : {"http://127.0.0.1:9/activity/", "http://127.0.0.1:9/shop/"}) {
      LayoutButton lobby;
      lobby.url = url;
      layout_.values.lobbyButtons.push_back(lobby);
    }
  }
  // The button number goes in WParam, the way the buttons post WM_COMMAND.
  void Command(int number) { Send(platform::WM_COMMAND, static_cast<platform::WParam>(number)); }
};

// A window titled as the downloader's, recording what it is sent.
class DownloaderWindow {
 public:
  DownloaderWindow() {
    // The window carries the downloader's title, so the dialog treats it as a running downloader
    // and sends it messages.
    handle_ = platform::CreateWindow(
        "FetcherTestClass", fetcher::kWindowTitle,
        [this](platform::WindowHandle, uint32_t message, platform::WParam, platform::LParam) {
          messages.push_back(message);
          return platform::LResult(0);
        });
  }
  ~DownloaderWindow() { platform::DestroyWindow(handle_); }
  std::vector<uint32_t> messages;

 private:
  platform::WindowHandle handle_ = 0;
};

TEST_F(PatchDlgCommandsTest, CloseButtonLeavesTheClosingToARunningDownloader) {
  {
    DownloaderWindow downloader;
    Command(1);
    // With a downloader present, Close only asks it to stop with FM_STOP.
    EXPECT_EQ(downloader.messages, std::vector<uint32_t>{FM_STOP});
    EXPECT_FALSE(dlg_->IsClosed()) << "the downloader answers first";
    // The dialog closes once the downloader replies with FM_CLOSE_LAUNCHER.
    Send(FM_CLOSE_LAUNCHER);
    EXPECT_TRUE(dlg_->IsClosed());
  }
}

TEST_F(PatchDlgCommandsTest, CloseButtonWithoutDownloaderClosesAtOnce) {
  Command(1);
  EXPECT_TRUE(dlg_->IsClosed());
}

// Button 10 asks first, with the window hidden while the box is up.
TEST_F(PatchDlgCommandsTest, CancelButtonClosesOnlyWhenConfirmed) {
  // The box shows the layout's confirm text under the reminder title. The window is hidden while
  // the box is up and shown again afterwards.
  view_.answer = platform::MessageBoxAnswer::No;
  Command(10);
  EXPECT_EQ(view_.boxes, std::vector<std::string>{"really stop the update?"});
  EXPECT_EQ(view_.boxTitles.back(), texts::kReminderTitle);
  EXPECT_FALSE(view_.visibleDuringBox);
  EXPECT_TRUE(view_.visible) << "shown again after No";
  EXPECT_FALSE(dlg_->IsClosed());

  view_.answer = platform::MessageBoxAnswer::Yes;
  Command(10);
  EXPECT_TRUE(dlg_->IsClosed());
}

TEST_F(PatchDlgCommandsTest, OrganiseButtonAsksAndIsNotLeftPressed) {
  struct Row {
    platform::MessageBoxAnswer answer;
    bool organises;
  } rows[] = {{platform::MessageBoxAnswer::No, false}, {platform::MessageBoxAnswer::Yes, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.organises ? "Yes" : "No");
    view_.answer = row.answer;
    // Counting the statuses first lets the check look only at those this press added.
    const size_t statuses = view_.statuses.size();
    Command(12);
    EXPECT_EQ(view_.boxes.back(), texts::kOrganiseQuestion);
    EXPECT_FALSE(view_.visibleDuringBox);
    EXPECT_TRUE(view_.visible);
    EXPECT_NE(view_.buttons[12], ButtonState::Pressed) << "a pressed button fires again on a pointer move";
    // Organising starts only after Yes, which shows up as the starting status among the new ones.
    const bool started = std::find(view_.statuses.begin() + statuses, view_.statuses.end(),
                                   std::string(texts::kOrganiseStarting)) != view_.statuses.end();
    EXPECT_EQ(started, row.organises);
  }
}

TEST_F(PatchDlgCommandsTest, MinimiseHoldsPaintingUntilTheApplicationIsActiveAgain) {
  // Button 2 minimises once and sets the minimised flag. A WM_ACTIVATEAPP with a non-zero WParam
  // clears the flag again.
  Command(2);
  EXPECT_EQ(view_.minimised, 1);
  EXPECT_TRUE(view_.flags.minimised);
  EXPECT_TRUE(view_.flags.ready);
  Send(platform::WM_ACTIVATEAPP, 1);
  EXPECT_FALSE(view_.flags.minimised);
}

// Button 9 is the update's start: after a network error with the versions
// unknown there is nothing to update from, so the player goes to the game.
TEST_F(PatchDlgCommandsTest, UpdateButtonAfterANetworkErrorGoesToTheGame) {
  Command(9);
  EXPECT_TRUE(dlg_->IsClosed());
}

// Links go to the desktop's opener; a button the layout does not define
// (8, and lobby button 16 of two) opens nothing.
TEST_F(PatchDlgCommandsTest, LinksOpenThroughTheShell) {
  const std::string record = dir_ / "opened.txt";
  // A fake xdg-open, placed first on PATH, appends each URL it is given to opened.txt.
  WriteFile("bin/xdg-open", "#!/bin/sh\necho \"$1\" >> '" + record + "'\n");
  ASSERT_EQ(std::system(("chmod +x '" + (dir_ / "bin/xdg-open") + "'").c_str()), 0);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", ((dir_ / "bin") + ":" + path).c_str(), 1);
  // 8 and 16 are undefined and must open nothing. 3 is the home link and 13 the first lobby link.
  for (int command : {8, 16, 3, 13}) Command(command);
  // Opening may finish after Command returns, so the test polls until two lines are recorded.
  const bool both = platform::PumpMessagesUntil(
      [&] {
        const std::string text = testing_support::ReadFile(record);
        return std::count(text.begin(), text.end(), '\n') >= 2;
      },
      10000);
  // PATH is restored before the assertion, so a failure cannot leave the fake opener in place for
  // later tests.
  setenv("PATH", path.c_str(), 1);
  ASSERT_TRUE(both);
  std::vector<std::string> opened;
  std::string text = testing_support::ReadFile(record);
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    opened.push_back(text.substr(start, end - start));
  // Sorted because the two openings may finish in either order.
  std::sort(opened.begin(), opened.end());
  EXPECT_EQ(opened, (std::vector<std::string>{"http://127.0.0.1:9/activity/", "http://127.0.0.1:9/home/"}));
}

}  // namespace
