// Signed releases against nginx with the real launcher and publish-release:
// a launcher takes the studio's key from the first signed release it
// installs and then believes only what the signed statement of a release
// names; a tampered release (a changed list, a missing or forged statement,
// an older release served again, older lists under a newer configuration,
// signed files of the wrong kinds, an expired statement, a replaced launcher
// program, an unsigned offline package) is refused before anything is
// installed, and a mirror that fails the checks gives way to the next.
#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <thread>

#include "common/scramble_key.h"
#include "launcher/update/engine_texts.h"
#include "launcher/update/release_statement.h"
#include "platform/window.h"
#include "tests/launcher/app/release_scenario.h"

namespace release_e2e {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::WriteFile;

const char kServerList[] = "#ver:3\nzone=1 127.0.0.1:7000\n";

class SignedReleaseTest : public ReleaseScenario {
 protected:
  explicit SignedReleaseTest(const std::string& serverBlock = "") : ReleaseScenario(serverBlock) {}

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

  // Signs the statement at `path` again with the studio's key after `edit`
  // changed it, as a studio would have published it.
  void Resign(const std::string& path, const std::function<void(release_statement::Statement&)>& edit) {
    namespace rs = release_statement;
    const std::string text = ReadFile(path);
    rs::Statement statement;
    std::string why;
    ASSERT_TRUE(rs::ParseBody(text.substr(text.find('\n') + 1), statement, why)) << why;
    edit(statement);
    release_signature::ParseHex(ReadFile(SecretKey()), secret_.size(), secret_.data());
    WriteFile(path, rs::Sign(rs::WriteBody(statement), secret_.data()));
  }

