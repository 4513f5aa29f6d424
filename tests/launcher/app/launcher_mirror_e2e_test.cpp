// Mirror fallback in a whole update: the game folder's configuration lists
// several servers per line, the first of them down.
#include <string>
#include <vector>

#include "launcher/update/engine_texts.h"
#include "tests/launcher/app/release_scenario.h"

namespace release_e2e {
namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;

// A port nothing listens on: bound, then closed. The folder keeps two such
// servers apart should the system hand out the same port twice.
std::string ClosedPortUrl(const std::string& folder) {
  return "http://127.0.0.1:" + std::to_string(testing_support::FreeLoopbackPort()) + "/" + folder + "/";
}

class MirrorUpdateTest : public ReleaseScenario {
 protected:
  // "/also/" serves the published release too, as a second mirror would.
  MirrorUpdateTest() : ReleaseScenario("location /also/ { alias www/; }\n") {}
};

TEST_F(MirrorUpdateTest, TheFirstServerDownTheNextOneServesTheUpdateAndTheDownloader) {
  const std::string a = MakeRelease({'A', kVersionA, 1});
  Publish(a);
  NewGameFolder();
  const std::string down = ClosedPortUrl("a");
  ListServers({down, server_.Url("/")}, {server_.Url("/also/")});
  ASSERT_TRUE(RunLauncher()) << LauncherLog();
  ExpectInstalled(a, 1);
  EXPECT_NE(WaitGameOutput().find("version " + std::string(kVersionA)), kNpos);

  const std::string switchLine = "update server " + down + " is down (no answer), trying " + server_.Url("/");
  // Once in each run, the one before the launcher's restart and the one after.
  const size_t runs = Count(LauncherLog(), "main window opened");
  EXPECT_GE(runs, 1u);
  EXPECT_EQ(Count(LauncherLog(), switchLine), runs) << LauncherLog();
  EXPECT_EQ(Count(ModuleLogs(), switchLine), Count(ModuleLogs(), "Telecom Autopatch")) << ModuleLogs();
  // "比对服务器(%s)": the base URL the download list hands the downloader.
  std::string comparison = Utf8(engine_texts::kComparisonServer);
  comparison.replace(comparison.find("%s"), 2, server_.Url("/"));
  EXPECT_NE(LauncherLog().find(comparison), kNpos) << LauncherLog();
  // Everything after the probe, the downloader program's client files
  // included, came from the server that answered; the mirror after it was
  // never needed.
  const std::string requests = server_.AccessLog();
  EXPECT_NE(requests.find("GET /xclient_unpack/data/maps/world.map.gz "), kNpos) << requests;
  EXPECT_EQ(requests.find("/also/"), kNpos) << requests;
}

TEST_F(MirrorUpdateTest, EveryServerDownIsTheNetworkErrorAndNothingIsInstalled) {
  const std::string a = MakeRelease({'A', kVersionA, 1});
  Publish(a);
  NewGameFolder();
  ListServers({ClosedPortUrl("a"), ClosedPortUrl("b")}, {ClosedPortUrl("c")});
  StartLauncher();
  ASSERT_TRUE(WaitForLauncherLog("main window shown")) << LauncherLog();
  // "连接更新", the start of the sample layout's CONNECT_NETWORK_ERROR
  EXPECT_NE(ReadFile(dir_ / "stderr.txt").find("\xE8\xBF\x9E\xE6\x8E\xA5\xE6\x9B\xB4\xE6\x96\xB0"), kNpos)
      << ReadFile(dir_ / "stderr.txt");
  CloseLauncherWindow();
  ASSERT_TRUE(WaitLaunchersGone());
  EXPECT_EQ(Count(LauncherLog(), " is down (no answer), trying "), 2u) << LauncherLog();
  EXPECT_EQ(InstalledVersion(), "0");
  EXPECT_EQ(ReadFileList(Bin() + "/LauncherCfg/ClientFileList.xml"), FileList());
  EXPECT_EQ(GameOutput(), "");
  EXPECT_EQ(server_.AccessLog(), "") << "no request reached the published release";
}

}  // namespace
}  // namespace release_e2e
