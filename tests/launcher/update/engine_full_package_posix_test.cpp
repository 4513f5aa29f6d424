// Full client packages in the engine: a real 7z archive made by the test,
// served by a real nginx, downloaded by the engine's HTTP client, unpacked by
// the system's 7z and moved into the launcher folder in lower case.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "launcher/archive/seven_zip_extractor.h"
#include "tests/launcher/archive/zip_fixtures.h"
#include "tests/launcher/update/engine_server_support.h"
#include "tests/launcher/update/engine_test_support.h"

namespace {

namespace fs = std::filesystem;
using engine_test::EngineTest;
using engine_test::InstallClient;
using testing_support::NginxServer;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
using zip_fixtures::Quoted;
using zip_fixtures::Shell;

// "Install/Tarn/..." files (native names) -> bytes.
using PackageFiles = std::map<std::string, std::string>;

// A 7z archive of `files`, stored without compression so that its size is
// that of the noise in it.
void Make7z(const std::string& archive, const PackageFiles& files) {
  TempDir source;
  for (const auto& [name, bytes] : files) WriteFile(source / name, bytes);
  fs::remove(archive);
  const auto made =
      Shell("cd " + Quoted(source.path()) + " && 7z a -mx0 -bso0 -bsp0 " + Quoted(archive) + " .");
  ASSERT_EQ(made.exitCode, 0) << made.output;
}

const PackageFiles& GamePackage() {
  static const PackageFiles files = {
      {"Install/Tarn/Bin/Data.pak", zip_fixtures::Noise(3 << 20, 7)},
      {"Install/Tarn/Skin Pack/Bg 1.PNG", "picture"},
      {"Install/Tarn/\xE4\xB8\xAD\xE6\x96\x87 Dir/Ab \xE6\x96\x87\xE4\xBB\xB6.TXT", "chinese"},
      {"Install/Tarn/LauncherCfg/ClientFileList.xml", "<Root></Root>"},
      {"Install/Tarn/LauncherCfg/NewUpdateCfg.xml",
       "<Root><Version><ClientVersion>2099.01.01</ClientVersion><InnerVersion>9</InnerVersion></Version>"
       "<InternetUpdate><Netcom><UpdateInfoURL>x</UpdateInfoURL></Netcom><Telecom><UpdateInfoURL>x"
       "</UpdateInfoURL></Telecom></InternetUpdate><RDTest><Netcom><UpdateInfoURL>x</UpdateInfoURL></Netcom>"
       "<Telecom><UpdateInfoURL>x</UpdateInfoURL></Telecom></RDTest></Root>"},
  };
  return files;
}

// Where each package file lands: the launcher folder + its lower-case name,
// which names an existing file or folder whatever its case.
const std::map<std::string, std::string> kMoved = {
    {"bin/data.pak", "Install/Tarn/Bin/Data.pak"},
    {"skin pack/bg 1.png", "Install/Tarn/Skin Pack/Bg 1.PNG"},
    {"\xE4\xB8\xAD\xE6\x96\x87 dir/ab \xE6\x96\x87\xE4\xBB\xB6.txt",
     "Install/Tarn/\xE4\xB8\xAD\xE6\x96\x87 Dir/Ab \xE6\x96\x87\xE4\xBB\xB6.TXT"},
    {"LauncherCfg/ClientFileList.xml", "Install/Tarn/LauncherCfg/ClientFileList.xml"},
    {"LauncherCfg/NewUpdateCfg.xml", "Install/Tarn/LauncherCfg/NewUpdateCfg.xml"},
};

class FullPackageTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    InstallClient("5", server_.Url("/upd"), server_.Url("/upd"));
    WriteFile(dir_ / "Fetcher.exe", "the downloader");
    Make7z(ServedArchive(), GamePackage());
    ASSERT_TRUE(Init());
  }

  // LM_FULL_PACKAGE_PROGRESS arguments in order.
  std::vector<std::pair<platform::WParam, platform::LParam>> Progress() const {
    std::vector<std::pair<platform::WParam, platform::LParam>> found;
    for (size_t i = 0; i < received_.size(); ++i)
      if (received_[i] == LM_FULL_PACKAGE_PROGRESS) found.push_back(arguments_[i]);
    return found;
  }
  // wParam of each LM_FULL_PACKAGE_DOWNLOADED.
  std::vector<platform::WParam> Downloaded() const {
    std::vector<platform::WParam> found;
    for (size_t i = 0; i < received_.size(); ++i)
      if (received_[i] == LM_FULL_PACKAGE_DOWNLOADED) found.push_back(arguments_[i].first);
    return found;
  }
  bool ProgressAtLeast(platform::WParam mib) const {
    for (const auto& [done, total] : Progress())
      if (done >= mib) return true;
    return false;
  }
  std::vector<uint32_t> UnpackMessages() const {
    std::vector<uint32_t> found;
    for (uint32_t m : received_)
      if (m == LM_PROGRESS_OVERLAY_ON || m == LM_UNZIP_DONE || m == LM_UNZIP_FAILED ||
          m == LM_PROGRESS_OVERLAY_OFF)
        found.push_back(m);
    return found;
  }
  // Requests are made in lower case; the local name keeps the source's.
  std::string ServedArchive() const { return server_.DocRoot() + "/pkg/full.7z"; }
  std::string Archive() const { return dir_ / "Install/Full.7z"; }
  void StartDownload(const std::string& path = "/pkg/Full.7z") {
    engine_->StartFullPackage(server_.Url(path));
  }

  NginxServer server_{"location /slow/ { alias www/pkg/; limit_rate 512k; }"};
};

