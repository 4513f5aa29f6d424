// Offline packages with the real launcher, downloader program and sample
// game: a package written by publish-release brings a game folder from A to
// B with the server stopped (the launcher replacing itself from the package
// on the way), and the folder then holds what an update over the network
// brings; the same package again, opened through the desktop association,
// finds nothing to do, and one made for another version is refused.
#include <chrono>
#include <filesystem>
#include <thread>

#include "launcher/update/update_texts.h"
#include "platform/text.h"
#include "tests/launcher/app/release_scenario.h"

namespace release_e2e {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::WriteFile;

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

class PackageUpdateTest : public ReleaseScenario {
 protected:
  std::string Game() const { return dir_ / "Game"; }
  std::string StandardError() const {
    return fs::exists(dir_ / "stderr.txt") ? ReadFile(dir_ / "stderr.txt") : std::string();
  }
  void ExpectGameVersion(const std::string& version) {
    const std::string output = WaitGameOutput();
    EXPECT_NE(output.find("Tarn sample game, version " + version + "\n"), kNpos) << output;
    EXPECT_EQ(output.find("problem"), kNpos) << output;
  }
};

TEST_F(PackageUpdateTest, PackageBringsAToBWithoutTheServerAsTheNetworkDoes) {
  const std::string a = MakeRelease({'A', kVersionA, 1});
  const std::string b = MakeRelease({'B', kVersionB, 2});
  Publish(a);
  NewGameFolder();
  ASSERT_TRUE(RunLauncher()) << LauncherLog();
  ExpectInstalled(a, 1);
  fs::copy(Game(), dir_ / "GameAtA", fs::copy_options::recursive);

  // A blank in the path: the restarted launcher must get it whole.
  const std::string package = dir_ / "B update.xpack";
  Publish(b, "--xpack " + Quoted(package));
  server_.Stop();
  ForgetGameOutput();
  ASSERT_TRUE(RunLauncher(Quoted(package))) << LauncherLog() << ModuleLogs();
  std::map<std::string, std::string> byPackage;
  {
    SCOPED_TRACE("package with the server stopped");
    // "玩家双击 手动补丁:%s"
    EXPECT_NE(LauncherLog().find("\xE7\x8E\xA9\xE5\xAE\xB6\xE5\x8F\x8C\xE5\x87\xBB "
                                 "\xE6\x89\x8B\xE5\x8A\xA8\xE8\xA1\xA5\xE4\xB8\x81:" +
                                 package),
              kNpos)
        << LauncherLog();
    ExpectInstalled(b, 2);
    ExpectGameVersion(kVersionB);
    EXPECT_EQ(ReadFile(Bin() + "/launcher.exe"), ReadFile(b + "/Bin/launcher.exe"))
        << "replaced from the package";
    EXPECT_FALSE(fs::exists(Bin() + "/launcher.exe.new"));
    byPackage = GameFolderContents(Game());
  }

  // The same A folder brought to B over the network holds the same.
  fs::rename(Game(), dir_ / "GameByPackage");
  fs::copy(dir_ / "GameAtA", Game(), fs::copy_options::recursive);
  ASSERT_TRUE(server_.Start());
  ForgetGameOutput();
  ASSERT_TRUE(RunLauncher()) << LauncherLog();
  ExpectInstalled(b, 2);
  EXPECT_EQ(GameFolderContents(Game()), byPackage);
  server_.Stop();

  {
    SCOPED_TRACE("the same package again, opened from the desktop");
    // The association the launcher registered at its start names it with
    // the file in place of "%f".
    std::string exec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folders_ / "data/applications")) {
      const std::string desktop = ReadFile(entry.path().string());
      if (desktop.find("MimeType=") == kNpos) continue;
      const size_t at = desktop.find("\nExec=");
      ASSERT_NE(at, kNpos) << desktop;
      exec = desktop.substr(at + 6, desktop.find('\n', at + 1) - at - 6);
    }
    const size_t file = exec.find(" %f");
    ASSERT_NE(file, kNpos) << exec;
    exec.replace(file, 3, " " + Quoted(package));
    ForgetGameOutput();
    ASSERT_TRUE(RunShellCommand(exec)) << LauncherLog();
    EXPECT_NE(StandardError().find(Utf8(update_texts::kAlreadyLatest)), kNpos) << StandardError();
    ExpectGameVersion(kVersionB);
    EXPECT_EQ(GameFolderContents(Game()), byPackage);
  }
  {
    SCOPED_TRACE("a package for another version");
    // The real zip replaces the version file of a copy.
    const std::string other = dir_ / "other.xpack";
    fs::copy_file(package, other);
    fs::create_directories(dir_ / "other");
    WriteFile(dir_ / "other/version.ini", "2026.11.01.1|2026.11.02.1");
    ASSERT_EQ(std::system(
                  ("cd " + Quoted(dir_ / "other") + " && zip -q " + Quoted(other) + " version.ini").c_str()),
              0);
    ForgetGameOutput();
    const size_t mark = StandardError().size();
    ASSERT_TRUE(RunLauncher(Quoted(other))) << LauncherLog();
    const std::string shown = StandardError().substr(mark);
    EXPECT_NE(shown.find("message box] " + Utf8(update_texts::kErrorTitle) + ": " +
                         Utf8(update_texts::kManualPackageMismatch)),
              kNpos)
        << shown;
    EXPECT_EQ(GameOutput(), "") << "the game is not started";
    EXPECT_EQ(InstalledVersion(), kVersionB);
    EXPECT_EQ(GameFolderContents(Game()), byPackage);
  }
}

