// The Windows "launcher.exe" and "Fetcher.exe" under Wine, updating a game
// folder from the releases nginx serves here: a new folder installed, then
// brought from A to B with the launcher replacing itself through
// "launcher.exe.new", the game started each time, and the system's name in
// the log as the Windows build reads it.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "launcher/app/system_info.h"
#include "platform/text.h"
#include "tests/launcher/app/release_scenario.h"

namespace release_e2e {
namespace {

namespace fs = std::filesystem;

class WindowsUpdateTest : public ReleaseScenario {
 protected:
  // Headless: without a display nobody could answer the system's boxes.
  WindowsUpdateTest() : ReleaseScenario("", WindowsPrograms()) { setenv("LAUNCHER_HEADLESS", "1", 1); }
  ~WindowsUpdateTest() override { unsetenv("LAUNCHER_HEADLESS"); }

  void ExpectGameStarted(const std::string& version) {
    const std::string output = WaitGameOutput();
    EXPECT_NE(output.find("Tarn sample game, version " + version + "\n"), kNpos) << output;
    EXPECT_NE(output.find("started with: LauncherShellExecuteGame"), kNpos) << output;
    EXPECT_EQ(output.find("problem"), kNpos) << output;
  }
};

bool IsWindowsProgram(const std::string& nativePath) {
  return testing_support::ReadFile(nativePath).rfind("MZ", 0) == 0;
}

TEST_F(WindowsUpdateTest, NewFolderReachesAThenBThroughTheSelfUpdate) {
  const std::string a = MakeRelease({'A', kVersionA, 1});
  const std::string b = MakeRelease({'B', kVersionB, 2});
  ASSERT_TRUE(IsWindowsProgram(a + "/Bin/launcher.exe"));
  Publish(a);
  NewGameFolder();
  ASSERT_TRUE(RunLauncher()) << LauncherLog();
  {
    SCOPED_TRACE("installed A");
    ExpectInstalled(a, 1);
    ExpectGameStarted(kVersionA);
  }

  Publish(b);
  ForgetGameOutput();
  const size_t mark = server_.AccessLog().size();
  ASSERT_TRUE(RunLauncher()) << LauncherLog();
  {
    SCOPED_TRACE("updated to B");
    ExpectInstalled(b, 2);
    ExpectGameStarted(kVersionB);
    const std::string launcherMd5 =
        ReadFileList(Published("bin/launchercfg/launcherfilelist_2.xml"))["..\\bin\\launcher.exe"].md5;
    EXPECT_NE(server_.AccessLog().substr(mark).find("/xclient_unpack/bin/" + launcherMd5 + " "), kNpos);
    EXPECT_FALSE(fs::exists(Bin() + "/launcher.exe.new"));
    EXPECT_TRUE(IsWindowsProgram(Bin() + "/launcher.exe"));
  }
  // The name of the system as the Windows build reads it: a real Windows
  // version, which Wine reports.
  const std::string prefix = platform::text::AnsiToUtf8(
      std::string(gbk::kOsVersionLine).substr(0, std::string(gbk::kOsVersionLine).find('(') + 1));
  const std::string log = LauncherLog();
  const size_t at = log.find(prefix);
  ASSERT_NE(at, kNpos) << log;
  EXPECT_EQ(log.compare(at + prefix.size(), 18, "Microsoft Windows "), 0) << log.substr(at, 120);
}

// A new folder installed from B's full package, unpacked by the shipped
// 7z.exe. B's launcher differs from the running one, which Windows does not
// let anyone write over: it arrives as "launcher.exe.new", and the restart
// through it puts it in place.
TEST_F(WindowsUpdateTest, FullPackageInstallsANewFolderAndItsLauncherThroughTheNewCopy) {
  const std::string b = MakeRelease({'B', kVersionB, 2});
  Publish(b, "--full-package '" + server_.DocRoot() + "/full.7z'");
  NewGameFolder();
  NameFullPackage(server_.Url("/Full.7z"));
  ASSERT_TRUE(RunLauncher()) << LauncherLog();
  ExpectInstalled(b, 2);
  ExpectGameStarted(kVersionB);
  EXPECT_EQ(testing_support::ReadFile(Bin() + "/launcher.exe"),
            testing_support::ReadFile(b + "/Bin/launcher.exe"));
  EXPECT_FALSE(fs::exists(Bin() + "/launcher.exe.new"));
  EXPECT_FALSE(fs::exists(Bin() + "/Install")) << "the archive and the unpacked folder are removed";
}

}  // namespace
}  // namespace release_e2e
