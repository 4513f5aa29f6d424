// Signed releases against nginx with the real launcher and publish-release:
// a launcher takes the studio's key from the first signed release it
// installs and then updates only from signed files; a tampered release (a
// changed list, a missing signature, an older configuration served again,
// a replaced launcher program, an unsigned offline package) is refused before
// anything is installed.
#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <thread>

#include "launcher/update/engine_texts.h"
#include "tests/launcher/app/release_scenario.h"

namespace release_e2e {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::WriteFile;

const char kServerList[] = "#ver:3\nzone=1 127.0.0.1:7000\n";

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

  WriteFile(b + "/Bin/config/serverlist.ini", kServerList);
  PublishSigned(b);
  EXPECT_TRUE(fs::is_regular_file(Published("bin/launchercfg/newupdatecfg_1.xml.sig")));
  EXPECT_TRUE(fs::is_regular_file(Published("bin/config/serverlist.ini.sig")));
  ASSERT_TRUE(RunLauncher()) << LauncherLog();
  ExpectInstalled(b, 2);
  EXPECT_EQ(ReadFile(Bin() + "/config/serverlist.ini"), kServerList);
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
  // Nothing of the refused package stays for a later stage to take: only
  // what a clean-up keeps (logs and the incremental configuration).
  for (const auto& entry : fs::recursive_directory_iterator(Bin() + "/LauncherCfg/PatchTemp")) {
    const std::string name = entry.path().filename().string();
    const std::string ending = name.size() > 4 ? name.substr(name.size() - 4) : name;
    EXPECT_TRUE(entry.is_directory() || ending == ".log" || ending == ".err" || name == "NewIncCfg.xml")
        << entry.path();
  }

  const std::string signedPackage = dir_ / "signed.xpack";
  WriteFile(b + "/Bin/config/serverlist.ini", kServerList);
  PublishSigned(b, "--xpack '" + signedPackage + "'");
  server_.Stop();
  ASSERT_TRUE(RunLauncher("'" + signedPackage + "'")) << LauncherLog() << ModuleLogs();
  ExpectInstalled(b, 2);
  EXPECT_EQ(ReadFile(Bin() + "/config/serverlist.ini"), kServerList);
}

enum class Tamper {
  kListByte,
  kListSignatureGone,
  kConfigSignatureGone,
  kOlderConfig,
  kLauncherReplaced,
  kServerListChanged
};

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
      case Tamper::kServerListChanged:
        WriteFile(Published("bin/config/serverlist.ini"), "#ver:9\nzone=1 203.0.113.9:7000\n");
        break;
    }
  }
};

TEST_P(TamperedReleaseTest, RefusedBeforeAnythingIsInstalled) {
  const TamperCase& c = GetParam();
  PublishSigned(MakeRelease({'A', kVersionA, 1}));
  const std::string b = MakeRelease({'B', kVersionB, 2});
  // A valid server list of its own would be installed by the probe.
  if (c.tamper == Tamper::kServerListChanged) WriteFile(b + "/Bin/config/serverlist.ini", kServerList);
  PublishSigned(b);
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
    ::testing::Values(
        TamperCase{"ListByte", Tamper::kListByte, "ClientFileList_2.xml: the signature does not match",
                   engine_texts::kSignatureRefused},
        TamperCase{"ListSignatureGone", Tamper::kListSignatureGone, "LauncherFileList_2.xml: no signature",
                   engine_texts::kSignatureRefused},
        TamperCase{"ConfigSignatureGone", Tamper::kConfigSignatureGone, "NewUpdateCfg_2.xml: no signature",
                   engine_texts::kSignatureRefused},
        TamperCase{"OlderConfig", Tamper::kOlderConfig, "NewUpdateCfg_2.xml: InnerVersion 1 is below 2",
                   engine_texts::kRollbackRefused},
        TamperCase{"LauncherReplaced", Tamper::kLauncherReplaced, "bin\\launcher.exe: content MD5",
                   engine_texts::kLauncherFileMismatch},
        TamperCase{"ServerListChanged", Tamper::kServerListChanged,
                   "serverlist.ini: the signature does not match", engine_texts::kSignatureRefused}),
    [](const ::testing::TestParamInfo<TamperCase>& info) { return std::string(info.param.name); });

