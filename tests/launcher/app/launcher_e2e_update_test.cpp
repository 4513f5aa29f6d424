// The update after the check: the client list, the downloader program (the
// real one, or the fake one for records a real one never sends), and the end
// of the chain.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/launcher/app/launcher_e2e_support.h"

namespace {

using e2e::LauncherE2eTest;
using e2e::Utf8;
using testing_support::ReadFile;
using testing_support::WriteFile;

const char kNewVersion[] = "2026.12.02.1";
// "更新成功", "需要更新的Client文件个数:"
const std::string kUpdateSucceeded = Utf8("\xB8\xFC\xD0\xC2\xB3\xC9\xB9\xA6");
const std::string kClientFilesLine = Utf8(
    "\xD0\xE8\xD2\xAA\xB8\xFC\xD0\xC2\xB5\xC4"
    "Client\xCE\xC4\xBC\xFE\xB8\xF6\xCA\xFD:");

class UpdateTest : public LauncherE2eTest {
 protected:
  void SetUp() override {
    LauncherE2eTest::SetUp();
    Publish(e2e::kInstalledVersion, 1);
    Publish(kNewVersion, 2);
  }

  // Usage report codes in the order "tally.dll" got them.
  std::vector<int> Codes() const {
    std::vector<int> codes;
    const std::string text = Tally();
    for (size_t pos = 0; (pos = text.find("~0~", pos)) != std::string::npos; pos = text.find('\n', pos)) {
      codes.push_back(std::atoi(text.c_str() + pos + 3));
    }
    return codes;
  }
  bool CodesInOrder(const std::vector<int>& wanted) const {
    std::vector<int> codes = Codes();
    size_t at = 0;
    for (int code : codes)
      if (at < wanted.size() && code == wanted[at]) ++at;
    return at == wanted.size();
  }
  // The bytes to download, as the engine logged them.
  uint32_t TotalBytes() const {
    const std::string log = Log();
    const size_t line = log.find(kClientFilesLine);
    if (line == std::string::npos) return 0;
    const size_t size = log.find(':', log.find(' ', line));
    return static_cast<uint32_t>(std::strtoul(log.c_str() + size + 1, nullptr, 10));
  }
};

// The real downloader fetches the published files; the chain ends in the
// game's start (normal mode) or the platform's result (by platform).
TEST_F(UpdateTest, RealDownloaderRunsTheChainToItsEnd) {
  Copy("Fetcher.exe", "Fetcher.exe");
  StartPlatform();
  struct Row {
    const char* name;
    const char* arguments;
    bool gameStarted;
    bool shown;
  } rows[] = {
      // First: a game started by the other row would stop the launcher.
      {"by platform", "-updatebyplatform", false, false},
      {"normal mode", "", true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    InstallFirstVersion();  // the row before committed the new version
    std::remove((Bin() + "/log/launcher.l").c_str());
    std::remove((dir_ / "tally.txt").c_str());
    std::remove((dir_ / "client.txt").c_str());
    const size_t before = PlatformRecords().size();
    EXPECT_EQ(Launch(row.arguments), 0) << Log();
    EXPECT_NE(Log().find(kUpdateSucceeded), std::string::npos) << Log();
    EXPECT_GT(TotalBytes(), 500000u) << Log();
    EXPECT_TRUE(CodesInOrder({3009, 3210, 3220, 3230, 3239, 3240, 3249, 3299})) << Tally();
    EXPECT_EQ(Log().find("main window shown") != std::string::npos, row.shown) << Log();
    // Installed and committed: the loose file holds the new version, and so
    // does the installed configuration.
    EXPECT_EQ(ReadFile(Bin() + "/game.dll").rfind(std::string("game library ") + kNewVersion, 0), 0u);
    EXPECT_NE(ReadFile(Bin() + "/LauncherCfg/NewUpdateCfg.xml").find(kNewVersion), std::string::npos);
    platform::PumpMessagesUntil([&] { return GameStarted(); }, row.gameStarted ? 10000 : 500);
    EXPECT_EQ(GameStarted(), row.gameStarted);
    // "正在安装下载的文件...."
    EXPECT_NE(
        Stderr().find(Utf8("\xD5\xFD\xD4\xDA\xB0\xB2\xD7\xB0\xCF\xC2\xD4\xD8\xB5\xC4\xCE\xC4\xBC\xFE....")),
        std::string::npos)
        << Stderr();

    std::vector<std::string> records = PlatformRecords();
    records.erase(records.begin(), records.begin() + before);
    ASSERT_FALSE(records.empty());
    if (row.gameStarted) {
      EXPECT_EQ(records.front(),
                Record(kCheckVersionReply,
                       BuildCheckVersionReply(82, e2e::kInstalledVersion, kNewVersion, e2e::kCaption)));
    } else {
      // The result ends the run; before it only progress reports (how many
      // depends on how fast the loopback transfer is).
      const std::string& result = records.back();
      EXPECT_TRUE(
          result == Record(kUpdateResult, BuildUpdateResult(82, true, e2e::kInstalledVersion, kNewVersion)) ||
          result == Record(kUpdateResult, BuildUpdateResult(82, true, kNewVersion, kNewVersion)))
          << result.substr(0, 40);
      for (size_t i = 0; i + 1 < records.size(); ++i) EXPECT_EQ(records[i].rfind("10026 1060 ", 0), 0u) << i;
    }
  }
}

TEST_F(UpdateTest, MissingDownloaderIsNamedAndTheChainGoesOn) {
  StartLauncher("");
  // "Fetcher.exe不存在，请检查是否被杀毒软件误杀！"
  const std::string missing = Utf8(
      "Fetcher.exe\xB2\xBB\xB4\xE6\xD4\xDA\xA3\xAC\xC7\xEB\xBC\xEC\xB2\xE9\xCA\xC7\xB7\xF1"
      "\xB1\xBB\xC9\xB1\xB6\xBE\xC8\xED\xBC\xFE\xCE\xF3\xC9\xB1\xA3\xA1");
  ASSERT_TRUE(WaitForLog(missing)) << Log();
  // The list is still built and handed over, a second later.
  ASSERT_TRUE(WaitForLog(kClientFilesLine)) << Log();
  EXPECT_TRUE(CodesInOrder({3210, 3219, 3220, 3229})) << Tally();
  EXPECT_NE(Stderr().find("message box] ERROR: " + missing + " [OK]"), std::string::npos) << Stderr();
  EXPECT_NE(Stderr().find(missing + "\n"), std::string::npos) << "the status line";
  CloseLauncherWindow();
  EXPECT_EQ(WaitLauncher(), 0);
  EXPECT_FALSE(GameStarted());
}

// The fake downloader sends what the real one does not: records of every
// size, a quit request, and then the failure that keeps the window open.
TEST_F(UpdateTest, DownloaderRecordsAndQuitByMode) {
  // The launcher runs on a terminal ("script"), which needs pseudo-terminals:
  // a chroot without /dev/pts has none.
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  if (terminal < 0) GTEST_SKIP() << "no pseudo-terminals here (/dev/pts not mounted)";
  close(terminal);
  Copy("fake_fetcher", "Fetcher.exe");
  WriteFile(dir_ / "fetcher.script",
            "on 4024\n"
            "  result 1\n"
            "  post 4025 0 0\n"
            "  copydata 4026 text data\\a.pak\n"
            "  copydata 4027 progress 0 1025 100000\n"
            "  copydata 4027 progress 0 1 1000\n"
            "  copydata 4027 hex 0102\n"
            "  copydata 4026 hex 41424344\n"
            "  copydata 4034 text data\\a.pak\n"
            "  post 10028 0 0\n"
            "  sleep 300\n"
            "  post 4032 0 0\n"
            "on 4030\n"
            "  result 1\n");
  StartPlatform();
  struct Row {
    const char* name;
    const char* arguments;
    bool quits;  // FM_QUIT stops the downloader and closes the launcher
  } rows[] = {
      {"normal mode ignores the quit", "", false},
      {"by platform obeys it", "-updatebyplatform", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    InstallFirstVersion();  // the row before committed the new version
    std::remove((Bin() + "/log/launcher.l").c_str());
    std::remove((dir_ / "fetcher.txt").c_str());
    // A terminal, so that the progress line with speed and time is drawn.
    launcher_ = platform::Process();
    ASSERT_TRUE(launcher_.Start(
        "/bin/sh", {"-c", "cd '" + Bin() + "' && exec script -qfec './launcher.exe " + row.arguments +
                              "' /dev/null >'" + (dir_ / "stderr.txt") + "' </dev/null"}));
    // "更新失败(原因:文件下载失败)"
    const std::string failed = Utf8(
        "\xB8\xFC\xD0\xC2\xCA\xA7\xB0\xDC(\xD4\xAD\xD2\xF2:"
        "\xCE\xC4\xBC\xFE\xCF\xC2\xD4\xD8\xCA\xA7\xB0\xDC)");
    if (row.quits) {
      EXPECT_EQ(WaitLauncher(), 0) << Log();
      EXPECT_NE(ReadFile(dir_ / "fetcher.txt").find("message 4030"), std::string::npos)
          << ReadFile(dir_ / "fetcher.txt");
      EXPECT_EQ(Log().find(failed), std::string::npos) << "closed before the failure";
    } else {
      ASSERT_TRUE(WaitForLog(failed)) << Log();
      CloseLauncherWindow();
      EXPECT_EQ(WaitLauncher(), 0);
    }
    const std::string out = Stderr();
    const uint32_t total = TotalBytes();
    ASSERT_GT(total, 101000u) << Log();
    EXPECT_NE(out.find("1Mb/s"), std::string::npos) << out;
    EXPECT_NE(out.find("1kb/s"), std::string::npos) << out;
    char size[64], time[32];
    std::snprintf(size, sizeof size, "0.10MB / %.2fMB", total / 1048576.0);
    const uint32_t seconds = (total - 101000) / 1024 / 1;
    std::snprintf(time, sizeof time, "%02u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
    EXPECT_NE(out.find(size), std::string::npos) << size << "\n" << out;
    EXPECT_NE(out.find(time), std::string::npos) << time << "\n" << out;
    // Records too short for what is read from them are left alone.
    EXPECT_NE(Log().find("downloader record 4027 of 2 bytes ignored"), std::string::npos) << Log();
    EXPECT_NE(Log().find("downloader record 4026 of 4 bytes ignored"), std::string::npos) << Log();
    EXPECT_FALSE(GameStarted());
  }
}

}  // namespace
