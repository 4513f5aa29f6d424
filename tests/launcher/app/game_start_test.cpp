/*
 * Tests the game-start helpers against a fake client program. Each test works in a fresh temporary
 * folder, and environment variables point the fake client's record file into that folder.
 * StartGame launches a copy of the fake client, and the test then reads back the arguments the
 * client recorded. IsClientRunning and WaitClientWindowClosed look for the client's window class,
 * so they also see a client started some other way. TearDown closes any client window still open,
 * so a failed test does not leave one behind for the next.
 */
#include "launcher/app/game_start.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "platform/message_loop.h"
#include "platform/process.h"
#include "platform/window.h"
#include "tests/launcher/app/app_test_env.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;

class GameStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The relative path "Game\\Tarn.exe" passed to StartGame is expected to resolve inside this
    // folder, which is where InstallGame puts the copy.
    dir_.Enter();
    setenv("FAKE_CLIENT_RECORD", (dir_ / "client.rec").c_str(), 1);
    // 20 s outlives the 10 s waits below, so the client never exits on its own before the test
    // closes it.
    setenv("FAKE_CLIENT_LIFETIME_MS", "20000", 1);
  }
  void TearDown() override {
    if (platform::WindowHandle client = platform::FindWindow(kClientWindowClass, nullptr)) {
      // Posted rather than sent, so teardown does not block on a client that has stopped
      // answering.
      platform::PostMessage(client, platform::WM_CLOSE, 0, 0);
    }
    unsetenv("FAKE_CLIENT_RECORD");
    unsetenv("FAKE_CLIENT_LIFETIME_MS");
  }

  // The game program in the layout's relative form, a copy of the fake client.
  void InstallGame() {
    mkdir((dir_ / "Game").c_str(), 0755);
    const std::string copy = "cp " + app_test::BinDir() + "/fake_client " + (dir_ / "Game/Tarn.exe");
    // A failed ASSERT here only returns from InstallGame; the calling test goes on.
    ASSERT_EQ(std::system(copy.c_str()), 0);
  }

  std::vector<std::string> RecordLines() {
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(dir_ / "client.rec"));
    // One entry per record line, without the line end.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  app_test::IsolatedUserFolders folders_;
  TempDir dir_;
};

TEST_F(GameStartTest, StartsTheGameWithItsParameterAndTheOtherArguments) {
  InstallGame();
  EXPECT_FALSE(IsClientRunning());
  // The fake client records one "arg" line per argument: the fixed game parameter first, then
  // "-ver:1.2" and "zone=3" as separate arguments, split at the space.
  ASSERT_TRUE(StartGame("Game\\Tarn.exe", "-ver:1.2 zone=3", "launcher"));
  ASSERT_TRUE(platform::PumpMessagesUntil([] { return IsClientRunning(); }, 10000));
  platform::WindowHandle client = platform::FindWindow(kClientWindowClass, nullptr);
  // Sent, not posted, so the close has been handled before the wait below starts.
  platform::SendMessage(client, platform::WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitClientWindowClosed(10000));
  EXPECT_FALSE(IsClientRunning());
  std::vector<std::string> lines = RecordLines();
  // Guards the indexing below.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "arg LauncherShellExecuteGame");
  EXPECT_EQ(lines[1], "arg -ver:1.2");
  EXPECT_EQ(lines[2], "arg zone=3");
}

TEST_F(GameStartTest, WithoutOtherArgumentsOnlyTheGameParameter) {
  InstallGame();
  ASSERT_TRUE(StartGame("Game\\Tarn.exe", "", "launcher"));
  // The "ready " line follows the arguments, so waiting for it means every argument has already
  // been recorded.
  ASSERT_TRUE(platform::PumpMessagesUntil(
      [&] { return ReadFile(dir_ / "client.rec").find("ready ") != std::string::npos; }, 10000));
  std::vector<std::string> lines = RecordLines();
  EXPECT_EQ(lines[0], "arg LauncherShellExecuteGame");
  // rfind with position 0 is a prefix test; "ready" coming second shows that an empty argument
  // string adds no argument.
  EXPECT_EQ(lines[1].rfind("ready ", 0), 0u);
}

TEST_F(GameStartTest, MissingOrUnconfiguredGame) {
  std::vector<platform::MessageBoxRequest> boxes;
  platform::ScopedMessageBoxHandler recorder([&](const platform::MessageBoxRequest& box) {
    boxes.push_back(box);
    return platform::MessageBoxAnswer::Ok;
  });
  // A configured but absent program makes StartGame fail and show exactly one OK box, with the
  // path as its text and the third argument as its title.
  EXPECT_FALSE(StartGame("..\\Bin\\Missing.exe", "", "launcher"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "..\\Bin\\Missing.exe");
  EXPECT_EQ(boxes[0].title, "launcher");
  EXPECT_EQ(boxes[0].buttons, platform::MessageBoxButtons::Ok);

  EXPECT_TRUE(StartGame("", "-x", "launcher")) << "no game configured counts as started";
  // Still one box: the empty path showed none.
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(GameStartTest, ClientWindowOfAnotherProcessIsSeen) {
  platform::Process client;
  // Started directly, not through StartGame, so finding it proves detection by window alone.
  ASSERT_TRUE(client.Start(app_test::BinDir() + "/fake_client", {}));
  ASSERT_TRUE(platform::PumpMessagesUntil([] { return IsClientRunning(); }, 10000));
  // A 50 ms wait must time out while the window is still open.
  EXPECT_FALSE(WaitClientWindowClosed(50)) << "still open";
  platform::PostMessage(platform::FindWindow(kClientWindowClass, nullptr), platform::WM_CLOSE, 0, 0);
  int code = -1;
  ASSERT_EQ(client.WaitForExit(10000, &code), platform::Process::Wait::Exited);
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(IsClientRunning());
}

}  // namespace