// A full package carries its signed content list inside; the launcher moves
// nothing of one whose files are not exactly those signed.
enum class PackageChange { kNone, kUnsigned, kFileChanged, kFileAdded };

struct FullPackageCase {
  const char* name;
  PackageChange change;
  const char* logged;  // empty: the package installs
};

void PrintTo(const FullPackageCase& c, std::ostream* os) { *os << c.name; }

class SignedFullPackageTest : public SignedReleaseTest,
                              public ::testing::WithParamInterface<FullPackageCase> {
 protected:
  // Unpacks the package, lets `edit` work on its files, packs them again.
  void Repack(const std::string& package, const std::function<void(const std::string&)>& edit) {
    const std::string work = dir_ / "repack";
    ASSERT_EQ(std::system(("7z x -bso0 -bsp0 -o'" + work + "' '" + package + "'").c_str()), 0);
    edit(work);
    fs::remove(package);
    ASSERT_EQ(std::system(("cd '" + work + "' && 7z a -t7z -bso0 -bsp0 '" + package + "' *").c_str()), 0);
  }
};

TEST_P(SignedFullPackageTest, OnlyTheSignedContentIsInstalled) {
  const FullPackageCase& c = GetParam();
  const std::string a = MakeRelease({'A', kVersionA, 1});
  const std::string package = server_.DocRoot() + "/full.7z";
  if (c.change == PackageChange::kUnsigned)
    Publish(a, "--full-package '" + package + "'");
  else
    PublishSigned(a, "--full-package '" + package + "'");
  if (c.change == PackageChange::kFileChanged)
    Repack(package, [](const std::string& work) {
      // The first file the signed list names, one byte changed.
      const std::string list = ReadFile(work + "/FullPackage.sha256");
      const std::string file = work + "/" + list.substr(66, list.find('\n') - 66);
      std::string bytes = ReadFile(file);
      bytes += bytes.empty() ? "x" : "";
      bytes[0] = static_cast<char>(bytes[0] ^ 1);
      WriteFile(file, bytes);
    });
  if (c.change == PackageChange::kFileAdded)
    Repack(package,
           [](const std::string& work) { WriteFile(work + "/Install/Tarn/extra.exe", "#!/bin/sh\n"); });
  NewGameFolder();
  InstallKey();
  NameFullPackage(server_.Url("/Full.7z"));

  if (*c.logged == '\0') {
    ASSERT_TRUE(RunLauncher()) << LauncherLog();
    ExpectInstalled(a, 1);
    EXPECT_NE(LauncherLog().find("matches its signed FullPackage.sha256"), kNpos) << LauncherLog();
    return;
  }
  const std::string game = dir_ / "Game";
  const auto before = GameFolderContents(game);
  StartLauncher();
  ASSERT_TRUE(WaitForLauncherLog("release signature: ")) << LauncherLog();
  EXPECT_NE(LauncherLog().find(c.logged), kNpos) << LauncherLog();
  std::string shown = Utf8(engine_texts::kSignatureRefused);
  shown.resize(shown.find('%'));
  bool seen = false;
  for (int i = 0; i < 300 && !seen; ++i) {
    seen = ReadFile(dir_ / "stderr.txt").find(shown) != kNpos;
    if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(seen) << ReadFile(dir_ / "stderr.txt");
  CloseLauncherWindow();
  ASSERT_TRUE(WaitLaunchersGone());
  EXPECT_EQ(GameFolderContents(game), before);
  EXPECT_EQ(InstalledVersion(), "0");
  EXPECT_EQ(GameOutput(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Packages, SignedFullPackageTest,
    ::testing::Values(FullPackageCase{"Signed", PackageChange::kNone, ""},
                      FullPackageCase{"Unsigned", PackageChange::kUnsigned,
                                      "FullPackage.sha256: no signature"},
                      FullPackageCase{"FileChanged", PackageChange::kFileChanged,
                                      "differs from its SHA-256 in FullPackage.sha256"},
                      FullPackageCase{"FileAdded", PackageChange::kFileAdded,
                                      "Install\\Tarn\\extra.exe is not in FullPackage.sha256"}),
    [](const ::testing::TestParamInfo<FullPackageCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace release_e2e
