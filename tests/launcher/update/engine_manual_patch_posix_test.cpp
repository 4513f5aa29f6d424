// Offline update packages handed to the chain, whose probe then asks no
// server: the installed client names a real nginx.
#include <gtest/gtest.h>
#include <sodium.h>

#include <filesystem>
#include <string>
#include <vector>

#include "launcher/update/release_signature.h"
#include "tests/launcher/update/engine_manual_patch_fixture.h"
#include "tests/launcher/update/engine_server_support.h"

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
  ASSERT_GE(sodium_init(), 0);
  unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(pk, sk);
  std::string config = ReadFile(dir_ / "LauncherCfg/NewUpdateCfg.xml");
  config.insert(config.find("</Root>"),
                "<ReleaseKey>" + release_signature::ToHex(pk, sizeof pk) + "</ReleaseKey>");
  WriteFile(dir_ / "LauncherCfg/NewUpdateCfg.xml", config);
  auto signedEntries = [&](const std::string& serverList) {
    std::vector<RawEntry> entries = {Entry("version.ini", "2016.05.03|2016.06.01")};
    for (const auto& [name, bytes] :
         std::vector<std::pair<std::string, std::string>>{{"NewUpdateCfg.xml", PublishedCfg(6)},
                                                          {"ClientFileList.xml", "<Root></Root>"},
                                                          {"LauncherFileList.xml", "<Root></Root>"},
                                                          {"serverlist.ini", serverList}}) {
      unsigned char signature[crypto_sign_BYTES];
      crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(bytes.data()),
                           bytes.size(), sk);
      entries.push_back(Entry(name, bytes));
      entries.push_back(Entry(name + ".sig", release_signature::ToHex(signature, sizeof signature) + "\n"));
    }
    return entries;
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
