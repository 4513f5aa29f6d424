// Updates by binary deltas, end to end: releases published with deltas from
// the two before them, a game folder that skips a release, and the real
// launcher and downloader building the changed files from what is installed;
// and an offline package that carries deltas, applied with the server down.
#include <filesystem>
#include <fstream>

#include "tests/launcher/app/release_scenario.h"

namespace release_e2e {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::WriteFile;

class DeltaUpdateTest : public ReleaseScenario {
 protected:
  // The release's big map with a few bytes changed, as a rebuilt level is.
  static void Touch(const std::string& release, uint32_t seed) {
    const std::string path = release + "/data/maps/world.map";
    std::string map = ReadFile(path);
    for (size_t at = 4096 + seed; at < map.size(); at += map.size() / 4)
      map[at] = static_cast<char>(~map[at]);
    WriteFile(path, map);
  }
};

TEST_F(DeltaUpdateTest, AFolderTwoReleasesBehindIsBroughtUpToDateByDeltas) {
  const std::string a = MakeRelease({'A', kVersionA, 1});
  Publish(a, "--deltas 2");
  NewGameFolder();
  ASSERT_TRUE(RunLauncher()) << LauncherLog();
  ExpectInstalled(a, 1);

  // B and C change a little of the map, the game library and a text; the
  // folder goes from A straight to C.
  const std::string b = MakeRelease({'D', "2026.12.02.1", 2});
  Touch(b, 1);
  Publish(b, "--deltas 2");
  const std::string c = MakeRelease({'C', "2026.12.03.1", 3});
  Touch(c, 2);
  // A rebuilt launcher: still a program, another MD5.
  {
    std::ofstream launcher(c + "/Bin/launcher.exe", std::ios::app | std::ios::binary);
    launcher << "\n# release C\n";
  }
  Publish(c, "--deltas 2");
  const size_t mark = server_.AccessLog().size();
  ASSERT_TRUE(RunLauncher()) << LauncherLog();
  ExpectInstalled(c, 3);

  const std::string requests = server_.AccessLog().substr(mark);
  EXPECT_NE(requests.find("/xclient_unpack/bin/launchercfg/deltaindex_3.xml HTTP/1.1\" 200"), kNpos)
      << requests;
  // The map came as a delta from A's content, not whole.
  EXPECT_EQ(requests.find("/xclient_unpack/data/maps/world.map.gz "), kNpos) << requests;
  const FileList listA = ReadFileList(Published("bin/launchercfg/clientfilelist_1.xml"));
  const FileList listC = ReadFileList(Published("bin/launchercfg/clientfilelist_3.xml"));
  const std::string map = "..\\data\\maps\\world.map";
  const std::string delta = "/xclient_unpack/deltas/" + listC.at(map).md5 + "/" + listA.at(map).md5 + ".zst ";
  EXPECT_NE(requests.find("GET " + delta), kNpos) << requests;
  EXPECT_EQ(requests.find("/xclient_unpack/deltas/" + listC.at(map).md5 + "/" +
                          ReadFileList(Published("bin/launchercfg/clientfilelist_2.xml")).at(map).md5),
            kNpos)
      << requests;
  EXPECT_NE(ModuleLogs().find("delta index of release 3 fetched"), kNpos);
  // The launcher too, from the installed one, and never whole.
  const FileList launcherA = ReadFileList(Published("bin/launchercfg/launcherfilelist_1.xml"));
  const FileList launcherC = ReadFileList(Published("bin/launchercfg/launcherfilelist_3.xml"));
  const std::string program = "..\\bin\\launcher.exe";
  ASSERT_NE(launcherA.at(program).md5, launcherC.at(program).md5);
  EXPECT_NE(requests.find("/xclient_unpack/deltas/" + launcherC.at(program).md5 + "/" +
                          launcherA.at(program).md5 + ".zst HTTP/1.1\" 200"),
            kNpos)
      << requests;
  EXPECT_EQ(requests.find("/xclient_unpack/bin/" + launcherC.at(program).md5), kNpos) << requests;
  EXPECT_EQ(requests.find("/xclient_unpack/bin/launcher.exe.gz"), kNpos) << requests;
}

TEST_F(DeltaUpdateTest, AnOfflinePackageCarriesDeltasAndNeedsNoServer) {
  const std::string a = MakeRelease({'A', kVersionA, 1});
  Publish(a, "--deltas 1");
  NewGameFolder();
  ASSERT_TRUE(RunLauncher()) << LauncherLog();
  ExpectInstalled(a, 1);

  const std::string c = MakeRelease({'C', "2026.12.03.1", 2});
  Touch(c, 2);
  const std::string package = dir_ / "C.xpack";
  Publish(c, "--deltas 1 --xpack '" + package + "'");
  const std::string listing = dir_ / "listing.txt";
  ASSERT_EQ(std::system(("unzip -Z1 '" + package + "' >'" + listing + "'").c_str()), 0);
  const std::string entries = ReadFile(listing);
  EXPECT_NE(entries.find("data/maps/world.map.delta.part\n"), kNpos) << entries;
  EXPECT_EQ(entries.find("data/maps/world.map.gz"), kNpos) << entries;
  EXPECT_NE(entries.find("DeltaIndex.xml\n"), kNpos) << entries;

  server_.Stop();
  ASSERT_TRUE(RunLauncher("'" + package + "'")) << LauncherLog() << ModuleLogs();
  ExpectInstalled(c, 2);
}

}  // namespace
}  // namespace release_e2e
