// Offline update packages handed to the chain, whose probe then asks no
// server: the installed client names a real nginx.
#include <gtest/gtest.h>

#include <string>

#include "tests/launcher/update/engine_manual_patch_fixture.h"
#include "tests/launcher/update/engine_server_support.h"

namespace {

using engine_test::InstallClient;
using manual_patch_test::ManualPatchTest;
using manual_patch_test::PackageOf;
using testing_support::NginxServer;
using testing_support::ReadFile;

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

}  // namespace