  // Waits for the window's status to show `gbkFormat` (its text up to the
  // first argument).
  bool WaitForStatus(const char* gbkFormat) {
    std::string shown = Utf8(gbkFormat);
    if (shown.rfind("%s ", 0) == 0) shown.erase(0, 3);
    shown.resize(shown.find('%') == kNpos ? shown.size() : shown.find('%'));
    for (int i = 0; i < 300; ++i) {
      if (ReadFile(dir_ / "stderr.txt").find(shown) != kNpos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << shown << "\n" << ReadFile(dir_ / "stderr.txt");
    return false;
  }

  // Only what a clean-up keeps (logs and the incremental configuration) is
  // left in "PatchTemp".
  void ExpectPatchTempEmpty() {
    for (const auto& entry : fs::recursive_directory_iterator(Bin() + "/LauncherCfg/PatchTemp")) {
      const std::string name = entry.path().filename().string();
      const std::string ending = name.size() > 4 ? name.substr(name.size() - 4) : name;
      EXPECT_TRUE(entry.is_directory() || ending == ".log" || ending == ".err" || name == "NewIncCfg.xml")
          << entry.path();
    }
  }

  std::array<uint8_t, release_signature::kSecretKeyBytes> secret_{};

  std::string publicKey_;
};

TEST_F(SignedReleaseTest, KeyArrivesWithTheFirstSignedReleaseAndSignedUpdatesInstall) {
  const std::string a = MakeRelease({'A', kVersionA, 1});
  const std::string b = MakeRelease({'B', kVersionB, 2});
  PublishSigned(a);
  EXPECT_TRUE(fs::is_regular_file(Published("bin/launchercfg/releasestatement_1.txt")));

  // A folder without a key installs as before and keeps the key it committed.
  NewGameFolder();
  ASSERT_TRUE(RunLauncher()) << LauncherLog();
  ExpectInstalled(a, 1);
  EXPECT_NE(InstalledConfig().find("<ReleaseKey>" + publicKey_ + "</ReleaseKey>"), kNpos)
      << InstalledConfig();

  WriteFile(b + "/Bin/config/serverlist.ini", kServerList);
  PublishSigned(b);
  ASSERT_TRUE(RunLauncher()) << LauncherLog();
  ExpectInstalled(b, 2);
  EXPECT_EQ(ReadFile(Bin() + "/config/serverlist.ini"), kServerList);
  EXPECT_NE(ModuleLogs().find("published files must be signed"), kNpos) << ModuleLogs();
  EXPECT_NE(ModuleLogs().find("release statement 2 holds"), kNpos) << ModuleLogs();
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
  EXPECT_NE(LauncherLog().find("package ReleaseStatement.txt: no release statement"), kNpos) << LauncherLog();
  WaitForStatus(engine_texts::kSignatureRefused);
  // Nothing of the refused package stays for a later stage to take.
  ExpectPatchTempEmpty();
  // The update button then runs the network's checks, never the package's
  // files: with no release verified on this run, they refuse.
  const auto refusals = [this] { return Count(LauncherLog(), "release signature: "); };
  const size_t before9 = refusals();
  PostToLauncherWindow(platform::WM_COMMAND, 9);
  for (int i = 0; i < 300 && refusals() == before9; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_GT(refusals(), before9) << LauncherLog();
  CloseLauncherWindow();
  ASSERT_TRUE(WaitLaunchersGone());
  EXPECT_EQ(GameFolderContents(game), before);
  EXPECT_EQ(InstalledVersion(), kVersionA);
  EXPECT_FALSE(fs::exists(Bin() + "/launcher.exe.new"));

  // The signed package hands over to a new key, which a player offline
  // follows with it.
  const std::string next = dir_ / "next.pub";
  ASSERT_EQ(std::system((app_test::BinDir() + "/publish-release --generate-key '" + (dir_ / "next.key") +
                         "' '" + next + "' >/dev/null")
                            .c_str()),
            0);
  const std::string signedPackage = dir_ / "signed.xpack";
  WriteFile(b + "/Bin/config/serverlist.ini", kServerList);
  PublishSigned(b, "--xpack '" + signedPackage + "' --next-key '" + next + "'");
  server_.Stop();
  ASSERT_TRUE(RunLauncher("'" + signedPackage + "'")) << LauncherLog() << ModuleLogs();
  ExpectInstalled(b, 2);
  EXPECT_EQ(ReadFile(Bin() + "/config/serverlist.ini"), kServerList);
  EXPECT_NE(InstalledConfig().find("<ReleaseKey>" + ReadFile(next).substr(0, 64) + "</ReleaseKey>"), kNpos)
      << InstalledConfig();
}

enum class Tamper {
  kListByte,
  kStatementGone,
  kStatementForged,
  kOlderRelease,
  kOlderListsUnderANewerConfig,
  kSignedFilesOfTheWrongKinds,
  kExpired,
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
    const auto copy = [&config](const std::string& from, const std::string& to) {
      fs::copy_file(config + from, config + to, fs::copy_options::overwrite_existing);
    };
    switch (tamper) {
      case Tamper::kListByte: {
        std::string list = ReadFile(config + "clientfilelist_2.xml");
        const size_t at = list.find("MD5=\"") + 5;
        list[at] = list[at] == '0' ? '1' : '0';
        WriteFile(config + "clientfilelist_2.xml", list);
        break;
      }
      case Tamper::kStatementGone:
        fs::remove(config + "releasestatement_2.txt");
        break;
      case Tamper::kStatementForged: {
        // The statement names a list of the server's choosing; its
        // signature no longer matches.
        std::string statement = ReadFile(config + "releasestatement_2.txt");
        const size_t at = statement.find("client-list ") + 12;
        statement[at] = statement[at] == '1' ? '2' : '1';
        WriteFile(config + "releasestatement_2.txt", statement);
        break;
      }
      case Tamper::kOlderRelease:
        copy("newupdatecfg_1.xml", "newupdatecfg_2.xml");
        copy("releasestatement_1.txt", "releasestatement_2.txt");
        break;
      case Tamper::kOlderListsUnderANewerConfig:
        copy("launcherfilelist_1.xml", "launcherfilelist_2.xml");
        copy("clientfilelist_1.xml", "clientfilelist_2.xml");
        break;
      case Tamper::kSignedFilesOfTheWrongKinds: {
        // The studio's own server list as the launcher list, with a twin
        // that the list reader used to fall back to.
        fs::copy_file(Published("bin/config/serverlist.ini"), config + "launcherfilelist_2.xml",
                      fs::copy_options::overwrite_existing);
        std::string twin = ReadFile(config + "launcherfilelist_1.xml");
        scramble::ScrambleXmlBytes(twin);
        WriteFile(config + "launcherfilelist_2.eml", twin);
        break;
      }
      case Tamper::kExpired:
        Resign(config + "releasestatement_2.txt",
               [](release_statement::Statement& statement) { statement.expires = 1000000000; });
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
  const bool serverList =
      c.tamper == Tamper::kServerListChanged || c.tamper == Tamper::kSignedFilesOfTheWrongKinds;
  if (serverList) WriteFile(b + "/Bin/config/serverlist.ini", kServerList);
  PublishSigned(b);
  NewGameFolder();
  InstallKey();
  // The player has it already, so a list that passes changes nothing.
  if (serverList) WriteFile(Bin() + "/config/serverlist.ini", kServerList);
  const std::string game = dir_ / "Game";
  const auto before = GameFolderContents(game);
  Apply(c.tamper);

  StartLauncher();
  ASSERT_TRUE(WaitForLauncherLog("release signature: ")) << LauncherLog() << ModuleLogs();
  EXPECT_NE(LauncherLog().find(c.logged), kNpos) << LauncherLog();
  // The window shows the reason (the headless view writes its status lines).
  WaitForStatus(c.shown);
  CloseLauncherWindow();
  ASSERT_TRUE(WaitLaunchersGone());
  // The client, its lists, its configuration and the launcher stay as they were.
  EXPECT_EQ(GameFolderContents(game), before);
  EXPECT_EQ(InstalledVersion(), "0");
  EXPECT_FALSE(fs::exists(Bin() + "/launcher.exe.new"));
  EXPECT_EQ(GameOutput(), "");
  ExpectPatchTempEmpty();
}

INSTANTIATE_TEST_SUITE_P(
    Tampering, TamperedReleaseTest,
    ::testing::Values(
        TamperCase{"ListByte", Tamper::kListByte,
                   "ClientFileList_2.xml: not the client-list of release statement 2",
                   engine_texts::kSignatureRefused},
        TamperCase{"StatementGone", Tamper::kStatementGone, "ReleaseStatement_2.txt: no release statement",
                   engine_texts::kSignatureRefused},
        TamperCase{"StatementForged", Tamper::kStatementForged,
                   "ReleaseStatement_2.txt: the signature does not match", engine_texts::kSignatureRefused},
        TamperCase{"OlderRelease", Tamper::kOlderRelease, "NewUpdateCfg_2.xml: InnerVersion 1 is below 2",
                   engine_texts::kRollbackRefused},
        TamperCase{"OlderListsUnderANewerConfig", Tamper::kOlderListsUnderANewerConfig,
                   "LauncherFileList_2.xml: not the launcher-list of release statement 2",
                   engine_texts::kSignatureRefused},
        TamperCase{"SignedFilesOfTheWrongKinds", Tamper::kSignedFilesOfTheWrongKinds,
                   "LauncherFileList_2.xml: not the launcher-list of release statement 2",
                   engine_texts::kSignatureRefused},
        TamperCase{"Expired", Tamper::kExpired, "the release statement expired at 1000000000",
                   engine_texts::kStatementExpired},
        TamperCase{"LauncherReplaced", Tamper::kLauncherReplaced, "bin\\launcher.exe: content MD5",
                   engine_texts::kLauncherFileMismatch},
        TamperCase{"ServerListChanged", Tamper::kServerListChanged,
                   "not the server-list of release statement 2", engine_texts::kSignatureRefused}),
    [](const ::testing::TestParamInfo<TamperCase>& info) { return std::string(info.param.name); });

// A mirror that fails the checks gives way to the next, which serves the
// release whole; with every mirror failing, the run ends refused.
class SignedMirrorTest : public SignedReleaseTest {
 protected:
  SignedMirrorTest() : SignedReleaseTest("location /bad/ { alias bad/; }\n") {}
  std::string BadRoot() const { return server_.DocRoot() + "/../bad"; }
};

TEST_F(SignedMirrorTest, AMirrorServingOlderListsGivesWayToTheNext) {
  PublishSigned(MakeRelease({'A', kVersionA, 1}));
  const std::string b = MakeRelease({'B', kVersionB, 2});
  PublishSigned(b);
  // The bad mirror serves B's signed configuration with A's signed lists.
  fs::copy(server_.DocRoot(), BadRoot(), fs::copy_options::recursive);
  const std::string config = BadRoot() + "/xclient_unpack/bin/launchercfg/";
  for (const char* stem : {"launcherfilelist", "clientfilelist"})
    fs::copy_file(config + stem + "_1.xml", config + stem + "_2.xml", fs::copy_options::overwrite_existing);
  NewGameFolder();
  InstallKey();
  ListServers({server_.Url("/bad/"), server_.Url("/")}, {server_.Url("/bad/"), server_.Url("/")});
  ASSERT_TRUE(RunLauncher()) << LauncherLog();
  ExpectInstalled(b, 2);
  EXPECT_NE(LauncherLog().find("update server " + server_.Url("/bad/") + " failed a check ("), kNpos)
      << LauncherLog();
  EXPECT_EQ(LauncherLog().find("release signature: "), kNpos) << LauncherLog();

  // Both mirrors serve release 3 with an older client list: the run ends
  // refused once the last has failed, and nothing more is installed.
  PublishSigned(MakeRelease({'A', kVersionA, 3}));
  fs::remove_all(BadRoot());
  fs::copy(server_.DocRoot(), BadRoot(), fs::copy_options::recursive);
  for (const std::string& root : {server_.DocRoot(), BadRoot()}) {
    const std::string cfg = root + "/xclient_unpack/bin/launchercfg/";
    fs::copy_file(cfg + "clientfilelist_2.xml", cfg + "clientfilelist_3.xml",
                  fs::copy_options::overwrite_existing);
  }
  // The committed configuration of B names only the one server.
  ListServers({server_.Url("/bad/"), server_.Url("/")}, {server_.Url("/bad/"), server_.Url("/")});
  const std::string game = dir_ / "Game";
  const auto before = GameFolderContents(game);
  StartLauncher();
  ASSERT_TRUE(WaitForLauncherLog("release signature: ")) << LauncherLog();
  EXPECT_NE(LauncherLog().find("ClientFileList_3.xml: not the client-list of release statement 3"), kNpos)
      << LauncherLog();
  WaitForStatus(engine_texts::kSignatureRefused);
  CloseLauncherWindow();
  ASSERT_TRUE(WaitLaunchersGone());
  EXPECT_EQ(GameFolderContents(game), before);
  EXPECT_EQ(InstalledVersion(), kVersionB);
}

// A full package carries its signed content list inside; the launcher moves
// nothing of one whose files are not exactly those signed.
enum class PackageChange { kNone, kUnsigned, kArchiveChanged, kFileChanged, kFileAdded, kTooLarge };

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
  // A studio-signed statement naming the changed archive: the content list
  // inside it still holds.
  if (c.change == PackageChange::kFileChanged || c.change == PackageChange::kFileAdded)
    Resign(package + ".statement", [&package](release_statement::Statement& statement) {
      for (auto& document : statement.documents) {
        if (document.kind == release_statement::Kind::kFullPackage)
          release_statement::Sha256File(package, document.size, document.sha256);
      }
    });
  // One byte of the archive changed: its size is still the statement's.
  if (c.change == PackageChange::kArchiveChanged) {
    std::string bytes = ReadFile(package);
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 1);
    WriteFile(package, bytes);
  }
  // The server sends more than the statement names.
  if (c.change == PackageChange::kTooLarge) {
    std::string bytes = ReadFile(package);
    bytes.append(1 << 20, 'x');
    WriteFile(package, bytes);
  }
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
                                      "no release statement beside the package"},
                      FullPackageCase{"ArchiveChanged", PackageChange::kArchiveChanged,
                                      "not the full-package of release statement 1"},
                      FullPackageCase{"TooLarge", PackageChange::kTooLarge, "larger than its statement's"},
                      FullPackageCase{"FileChanged", PackageChange::kFileChanged,
                                      "differs from its SHA-256 in FullPackage.sha256"},
                      FullPackageCase{"FileAdded", PackageChange::kFileAdded,
                                      "Install\\Tarn\\extra.exe is not in FullPackage.sha256"}),
    [](const ::testing::TestParamInfo<FullPackageCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace release_e2e
