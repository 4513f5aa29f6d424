// Offline update packages handed to the chain, whose probe then asks no
// server: the installed client names a real nginx.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/launcher/update/engine_manual_patch_fixture.h"
#include "tests/launcher/update/engine_server_support.h"
#include "tests/launcher/update/signed_release_fixture.h"

namespace {

namespace fs = std::filesystem;
using engine_test::InstallClient;
using engine_test::PublishedCfg;
using manual_patch_test::ManualPatchTest;
using manual_patch_test::PackageOf;
using testing_support::NginxServer;
using testing_support::ReadFile;
using testing_support::WriteFile;
using zip_fixtures::Entry;
using zip_fixtures::RawEntry;

class ManualPatchServerTest : public ManualPatchTest {
 protected:
  void SetUp() override {
    ManualPatchTest::SetUp();
    InstallClient("5", server_.Url("/upd"), server_.Url("/upd"));
  }

  NginxServer server_;
};

// A package that fits runs the line check from "PatchTemp": no request
// reaches the server, and the package's server list is installed.
TEST_F(ManualPatchServerTest, PackageModeProbeAsksNoServer) {
  ASSERT_TRUE(zip_fixtures::WriteZip(Package(), PackageOf("2016.05.03|2016.06.01")));
  ASSERT_TRUE(InitRecording());
  engine_->StartManualPatch(platform::FromNativePath(Package()));
  ASSERT_TRUE(RunUntil(LM_START_CHECK)) << Logs();
  engine_->SelectUpdateLine(1);
  ASSERT_TRUE(RunUntil(LM_COMPARE_DONE)) << Logs();
  EXPECT_EQ(server_.AccessLog(), "");
  EXPECT_EQ(ReadFile(dir_ / "config/serverlist.ini"), "#ver:9\nserver list\n");
  bool parseFailed = true;
  EXPECT_TRUE(engine_->CheckNeedUpdate(parseFailed));
  EXPECT_FALSE(parseFailed);
  EXPECT_EQ(engine_->GetLatestVersion(), "2016.06.01");
}

// With a release key installed, a signed package's server list replaces the
// installed one only when its "#ver:" is newer, as a fetched one does: the
// studio's signature on an old list is no reason to go back to it.
TEST_F(ManualPatchServerTest, ASignedPackageNeverTakesTheServerListBack) {
  const signed_release::Keys keys = signed_release::Keys::Make();
  signed_release::InstallKey(dir_ / "LauncherCfg/NewUpdateCfg.xml", keys);
  auto signedEntries = [&](const std::string& serverList) {
    using release_statement::Kind;
    const std::string config = PublishedCfg(6), list = "<Root></Root>";
    const std::string statement = signed_release::StatementOf(keys, 6, "2016.06.01",
                                                              {{Kind::kConfig, config},
                                                               {Kind::kClientList, list},
                                                               {Kind::kLauncherList, list},
                                                               {Kind::kServerList, serverList}});
    return std::vector<RawEntry>{Entry("version.ini", "2016.05.03|2016.06.01"),
                                 Entry("NewUpdateCfg.xml", config),
                                 Entry("ClientFileList.xml", list),
                                 Entry("LauncherFileList.xml", list),
                                 Entry("serverlist.ini", serverList),
                                 Entry("ReleaseStatement.txt", statement)};
  };
  const std::string installed = "#ver:5\ninstalled list\n";
  struct Row {
    const char* name;
    std::string packaged;
    std::string after;
  } rows[] = {
      {"older", "#ver:2\nold list\n", installed},
      {"the same", "#ver:5\nother list\n", installed},
      {"newer", "#ver:9\nnew list\n", "#ver:9\nnew list\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    NewEngine();
    fs::remove_all(fs::u8path(PatchTemp()));
    fs::create_directories(fs::u8path(PatchTemp()));
    WriteFile(dir_ / "config/serverlist.ini", installed);
    ASSERT_TRUE(zip_fixtures::WriteZip(Package(), signedEntries(row.packaged)));
    ASSERT_TRUE(InitRecording());
    engine_->StartManualPatch(platform::FromNativePath(Package()));
    ASSERT_TRUE(RunUntil(LM_START_CHECK)) << Logs();
    engine_->SelectUpdateLine(1);
    ASSERT_TRUE(RunUntil(LM_COMPARE_DONE)) << Logs();
    EXPECT_EQ(ReadFile(dir_ / "config/serverlist.ini"), row.after);
  }
}

}  // namespace
