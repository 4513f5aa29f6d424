// The leftovers of earlier runs in "PatchTemp": a launcher folder holding
// the logs, the probe's files and the lists a run writes there.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "launcher/update/file_list_name.h"
#include "launcher/update/file_list_writer.h"
#include "platform/fs.h"
#include "tests/launcher/update/update_test_support.h"

namespace patch_temp_test {

using testing_support::WriteFile;

class PatchTempLeftoversTest : public update_test::UpdateFolderTest {};

inline constexpr char kTemp[] = "LauncherCfg/PatchTemp/";

// The download list of an update of a pack file and a loose file.
inline void WriteDownloadListOf(const std::string& packMd5, const std::string& looseMd5) {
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
inline void WriteInstalledList(const std::string& packMd5, const std::string& looseMd5) {
  WriteFile("LauncherCfg/ClientFileList.xml",
            "<Root><File FileName=\"..\\data\\maps\\world.map\" MD5=\"" + packMd5 +
                "\" Size=\"10\"/><File FileName=\"#..\\bin\\game.dll\" MD5=\"" + looseMd5 +
                "\" Size=\"20\"/></Root>");
}

// Relative files below PatchTemp, "/"-separated.
inline std::set<std::string> FilesLeft(const std::string& folder = "LauncherCfg\\PatchTemp") {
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
inline void WriteLogsAndProbeFiles() {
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

inline const std::set<std::string> kLogs = {"2026.12.1 9_7_0.log", "Fetcher 2026.12.1.log",
                                            "AutoPatch2026.12.1_9h7m0s.err", "NewIncCfg.xml"};

inline std::set<std::string> LogsAnd(std::set<std::string> more) {
  more.insert(kLogs.begin(), kLogs.end());
  return more;
}

inline const std::string kFolder = "";  // the working folder is the launcher folder

}  // namespace patch_temp_test
