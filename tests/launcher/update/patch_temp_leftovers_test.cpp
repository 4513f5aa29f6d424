// What the next run's start removes from "PatchTemp": the leftovers of a
// finished run, of a run killed after its commit, and of a run with nothing
// to update go; the downloader's work on files not yet installed (whole
// files and ".part" files, with their download list) stays for resuming, and
// so do logs.
#include "launcher/update/patch_temp_leftovers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "launcher/update/file_list_name.h"
#include "launcher/update/file_list_writer.h"
#include "platform/fs.h"
#include "platform/path.h"
#include "tests/launcher/update/update_test_support.h"

namespace {

using testing_support::WriteFile;
class PatchTempLeftoversTest : public update_test::UpdateFolderTest {};

constexpr char kTemp[] = "LauncherCfg/PatchTemp/";

// The download list of an update of a pack file and a loose file.
void WriteDownloadListOf(const std::string& packMd5, const std::string& looseMd5) {
  FileEntryList files;
  FileEntry pack;
  pack.name = DownloadName("..\\data\\maps\\world.map");
  pack.md5 = packMd5;
  pack.size = 10;
  FileEntry loose;
  loose.name = DownloadName("#..\\bin\\game.dll");
  loose.md5 = looseMd5;
  loose.size = 20;
  files.push_back(pack);
  files.push_back(loose);
  DownloadListHeader header;
  header.updateUrl = "http://127.0.0.1/";
  ASSERT_TRUE(WriteDownloadList("LauncherCfg\\PatchTemp\\TmpDownloadList.xml", header, files));
}

// The installed client list after a commit of (world.map, game.dll).
void WriteInstalledList(const std::string& packMd5, const std::string& looseMd5) {
  WriteFile("LauncherCfg/ClientFileList.xml",
            "<Root><File FileName=\"..\\data\\maps\\world.map\" MD5=\"" + packMd5 +
                "\" Size=\"10\"/><File FileName=\"#..\\bin\\game.dll\" MD5=\"" + looseMd5 +
                "\" Size=\"20\"/></Root>");
}

// Relative files below PatchTemp, "/"-separated.
std::set<std::string> FilesLeft(const std::string& folder = "LauncherCfg\\PatchTemp") {
  std::set<std::string> left;
  std::vector<platform::fs::DirEntry> entries;
  platform::fs::ListDir(folder, entries);
  for (const platform::fs::DirEntry& entry : entries) {
    const std::string path = folder + "\\" + entry.name;
    if (!entry.isDirectory) {
      left.insert(path.substr(sizeof "LauncherCfg\\PatchTemp"));
      continue;
    }
    for (std::string below : FilesLeft(path)) left.insert(below);
  }
  std::set<std::string> slashed;
  for (std::string name : left) {
    for (char& c : name)
      if (c == '\\') c = '/';
    slashed.insert(name);
  }
  return slashed;
}

// Every state leaves logs, error logs and "NewIncCfg.xml", as the clean-up does.
void WriteLogsAndProbeFiles() {
  WriteFile(std::string(kTemp) + "2026.12.1 9_7_0.log", "module log");
  WriteFile(std::string(kTemp) + "Fetcher 2026.12.1.log", "downloader log");
  WriteFile(std::string(kTemp) + "AutoPatch2026.12.1_9h7m0s.err", "error log");
  WriteFile(std::string(kTemp) + "NewIncCfg.xml", "inc");
  WriteFile(std::string(kTemp) + "NewUpdateCfg.xml", "published configuration");
  WriteFile(std::string(kTemp) + "config/serverlist.ini", "servers");
  WriteFile(std::string(kTemp) + "LauncherFileList.xml", "published launcher list");
  WriteFile(std::string(kTemp) + "ClientFileList.xml", "published client list");
  WriteFile(std::string(kTemp) + "bin/launcher.exe", "a downloaded launcher file");
}

const std::set<std::string> kLogs = {"2026.12.1 9_7_0.log", "Fetcher 2026.12.1.log",
                                     "AutoPatch2026.12.1_9h7m0s.err", "NewIncCfg.xml"};

std::set<std::string> LogsAnd(std::set<std::string> more) {
  more.insert(kLogs.begin(), kLogs.end());
  return more;
}

const std::string kFolder = "";  // the working folder is the launcher folder

TEST_F(PatchTempLeftoversTest, ARunWithNothingToUpdateLeavesOnlyLogs) {
  WriteLogsAndProbeFiles();
  const LeftoverPlan plan = PlanLeftoverCleanup(kFolder);
  EXPECT_TRUE(plan.kept.empty());
  EXPECT_EQ(ApplyLeftoverCleanup(plan), 0u);
  EXPECT_EQ(FilesLeft(), kLogs);
  EXPECT_FALSE(platform::fs::Exists("LauncherCfg\\PatchTemp\\config")) << "emptied folders go";
  EXPECT_TRUE(platform::fs::Exists("LauncherCfg\\PatchTemp")) << "the folder itself stays";
}

TEST_F(PatchTempLeftoversTest, TheDownloadOfFilesNotYetInstalledIsKeptForResuming) {
  struct Row {
    const char* name;
    bool installedListReadable;
    std::string installedPack, installedLoose;  // MD5s the installed list records
    std::set<std::string> left;                 // besides the logs
  } rows[] = {
      {"killed while downloading: every listed file stays, whole or partial",
       true,
       "old-pack",
       "old-loose",
       {"TmpDownloadList.xml", "data/maps/world.map.part", "bin/game.dll"}},
      {"killed after the commit, before the clean-up: all of it goes", true, "new-pack", "new-loose", {}},
      {"killed while installing, the pack file recorded already: the rest stays",
       true,
       "new-pack",
       "old-loose",
       {"TmpDownloadList.xml", "bin/game.dll"}},
      {"no readable installed list: nothing counts as installed",
       false,
       "",
       "",
       {"TmpDownloadList.xml", "data/maps/world.map.part", "bin/game.dll"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    platform::fs::DeleteTree("LauncherCfg");
    WriteLogsAndProbeFiles();
    WriteDownloadListOf("new-pack", "new-loose");
    if (row.installedListReadable) WriteInstalledList(row.installedPack, row.installedLoose);
    WriteFile(std::string(kTemp) + "data/maps/world.map.part", "half a map");
    WriteFile(std::string(kTemp) + "bin/game.dll", "a whole downloaded file");
    WriteFile(std::string(kTemp) + "TmpClientFileList.xml", "merged list");
    // A file of an earlier release's download, no longer listed.
    WriteFile(std::string(kTemp) + "data/old.map.part", "stale");
    platform::fs::SetReadOnly("LauncherCfg\\PatchTemp\\data\\old.map.part", true);

    EXPECT_EQ(ApplyLeftoverCleanup(PlanLeftoverCleanup(kFolder)), 0u);
    EXPECT_EQ(FilesLeft(), LogsAnd(row.left));
  }
}

// A link in "PatchTemp" goes; the folder and file it names stay untouched.
TEST_F(PatchTempLeftoversTest, LinksGoWithoutWhatTheyName) {
  WriteLogsAndProbeFiles();
  WriteFile("outside/keep.dat", "x");
  WriteFile("outside/locked.dat", "x");
  std::filesystem::permissions("outside/locked.dat", std::filesystem::perms::owner_read);
  std::filesystem::create_directory_symlink("../../outside", std::string(kTemp) + "folderLink");
  std::filesystem::create_symlink("../../outside/locked.dat", std::string(kTemp) + "fileLink");
  EXPECT_EQ(ApplyLeftoverCleanup(PlanLeftoverCleanup(kFolder)), 0u);
  EXPECT_EQ(FilesLeft(), kLogs);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(std::string(kTemp) + "folderLink")));
  EXPECT_TRUE(std::filesystem::exists("outside/keep.dat"));
  EXPECT_EQ(std::filesystem::status("outside/locked.dat").permissions(), std::filesystem::perms::owner_read);
}

TEST_F(PatchTempLeftoversTest, NoPatchTempIsNothingToDo) {
  const LeftoverPlan plan = PlanLeftoverCleanup(kFolder);
  EXPECT_TRUE(plan.deleted.empty());
  EXPECT_TRUE(plan.folders.empty());
  EXPECT_EQ(ApplyLeftoverCleanup(plan), 0u);
}

}  // namespace