TEST_F(FullPackageTest, DownloadsUnpacksAndMovesEachFileInLowerCaseThenCleansUp) {
  nextStage_[LM_FULL_PACKAGE_DOWNLOADED] = &CUpdateModule::FullPackageUnpackThread;
  // What an earlier extraction left is no part of this package.
  WriteFile(dir_ / "Install/Install/Tarn/Bin/stale.exe", "an earlier package's entry");
  WriteFile(dir_ / "Install/FullPackage.sha256", "an earlier package's list");
  StartDownload();
  ASSERT_TRUE(RunUntil(LM_PROGRESS_OVERLAY_OFF, 60000));
  EXPECT_EQ(Downloaded(), std::vector<platform::WParam>{1});
  const auto progress = Progress();
  ASSERT_FALSE(progress.empty());
  for (size_t i = 1; i < progress.size(); ++i) {
    EXPECT_LE(progress[i - 1].first, progress[i].first) << "progress goes forward";
    EXPECT_NE(progress[i - 1], progress[i]) << "one message per whole MiB";
  }
  const auto archiveMib = static_cast<platform::LParam>(fs::file_size(ServedArchive()) >> 20);
  EXPECT_EQ(progress.back(), std::make_pair(static_cast<platform::WParam>(archiveMib), archiveMib));
  EXPECT_EQ(UnpackMessages(),
            (std::vector<uint32_t>{LM_PROGRESS_OVERLAY_ON, LM_UNZIP_DONE, LM_PROGRESS_OVERLAY_OFF}));
  for (const auto& [client, packaged] : kMoved) {
    ASSERT_TRUE(fs::is_regular_file(dir_ / client)) << client;
    EXPECT_TRUE(ReadFile(dir_ / client) == GamePackage().at(packaged)) << client;
  }
  EXPECT_FALSE(fs::exists(dir_ / "bin/stale.exe"));
  EXPECT_FALSE(fs::exists(dir_ / "Install")) << "the archive and the extraction folder are removed";
  EXPECT_EQ(engine_->GetLocalVersion(), "2099.01.01")
      << "the check that follows compares the package's version";
  EXPECT_EQ(ReadFile(dir_ / "Fetcher.exe"), "the downloader");
}

TEST_F(FullPackageTest, APackageAlreadyCompleteGivesOneProgressMessageOfEqualValues) {
  StartDownload();
  ASSERT_TRUE(RunUntil(LM_FULL_PACKAGE_DOWNLOADED, 60000));
  ASSERT_EQ(Downloaded(), std::vector<platform::WParam>{1});
  received_.clear();
  arguments_.clear();

  StartDownload();
  ASSERT_TRUE(RunUntil(LM_FULL_PACKAGE_DOWNLOADED, 60000));
  EXPECT_EQ(Downloaded(), std::vector<platform::WParam>{1});
  const auto progress = Progress();
  ASSERT_EQ(progress.size(), 1u);
  EXPECT_EQ(progress[0].first, 3u);
  EXPECT_EQ(progress[0].second, 3);
  EXPECT_TRUE(ReadFile(Archive()) == ReadFile(ServedArchive())) << "the archive is whole";
}

// The window closed while the package comes: the engine tells it nothing of
// success, and the part received stays for the next start.
TEST_F(FullPackageTest, StoppedDuringTheDownloadKeepsThePartAndReportsNoSuccess) {
  StartDownload("/slow/Full.7z");
  ASSERT_TRUE(platform::PumpMessagesUntil([&] { return ProgressAtLeast(1); }, 20000));
  engine_->StopTransfer();
  ASSERT_TRUE(platform::PumpMessagesUntil([&] { return engine_->LiveStageThreads() == 0; }, 20000));
  for (platform::WParam result : Downloaded()) EXPECT_NE(result, 1u);
  EXPECT_FALSE(fs::exists(Archive()));
  EXPECT_GE(fs::file_size(Archive() + ".temp"), 1u << 20);
  EXPECT_EQ(ReadFile(dir_ / "Fetcher.exe"), "the downloader");
}

