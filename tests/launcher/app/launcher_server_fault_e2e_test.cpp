// The update server failing in the middle of an update from A to B: nginx
// answers 500 or drops the connection without an answer for some requests
// (the map files the downloader program fetches, the client list the
// launcher fetches) or for every request. The launcher shows a clear error,
// installs and commits nothing of B, and once the server has recovered the
// next run completes the update.
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "common/md5.h"
#include "launcher/app/patch_dlg_texts.h"
#include "platform/path.h"
#include "platform/text.h"
#include "tests/launcher/app/release_scenario.h"

namespace release_e2e {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::WriteFile;

// Each fault is switched on by a file of its name in the server's folder, so
// nginx need not be restarted to recover. 444 closes the connection without
// an answer.
std::string FaultBlock() {
  std::string block;
  const std::pair<const char*, const char*> locations[] = {
      {"~ clientfilelist_", "list"}, {"~ ^/+xclient_unpack/data/maps/", "maps"}, {"/", "all"}};
  for (const auto& [location, fault] : locations) {
    block += std::string("location ") + location + " {\n" +
             "  if (-f $document_root/../faults/all-500) { return 500; }\n" +
             "  if (-f $document_root/../faults/" + fault + "-500) { return 500; }\n" +
             "  if (-f $document_root/../faults/" + fault + "-drop) { return 444; }\n" + "}\n";
  }
  return block;
}

struct FaultRow {
  const char* name;
  const char* fault;  // the switch file
  // What the launcher shows (UTF-8): each text on one line of its status
  // output or of its log.
  std::vector<std::string> shown;
};

void PrintTo(const FaultRow& row, std::ostream* os) { *os << row.fault; }

// "文件下载失败:" (downloading a file failed:), the sample layout's text.
const std::string kFileDownloadFailed =
    "\xE6\x96\x87\xE4\xBB\xB6\xE4\xB8\x8B\xE8\xBD\xBD\xE5\xA4\xB1\xE8\xB4\xA5:";
// "连接更新服务器失败，请检查网络" (connecting to the update server failed)
const std::string kConnectFailed =
    "\xE8\xBF\x9E\xE6\x8E\xA5\xE6\x9B\xB4\xE6\x96\xB0\xE6\x9C\x8D\xE5\x8A\xA1\xE5\x99\xA8\xE5\xA4\xB1\xE8\xB4"
    "\xA5";

const FaultRow kFaults[] = {
    {"MapFilesAnswer500", "maps-500", {Utf8(patch_dlg_texts::kDownloadFailedStatus)}},
    {"MapFilesDropped", "maps-drop", {Utf8(patch_dlg_texts::kDownloadFailedStatus)}},
    {"ClientListAnswers500", "list-500", {kFileDownloadFailed, "ClientFileList_2.xml"}},
    {"ClientListDropped", "list-drop", {kFileDownloadFailed, "ClientFileList_2.xml"}},
    {"EveryRequestAnswers500", "all-500", {kConnectFailed}},
};

class ServerFaultTest : public ReleaseScenario, public ::testing::WithParamInterface<FaultRow> {
 protected:
  ServerFaultTest() : ReleaseScenario(FaultBlock()) {}

  std::string FaultSwitch(const std::string& fault) const {
    return server_.DocRoot() + "/../faults/" + fault;
  }
  std::string Stderr() const { return ReadFile(dir_ / "stderr.txt"); }

  // A line of the launcher's status output holding every text of `texts`.
  bool Shown(const std::vector<std::string>& texts) const {
    const std::string output = Stderr() + "\n" + LauncherLog();
    size_t start = 0;
    while (start < output.size()) {
      size_t end = output.find('\n', start);
      if (end == kNpos) end = output.size();
      const std::string line = output.substr(start, end - start);
      bool all = true;
      for (const std::string& text : texts) all = all && line.find(text) != kNpos;
      if (all) return true;
      start = end + 1;
    }
    return false;
  }

  // The client files of published number `number` are what the game folder
  // holds: its list, its version, each pack entry and loose file.
  void ExpectClientOf(int number, const std::string& version) {
    const FileList client =
        ReadFileList(Published("bin/launchercfg/clientfilelist_" + std::to_string(number) + ".xml"));
    ASSERT_FALSE(client.empty());
    EXPECT_EQ(InstalledVersion(), version);
    EXPECT_EQ(ReadFileList(Bin() + "/LauncherCfg/ClientFileList.xml"), client);
    const FileList entries = ReadPackEntries(Bin());
    for (const auto& [name, listed] : client) {
      SCOPED_TRACE(Utf8(name));
      if (name[0] == '#') {
        // "#..\\bin\\x" below the game folder, found without case as the
        // launcher finds it.
        const std::string path =
            platform::ToNativePath(platform::FromNativePath(dir_ / "Game") + "\\" + name.substr(4));
        const std::string bytes = fs::is_regular_file(path) ? ReadFile(path) : std::string("missing");
        EXPECT_EQ(Md5Hex(bytes.data(), bytes.size()), listed.md5) << path;
      } else {
        auto entry = entries.find(name);
        ASSERT_NE(entry, entries.end()) << "no pack entry";
        EXPECT_EQ(entry->second, listed);
      }
    }
    for (const auto& [name, entry] : entries) {
      if (client.count(name) == 0) ADD_FAILURE() << "pack entry of another release: " << Utf8(name);
    }
  }
};

TEST_P(ServerFaultTest, ClearErrorNothingOfBInstalledAndTheRunAfterRecoveryCompletes) {
  const FaultRow& row = GetParam();
  const std::string a = MakeRelease({'A', kVersionA, 1});
  const std::string b = MakeRelease({'B', kVersionB, 2});
  Publish(a);
  NewGameFolder();
  ASSERT_TRUE(RunLauncher()) << LauncherLog();
  ExpectInstalled(a, 1);

  Publish(b);
  WriteFile(FaultSwitch(row.fault), "");
  StartLauncher();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!Shown(row.shown) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(Shown(row.shown)) << Stderr() << LauncherLog() << ModuleLogs();
  CloseLauncherWindow();
  ASSERT_TRUE(WaitLaunchersGone());
  {
    SCOPED_TRACE("A's client files stay installed and committed");
    ExpectClientOf(1, kVersionA);
  }

  fs::remove(FaultSwitch(row.fault));
  ASSERT_TRUE(RunLauncher()) << LauncherLog();
  ExpectInstalled(b, 2);
  const std::string output = WaitGameOutput();
  EXPECT_NE(output.find("Tarn sample game, version " + std::string(kVersionB) + "\n"), kNpos) << output;
}

INSTANTIATE_TEST_SUITE_P(Faults, ServerFaultTest, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<FaultRow>& info) { return info.param.name; });

}  // namespace
}  // namespace release_e2e
