// The version check by launch mode, as the player and the platform see it:
// game started or not, the platform's records, the window shown or not.
#include "tests/launcher/app/launcher_e2e_support.h"

namespace {

using e2e::LauncherE2eTest;
using e2e::Utf8;
using testing_support::ReadFile;
using testing_support::WriteFile;

// "比对结果(最新)", "比对结果(需要更新)", "启动游戏成功"
const std::string kUpToDate = Utf8("\xB1\xC8\xB6\xD4\xBD\xE1\xB9\xFB(\xD7\xEE\xD0\xC2)");
const std::string kNeedUpdate = Utf8("\xB1\xC8\xB6\xD4\xBD\xE1\xB9\xFB(\xD0\xE8\xD2\xAA\xB8\xFC\xD0\xC2)");
const std::string kGameStarted = Utf8("\xC6\xF4\xB6\xAF\xD3\xCE\xCF\xB7\xB3\xC9\xB9\xA6");
const char kNewVersion[] = "2026.12.02.1";

// With only the installed version published, normal mode replies to the platform, starts the game
// with the launcher's arguments and exits 0 without showing its window.
TEST_F(LauncherE2eTest, NoUpdateInNormalModeStartsTheGameWithoutShowingTheWindow) {
  Publish(e2e::kInstalledVersion, 1);
  StartPlatform();
  EXPECT_EQ(Launch("-ver:3"), 0) << Log();
  EXPECT_NE(Log().find(kUpToDate), std::string::npos) << Log();
  EXPECT_NE(Log().find(kGameStarted), std::string::npos) << Log();
  EXPECT_EQ(Log().find("main window shown"), std::string::npos) << Log();
  // The launcher may exit before the client has recorded its arguments, so the test waits for the
  // client.
  ASSERT_TRUE(platform::PumpMessagesUntil([&] { return GameStarted(); }, 10000)) << ClientRecord();
  EXPECT_NE(ClientRecord().find("arg -ver:3"), std::string::npos) << ClientRecord();
  // "已是最新版本，正在启动游戏", the sample layout's CLICK_START_BTN
  EXPECT_NE(Stderr().find("\xE5\xB7\xB2\xE6\x98\xAF\xE6\x9C\x80\xE6\x96\xB0"), std::string::npos) << Stderr();
  // The launcher reports by copy-data messages to the platform window, which the fake platform
  // records.
  ASSERT_TRUE(WaitPlatformRecords(1));
  EXPECT_EQ(PlatformRecords(),
            std::vector<std::string>{Record(
                kCheckVersionReply,
                BuildCheckVersionReply(82, e2e::kInstalledVersion, e2e::kInstalledVersion, e2e::kCaption))});
}

// Version 1 is installed and version 2 published, so the reply carries both versions and the
// launcher closes without starting the game or showing its window.
TEST_F(LauncherE2eTest, UpdateNeededInCheckVersionModeRepliesAndCloses) {
  Publish(e2e::kInstalledVersion, 1);
  Publish(kNewVersion, 2);
  StartPlatform();
  EXPECT_EQ(Launch("-checkversion"), 0) << Log();
  EXPECT_NE(Log().find(kNeedUpdate), std::string::npos) << Log();
  ASSERT_TRUE(WaitPlatformRecords(1));
  EXPECT_EQ(PlatformRecords(), std::vector<std::string>{Record(
                                   kCheckVersionReply, BuildCheckVersionReply(82, e2e::kInstalledVersion,
                                                                              kNewVersion, e2e::kCaption))});
  EXPECT_FALSE(GameStarted());
  // The tally output must not contain the marker this test takes for a client list fetch:
  // check-version mode stops after comparing versions.
  EXPECT_EQ(Tally().find("~0~3210~0~"), std::string::npos) << "no client list fetched";
  EXPECT_EQ(Log().find("main window shown"), std::string::npos);
}

// With nothing to update, platform-driven mode sends a success result carrying equal versions and
// does not start the game.
TEST_F(LauncherE2eTest, NoUpdateByPlatformSendsSuccessAndLeavesTheGame) {
  Publish(e2e::kInstalledVersion, 1);
  StartPlatform();
  EXPECT_EQ(Launch("-updatebyplatform"), 0) << Log();
  ASSERT_TRUE(WaitPlatformRecords(1));
  EXPECT_EQ(PlatformRecords(),
            std::vector<std::string>{Record(
                kUpdateResult, BuildUpdateResult(82, true, e2e::kInstalledVersion, e2e::kInstalledVersion))});
  EXPECT_FALSE(GameStarted());
}

// No server answers: each mode's answer to a network error.
TEST_F(LauncherE2eTest, NetworkErrorByMode) {
  // With the server stopped, every mode's reply carries an empty latest version.
  server_.Stop();
  StartPlatform();
  struct Row {
    const char* name;
    const char* arguments;
    std::vector<std::string> records;
    bool staysOpen;
  } rows[] = {
      {"normal: reply, the window shows and waits",
       "",
       {Record(kCheckVersionReply, BuildCheckVersionReply(82, e2e::kInstalledVersion, "", e2e::kCaption))},
       true},
      {"check version: reply, closes",
       "-checkversion",
       {Record(kCheckVersionReply, BuildCheckVersionReply(82, e2e::kInstalledVersion, "", e2e::kCaption))},
       false},
      {"by platform: failure result, closes",
       "-updatebyplatform",
       {Record(kUpdateResult, BuildUpdateResult(82, false, e2e::kInstalledVersion, ""))},
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The platform peer runs for the whole test, so its records pile up across rows; counting from
    // `before` picks out this row's.
    const size_t before = PlatformRecords().size();
    StartLauncher(row.arguments);
    // Only normal mode keeps its window open, showing the network error until it is closed the way
    // a player would close it.
    if (row.staysOpen) {
      ASSERT_TRUE(WaitForLog("main window shown")) << Log();
      // "连接更新服务器失败", the sample layout's CONNECT_NETWORK_ERROR
      EXPECT_NE(Stderr().find("\xE8\xBF\x9E\xE6\x8E\xA5\xE6\x9B\xB4\xE6\x96\xB0"), std::string::npos)
          << Stderr();
      CloseLauncherWindow();
    }
    EXPECT_EQ(WaitLauncher(), 0) << Log();
    // Waiting for the count matters because the records file may be written after the launcher
    // exits.
    ASSERT_TRUE(WaitPlatformRecords(before + row.records.size()));
    std::vector<std::string> records = PlatformRecords();
    EXPECT_EQ(std::vector<std::string>(records.begin() + before, records.end()), row.records);
    EXPECT_FALSE(GameStarted());
  }
}

// A layout with no string table makes the launcher exit with code 255 before it shows a window or
// sends any request.
TEST_F(LauncherE2eTest, LayoutWithoutStringTableEndsBeforeTheWindow) {
  WriteFile(Bin() + "/LauncherCfg/NewLauncherCfg.xml", "<root><lineSelectDlg/></root>");
  EXPECT_EQ(Launch(""), 255);
  EXPECT_NE(Log().find("has no stringtable element"), std::string::npos) << Log();
  EXPECT_EQ(server_.AccessLog(), "") << "nothing was asked of the server";
  EXPECT_FALSE(GameStarted());
}

}  // namespace