// nginx goes away half-way: the failure is reported and logged; the next
// start asks for the rest only and the package is whole.
TEST_F(FullPackageTest, AServerStoppedHalfWayIsResumedWithARangeRequestAtTheNextStart) {
  StartDownload("/slow/Full.7z");
  ASSERT_TRUE(platform::PumpMessagesUntil([&] { return ProgressAtLeast(1); }, 20000));
  server_.Stop();
  ASSERT_TRUE(RunUntil(LM_FULL_PACKAGE_DOWNLOADED, 30000));
  EXPECT_EQ(Downloaded(), std::vector<platform::WParam>{0});
  const int64_t held = static_cast<int64_t>(fs::file_size(Archive() + ".temp"));
  EXPECT_GE(held, 1 << 20);

  ASSERT_TRUE(server_.Start());
  received_.clear();
  arguments_.clear();
  NewEngine();
  ASSERT_TRUE(Init());
  StartDownload("/slow/Full.7z");
  ASSERT_TRUE(RunUntil(LM_FULL_PACKAGE_DOWNLOADED, 60000));
  EXPECT_EQ(Downloaded(), std::vector<platform::WParam>{1});
  EXPECT_TRUE(ReadFile(Archive()) == ReadFile(ServedArchive())) << "the archive is whole";
  const std::string log = engine_test::WaitForAccessLog(server_, [](const std::string& l) {
    return l.find("\"GET /slow/full.7z HTTP/1.1\" 206") != std::string::npos;
  });
  EXPECT_NE(log.find("\"GET /slow/full.7z HTTP/1.1\" 206"), std::string::npos) << log;
}

// Unpacking that cannot be used: nothing lands in the client folder, the
// window hears LM_UNZIP_FAILED, and the archive stays for another attempt.
struct UnpackFailureRow {
  const char* name;
  // Writes the archive at the path given.
  void (*make)(const std::string& archive);
  bool hideArchiver;
  bool unpacked;  // the archiver wrote the files: they stay for the next attempt
};

void MakeCorrupt(const std::string& archive) {
  Make7z(archive, GamePackage());
  std::string bytes = ReadFile(archive);
  bytes.resize(bytes.size() / 2);
  WriteFile(archive, bytes);
}

// Names that 7z writes as they are on this system and that climb out once
// the backslashes are separators, beside a plain "../" entry.
void MakeClimbing(const std::string& archive) {
  ASSERT_TRUE(zip_fixtures::WriteZip(
      archive,
      {zip_fixtures::Entry("Install/Tarn/Bin/ok.txt", "fine"), zip_fixtures::Entry("../escape.txt", "out"),
       zip_fixtures::Entry("Install/Tarn/..\\fullpkg-climb.txt", "out")}));
}

// The same name in a 7z archive made on this system.
void MakeClimbing7z(const std::string& archive) {
  Make7z(archive, {{"Install/Tarn/Bin/ok.txt", "fine"}, {"Install/Tarn/..\\fullpkg-climb.txt", "out"}});
}

void MakeWithLink(const std::string& archive) {
  TempDir source;
  WriteFile(source / "Install/Tarn/Bin/ok.txt", "fine");
  // A link that stays inside: 7z itself drops those that lead out.
  fs::create_directory_symlink("Bin", source / "Install/Tarn/Other");
  const auto made =
      Shell("cd " + Quoted(source.path()) + " && 7z a -snl -bso0 -bsp0 " + Quoted(archive) + " .");
  ASSERT_EQ(made.exitCode, 0) << made.output;
}

void MakeGood(const std::string& archive) { Make7z(archive, GamePackage()); }

// A client folder at the top instead of below "Install/Tarn/".
void MakeWithoutPayloadFolder(const std::string& archive) { Make7z(archive, {{"Tarn/Bin/ok.txt", "fine"}}); }

class FullPackageUnpackFailureTest : public FullPackageTest,
                                     public ::testing::WithParamInterface<UnpackFailureRow> {};

