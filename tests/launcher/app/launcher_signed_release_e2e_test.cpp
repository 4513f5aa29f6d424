// Signed releases against nginx with the real launcher and publish-release:
// a launcher takes the studio's key from the first signed release it
// installs and then updates only from signed files; a tampered release (a
// changed list, a missing signature, an older configuration served again,
// a replaced launcher program, an unsigned offline package) is refused before
// anything is installed.
#include <chrono>
#include <filesystem>
#include <ostream>
#include <thread>

#include "launcher/update/engine_texts.h"
#include "tests/launcher/app/release_scenario.h"

namespace release_e2e {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::WriteFile;

class SignedReleaseTest : public ReleaseScenario {
 protected:
  void SetUp() override {
    const std::string command = app_test::BinDir() + "/publish-release --generate-key '" + SecretKey() +
                                "' '" + (dir_ / "release.pub") + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    publicKey_ = ReadFile(dir_ / "release.pub");
    publicKey_.resize(64);
  }

  std::string SecretKey() const { return dir_ / "release.key"; }
  void PublishSigned(const std::string& release, const std::string& options = "") {
    Publish(release, "--sign-key '" + SecretKey() + "' " + options);
  }

  // The key as a studio ships it in a new game folder's configuration.
  void InstallKey() {
    const std::string path = Bin() + "/LauncherCfg/NewUpdateCfg.xml";
    std::string text = ReadFile(path);
    const size_t root = text.find("<Root>");
    ASSERT_NE(root, kNpos);
    text.insert(root + 6, "<ReleaseKey>" + publicKey_ + "</ReleaseKey>");
    WriteFile(path, text);
  }

  std::string InstalledConfig() const { return ReadFile(Bin() + "/LauncherCfg/NewUpdateCfg.xml"); }