// Packages that cannot be applied, opened on a folder at A with the server
// stopped: the reason is shown and the window waits for the player; nothing
// of the package is unpacked and the folder stays as it was.
TEST_F(PackageUpdateTest, BrokenPackagesLeaveTheFolderAsItWas) {
  const std::string a = MakeRelease({'A', kVersionA, 1});
  const std::string b = MakeRelease({'B', kVersionB, 2});
  Publish(a);
  NewGameFolder();
  ASSERT_TRUE(RunLauncher()) << LauncherLog();
  const std::string package = dir_ / "update.xpack";
  Publish(b, "--xpack " + Quoted(package));
  server_.Stop();
  const std::map<std::string, std::string> atA = GameFolderContents(Game());

  // A copy cut in half, and one to which the real zip added an entry that
  // climbs out of the folder it is unpacked into.
  const std::string damaged = dir_ / "damaged.xpack";
  const std::string bytes = ReadFile(package);
  WriteFile(damaged, bytes.substr(0, bytes.size() / 2));
  const std::string climbing = dir_ / "climbing.xpack";
  fs::copy_file(package, climbing);
  fs::create_directories(dir_ / "zip/in");
  WriteFile(dir_ / "zip/escaped.txt", "outside");
  ASSERT_EQ(std::system(("cd " + Quoted(dir_ / "zip/in") + " && zip -q " + Quoted(climbing) +
                         " ../escaped.txt ../../../../escaped.txt 2>/dev/null; unzip -l " + Quoted(climbing) +
                         " | grep -q '\\.\\./escaped.txt'")
                            .c_str()),
            0);
  fs::remove(dir_ / "zip/escaped.txt");

  for (const std::string& broken : {damaged, climbing}) {
    SCOPED_TRACE(broken);
    ForgetGameOutput();
    const size_t mark = StandardError().size();
    StartLauncher(Quoted(broken));
    // "解压离线更新包失败", the sample layout's text of UNZIP_MANUALFILE_ERROR
    const std::string shown =
        "\xe8\xa7\xa3\xe5\x8e\x8b\xe7\xa6\xbb\xe7\xba\xbf\xe6\x9b\xb4\xe6\x96\xb0\xe5\x8c\x85\xe5\xa4\xb1\xe8"
        "\xb4\xa5";
    for (int i = 0; i < 600 && StandardError().find(shown, mark) == kNpos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_NE(StandardError().find(shown, mark), kNpos) << StandardError().substr(mark);
    CloseLauncherWindow();
    ASSERT_TRUE(WaitLaunchersGone());
    EXPECT_EQ(GameOutput(), "") << "the game is not started";
    EXPECT_EQ(InstalledVersion(), kVersionA);
    EXPECT_EQ(GameFolderContents(Game()), atA);
    EXPECT_FALSE(fs::exists(Bin() + "/LauncherCfg/PatchTemp/version.ini")) << "nothing unpacked";
    for (const std::string& outside : {Bin() + "/LauncherCfg/escaped.txt", Bin() + "/escaped.txt",
                                       dir_ / "Game/escaped.txt", dir_ / "escaped.txt"})
      EXPECT_FALSE(fs::exists(outside)) << outside;
  }
}

}  // namespace
}  // namespace release_e2e