TEST_P(FullPackageUnpackFailureTest, NothingIsMovedAndTheArchiveStays) {
  const UnpackFailureRow& row = GetParam();
  row.make(ServedArchive());
  StartDownload();
  ASSERT_TRUE(RunUntil(LM_FULL_PACKAGE_DOWNLOADED, 60000));
  ASSERT_EQ(Downloaded(), std::vector<platform::WParam>{1});
  const std::string archiveBytes = ReadFile(Archive());
  received_.clear();

  TempDir emptyPath;
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  if (row.hideArchiver) setenv("PATH", emptyPath.path().c_str(), 1);
  const bool started = engine_->StartStage(&CUpdateModule::FullPackageUnpackThread);
  const bool ended = started && RunUntil(LM_PROGRESS_OVERLAY_OFF, 60000);
  setenv("PATH", path.c_str(), 1);
  ASSERT_TRUE(ended);
  EXPECT_EQ(UnpackMessages(),
            (std::vector<uint32_t>{LM_PROGRESS_OVERLAY_ON, LM_UNZIP_FAILED, LM_PROGRESS_OVERLAY_OFF}));
  EXPECT_FALSE(fs::exists(dir_ / "bin")) << "nothing moved";
  EXPECT_FALSE(fs::exists(dir_ / "escape.txt"));
  EXPECT_FALSE(fs::exists(dir_ / "../fullpkg-climb.txt"));
  EXPECT_TRUE(ReadFile(Archive()) == archiveBytes) << "the archive is kept as it was";
  if (row.unpacked) {
    EXPECT_TRUE(fs::is_regular_file(dir_ / "Install/Install/Tarn/Bin/ok.txt"))
        << "the unpacked files are kept";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Packages, FullPackageUnpackFailureTest,
    ::testing::Values(UnpackFailureRow{"MissingArchiver", MakeGood, true, false},
                      UnpackFailureRow{"DamagedArchive", MakeCorrupt, false, false},
                      UnpackFailureRow{"ClimbingNames", MakeClimbing, false, true},
                      UnpackFailureRow{"ClimbingNames7z", MakeClimbing7z, false, true},
                      UnpackFailureRow{"SymbolicLink", MakeWithLink, false, true},
                      UnpackFailureRow{"NoClientFolder", MakeWithoutPayloadFolder, false, false}),
    [](const ::testing::TestParamInfo<UnpackFailureRow>& info) { return std::string(info.param.name); });

// A "7z.exe" in the working folder that this system cannot run (the target
// system's program) is passed over for the system's 7z.
TEST_F(FullPackageTest, AWorkingFolderArchiverThatCannotRunIsPassedOver) {
  WriteFile(dir_ / "7z.exe", "MZ not a program here");
  fs::create_directories(dir_ / "Install");
  Make7z(Archive(), GamePackage());
  EXPECT_TRUE(engine_->UnpackFullPackage(platform::FromNativePath(Archive()), LauncherFolder()));
  EXPECT_TRUE(fs::is_regular_file(dir_ / "bin/data.pak"));
}

// Whether a release key is installed decides whether the package must match
// a signed list: a configuration that is there but cannot be read may hold
// one, so the package is refused; a folder without any has none.
TEST_F(FullPackageTest, AConfigurationThatCannotBeReadRefusesAnUnsignedPackage) {
  WriteFile(dir_ / "LauncherCfg/NewUpdateCfg.xml", "<Root><Version><ClientVersion>2016");
  fs::create_directories(dir_ / "Install");
  Make7z(Archive(), GamePackage());
  EXPECT_FALSE(engine_->UnpackFullPackage(platform::FromNativePath(Archive()), LauncherFolder()));
  EXPECT_FALSE(fs::exists(dir_ / "bin/data.pak")) << "nothing moved";

  fs::remove(dir_ / "LauncherCfg/NewUpdateCfg.xml");
  fs::create_directories(dir_ / "Install");
  Make7z(Archive(), GamePackage());
  EXPECT_TRUE(engine_->UnpackFullPackage(platform::FromNativePath(Archive()), LauncherFolder()));
  EXPECT_TRUE(fs::is_regular_file(dir_ / "bin/data.pak"));
}

// A link already in the client folder does not carry a move outside it.
TEST_F(FullPackageTest, ALinkInTheClientFolderDoesNotCarryAMoveOutside) {
  TempDir outside;
  fs::create_directory_symlink(outside.path(), dir_ / "bin");
  fs::create_directories(dir_ / "Install");
  Make7z(Archive(), GamePackage());
  EXPECT_FALSE(engine_->UnpackFullPackage(platform::FromNativePath(Archive()), LauncherFolder()));
  EXPECT_FALSE(fs::exists(outside / "data.pak"));
  EXPECT_TRUE(fs::exists(Archive())) << "kept for the next attempt";
}

}  // namespace