  std::string publicKey_;
};

TEST_F(SignedReleaseTest, KeyArrivesWithTheFirstSignedReleaseAndSignedUpdatesInstall) {
  const std::string a = MakeRelease({'A', kVersionA, 1});
  const std::string b = MakeRelease({'B', kVersionB, 2});
  PublishSigned(a);
  for (const char* name : {"newupdatecfg_1.xml", "clientfilelist_1.xml", "launcherfilelist_1.xml"})
    EXPECT_TRUE(fs::is_regular_file(Published(std::string("bin/launchercfg/") + name + ".sig"))) << name;

  // A folder without a key installs as before and keeps the key it committed.
  NewGameFolder();
  ASSERT_TRUE(RunLauncher()) << LauncherLog();
  ExpectInstalled(a, 1);
  EXPECT_NE(InstalledConfig().find("<ReleaseKey>" + publicKey_ + "</ReleaseKey>"), kNpos)
      << InstalledConfig();

  PublishSigned(b);
  EXPECT_TRUE(fs::is_regular_file(Published("bin/launchercfg/newupdatecfg_1.xml.sig")));
  ASSERT_TRUE(RunLauncher()) << LauncherLog();
  ExpectInstalled(b, 2);
  EXPECT_NE(ModuleLogs().find("published files must be signed"), kNpos) << ModuleLogs();
}

TEST_F(SignedReleaseTest, SignedPackageAppliesAndAnUnsignedOneIsRefused) {
  const std::string a = MakeRelease({'A', kVersionA, 1});
  const std::string b = MakeRelease({'B', kVersionB, 2});
  PublishSigned(a);
  NewGameFolder();
  InstallKey();
  ASSERT_TRUE(RunLauncher()) << LauncherLog();
  ExpectInstalled(a, 1);

  // The same release B as an unsigned package, built on the served tree.
  const std::string unsignedPackage = dir_ / "unsigned.xpack";
  const std::string command = app_test::BinDir() + "/publish-release --previous '" + server_.DocRoot() +
                              "' --xpack '" + unsignedPackage + "' '" + b + "' '" + (dir_ / "other") +
                              "' >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string game = dir_ / "Game";
  const auto before = GameFolderContents(game);
  StartLauncher("'" + unsignedPackage + "'");
  ASSERT_TRUE(WaitForLauncherLog("release signature: ")) << LauncherLog() << ModuleLogs();
  EXPECT_NE(LauncherLog().find("package NewUpdateCfg.xml: no signature"), kNpos) << LauncherLog();
  CloseLauncherWindow();
  ASSERT_TRUE(WaitLaunchersGone());
  EXPECT_EQ(GameFolderContents(game), before);
  EXPECT_EQ(InstalledVersion(), kVersionA);

  const std::string signedPackage = dir_ / "signed.xpack";
  PublishSigned(b, "--xpack '" + signedPackage + "'");
  server_.Stop();
  ASSERT_TRUE(RunLauncher("'" + signedPackage + "'")) << LauncherLog() << ModuleLogs();
  ExpectInstalled(b, 2);
}

enum class Tamper { kListByte, kListSignatureGone, kConfigSignatureGone, kOlderConfig, kLauncherReplaced };

struct TamperCase {
  const char* name;
  Tamper tamper;
  const char* logged;  // in the launcher log's refusal line
  const char* shown;   // GBK, the window's status
};

void PrintTo(const TamperCase& c, std::ostream* os) { *os << c.name; }

class TamperedReleaseTest : public SignedReleaseTest, public ::testing::WithParamInterface<TamperCase> {
 protected:
  void Apply(Tamper tamper) {
    const std::string config = Published("bin/launchercfg/");
    switch (tamper) {
      case Tamper::kListByte: {
        std::string list = ReadFile(config + "clientfilelist_2.xml");
        const size_t at = list.find("MD5=\"") + 5;
        list[at] = list[at] == '0' ? '1' : '0';
        WriteFile(config + "clientfilelist_2.xml", list);
        break;
      }
      case Tamper::kListSignatureGone:
        fs::remove(config + "launcherfilelist_2.xml.sig");
        break;
      case Tamper::kConfigSignatureGone:
        fs::remove(config + "newupdatecfg_2.xml.sig");
        break;
      case Tamper::kOlderConfig:
        for (const char* suffix : {"", ".sig"})
          fs::copy_file(config + "newupdatecfg_1.xml" + suffix, config + "newupdatecfg_2.xml" + suffix,
                        fs::copy_options::overwrite_existing);
        break;
      case Tamper::kLauncherReplaced: {
        const FileList launcher = ReadFileList(config + "launcherfilelist_2.xml");
        const std::string other = ReadFile(Published("bin/fetcher.exe.gz"));
        WriteFile(Published("bin/" + launcher.at("..\\bin\\launcher.exe").md5), other);
        WriteFile(Published("bin/launcher.exe.gz"), other);
        break;
      }
    }
  }
};

TEST_P(TamperedReleaseTest, RefusedBeforeAnythingIsInstalled) {
  const TamperCase& c = GetParam();
  PublishSigned(MakeRelease({'A', kVersionA, 1}));
  PublishSigned(MakeRelease({'B', kVersionB, 2}));
  NewGameFolder();
  InstallKey();
  const std::string game = dir_ / "Game";
  const auto before = GameFolderContents(game);
  Apply(c.tamper);

  // The status text without its arguments.
  std::string shown = Utf8(c.shown);
  if (shown.rfind("%s ", 0) == 0) shown.erase(0, 3);
  shown.resize(shown.find('%') == kNpos ? shown.size() : shown.find('%'));

  StartLauncher();
  ASSERT_TRUE(WaitForLauncherLog("release signature: ")) << LauncherLog() << ModuleLogs();
  EXPECT_NE(LauncherLog().find(c.logged), kNpos) << LauncherLog();
  // The window shows the reason (the headless view writes its status lines).
  bool seen = false;
  for (int i = 0; i < 300 && !seen; ++i) {
    seen = ReadFile(dir_ / "stderr.txt").find(shown) != kNpos;
    if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(seen) << shown << "\n" << ReadFile(dir_ / "stderr.txt");
  CloseLauncherWindow();
  ASSERT_TRUE(WaitLaunchersGone());
  // The client, its lists, its configuration and the launcher stay as they were.
  EXPECT_EQ(GameFolderContents(game), before);
  EXPECT_EQ(InstalledVersion(), "0");
  EXPECT_FALSE(fs::exists(Bin() + "/launcher.exe.new"));
  EXPECT_EQ(GameOutput(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Tampering, TamperedReleaseTest,
    ::testing::Values(TamperCase{"ListByte", Tamper::kListByte,
                                 "ClientFileList_2.xml: the signature does not match",
                                 engine_texts::kSignatureRefused},
                      TamperCase{"ListSignatureGone", Tamper::kListSignatureGone,
                                 "LauncherFileList_2.xml: no signature", engine_texts::kSignatureRefused},
                      TamperCase{"ConfigSignatureGone", Tamper::kConfigSignatureGone,
                                 "NewUpdateCfg_2.xml: no signature", engine_texts::kSignatureRefused},
                      TamperCase{"OlderConfig", Tamper::kOlderConfig,
                                 "NewUpdateCfg_2.xml: InnerVersion 1 is below 2",
                                 engine_texts::kRollbackRefused},
                      TamperCase{"LauncherReplaced", Tamper::kLauncherReplaced,
                                 "bin\\launcher.exe: content MD5", engine_texts::kLauncherFileMismatch}),
    [](const ::testing::TestParamInfo<TamperCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace release_e2e
