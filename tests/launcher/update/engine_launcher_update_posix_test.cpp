// The launcher self-update against a real nginx serving a published launcher
// list and files: the loop of list, comparison, download and installation,
// the files written, the list recorded, the messages to the window and the
// usage reports in order.
#include <gtest/gtest.h>
#include <zlib.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/path.h"
#include "tests/launcher/update/engine_launcher_update_fixture.h"
#include "tests/launcher/update/engine_server_support.h"
#include "tests/launcher/update/engine_test_support.h"

namespace {

using engine_test::EngineTest;
using engine_test::InstallClient;
using engine_test::PublishedCfg;
using engine_test::ReportCodes;
using testing_support::NginxServer;
using testing_support::ReadFile;
using testing_support::WriteFile;

using launcher_update_test::kInstalledDll;
using launcher_update_test::kInstallFailedText;
using launcher_update_test::kPublished;
using launcher_update_test::LauncherLoopTest;
using launcher_update_test::ListOf;
using launcher_update_test::UpdateFileOf;

// RunLoop rebuilds the installed launcher, the report tally and the engine for each run, so table
// rows in one test do not see each other's state.
class LauncherUpdateTest : public LauncherLoopTest {
 protected:
  // A fresh installed launcher and engine; the probe finds number 7, then the
  // launcher loop runs until `last`.
  bool RunLoop(uint32_t last) {
    // Cleared so that the row's checks, such as received_.back(), see only this run.
    received_.clear();
    texts_.clear();
    platform::fs::DeleteTree(dir_.path() + "/LauncherCfg");
    // Removed so that ReportCodes reads only this run's usage reports.
    platform::fs::DeleteFile(platform::FromNativePath(dir_ / "tally.txt"));
    // Published again because DeleteTree in the tests removes everything under upda before each
    // row.
    server_.Put(std::string(kPublished) + "bin/launchercfg/newupdatecfg_7.xml", PublishedCfg(7));
    InstallClient("7", server_.Url("/UpdA"), server_.Url("/UpdA"));
    // A new engine, so counters such as the downloaded bytes start again for each row.
    NewEngine();
    if (!Init()) return false;
    engine_->SelectUpdateLine(1);
    // Returns RunUntil's result; tests assert on it before they check anything.
    return RunUntil(last);
  }

  NginxServer server_;
};

TEST_F(LauncherUpdateTest, TheLoopInstallsChangedFilesAndHandsOver) {
  // The three served update files; their sizes are the byte counts the rows expect when a download
  // is counted.
  const std::string dll = UpdateFileOf("new dll bytes");
  const std::string program = UpdateFileOf(std::string(5000, 'P'));
  const std::string skin = UpdateFileOf("skin");
  struct Row {
    const char* name;
    std::vector<std::string> published;              // the published launcher list
    std::map<std::string, std::string> served;       // under xclient_unpack/
    uint32_t last;                                   // the message ending the loop
    std::vector<int> codes;                          // usage reports in order
    std::map<std::string, std::string> installed;    // launcher files afterwards
    std::vector<std::string> recorded, notRecorded;  // in the installed list
    uint32_t downloadedBytes;
    const char* failedTarget;  // in "安装文件失败:%s", or nullptr
  } rows[] = {
      {"unchanged list: the client update follows at once",
       {kInstalledDll},
       {},
       LM_PREPARE_CLIENT_DOWNLOAD,
       {3110, 3119, 3120, 3129},
       {},
       {"MD5=\"m\""},
       {},
       0,
       nullptr},
      {"changed DLL: installed, recorded, the loop returns and hands over",
       {"FileName=\"..\\bin\\a.dll\" MD5=\"d1\" Size=\"2048\""},
       {{"bin/d1", dll}},
       LM_PREPARE_CLIENT_DOWNLOAD,
       {3110, 3119, 3120, 3129, 3130, 3139, 3110, 3119, 3120, 3129},
       {{"a.dll", "new dll bytes"}},
       {"MD5=\"d1\""},
       {"MD5=\"m\""},
       static_cast<uint32_t>(dll.size()),
       nullptr},
      {"launcher.exe changed: its new copy is written beside it and the window restarts",
       {kInstalledDll, "FileName=\"..\\bin\\launcher.exe\" MD5=\"e1\" Size=\"5000\""},
       {{"bin/e1", program}},
       LM_RESTART_LAUNCHER,
       {3110, 3119, 3120, 3129, 3130, 3139},
       {{"launcher.exe.new", std::string(5000, 'P')}, {"launcher.exe", "running program"}},
       {"launcher.exe\" MD5=\"e1\""},
       {},
       static_cast<uint32_t>(program.size()),
       nullptr},
      {"first URL fails, the .gz URL delivers: installed, not counted",
       {kInstalledDll, "FileName=\"..\\bin\\res\\skin.png\" MD5=\"s1\" Size=\"4\""},
       {{"bin/res/skin.png.gz", skin}},
       LM_PREPARE_CLIENT_DOWNLOAD,
       {3110, 3119, 3120, 3129, 3130, 3131, 3139, 3110, 3119, 3120, 3129},
       {{"res/skin.png", "skin"}},
       {"skin.png\" MD5=\"s1\""},
       {},
       0,
       nullptr},
      {"no URL delivers: not recorded, the loop gives up after its passes",
       {kInstalledDll, "FileName=\"..\\bin\\gone.dll\" MD5=\"g1\" Size=\"9\""},
       {},
       LM_LAUNCHER_UPDATE_FAILED,
       {3110, 3119, 3120, 3129, 3130, 3131, 3132, 3139, 3110, 3119, 3120, 3129,
        3130, 3131, 3132, 3139, 3110, 3119, 3120, 3129, 3130, 3131, 3132, 3139},
       {},
       {"MD5=\"m\""},
       {"gone.dll"},
       0,
       nullptr},
      {"temporary file shorter than 4 bytes: nothing written, not recorded",
       {kInstalledDll, "FileName=\"..\\bin\\short.dll\" MD5=\"t1\" Size=\"9\""},
       {{"bin/t1", "abc"}},
       LM_LAUNCHER_UPDATE_FAILED,
       {3110, 3119, 3120, 3129, 3130, 3139, 3110, 3119, 3120, 3129, 3130, 3139, 3110, 3119, 3120, 3129, 3130,
        3139},
       {},
       {},
       {"short.dll"},
       3,
       "short.dll"},
      {"corrupt stream: the old file stays, not recorded",
       {"FileName=\"..\\bin\\a.dll\" MD5=\"c1\" Size=\"9\""},
       {{"bin/c1", dll.substr(0, 4) + "not a zlib stream"}},
       LM_LAUNCHER_UPDATE_FAILED,
       {3110, 3119, 3120, 3129, 3130, 3139, 3110, 3119, 3120, 3129, 3130, 3139, 3110, 3119, 3120, 3129, 3130,
        3139},
       {{"a.dll", "installed dll"}},
       {"MD5=\"m\""},
       {"c1"},
       static_cast<uint32_t>(dll.substr(0, 4).size() + 17),
       "a.dll"},
      {"names outside the launcher folder are skipped",
       {kInstalledDll, "FileName=\"..\\data\\x.pak\" MD5=\"x1\" Size=\"9\"",
        "FileName=\"..\\bin\\..\\..\\evil.dll\" MD5=\"v1\" Size=\"9\""},
       {{"data/x1", UpdateFileOf("x")}, {"bin/v1", UpdateFileOf("v")}},
       LM_PREPARE_CLIENT_DOWNLOAD,
       {3110, 3119, 3120, 3129},
       {},
       {},
       {"x.pak", "evil"},
       0,
       nullptr},
  };
  // Every test here needs the nginx server to be running.
  ASSERT_TRUE(server_.running());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Removes the previous row's list and files so that they cannot be served again.
    platform::fs::DeleteTree(server_.DocRoot() + "/upda");
    server_.Put(std::string(kPublished) + "bin/launchercfg/launcherfilelist_7.xml", ListOf(row.published));
    // Each served path lies under kPublished; e.g. "bin/d1" is served as
    // "upda/xclient_unpack/bin/d1".
    for (const auto& [path, bytes] : row.served) server_.Put(kPublished + path, bytes);
    platform::fs::DeleteTree(dir_.path() + "/res");
    platform::fs::DeleteFile(platform::FromNativePath(dir_ / "launcher.exe.new"));
    // launcher.exe and a.dll are rewritten for every row, so "installed dll" in the corrupt row
    // shows the old file was kept.
    WriteFile(dir_ / "launcher.exe", "running program");
    WriteFile(dir_ / "a.dll", "installed dll");
    ASSERT_TRUE(RunLoop(row.last));

    // The exact sequence matters; rows that give up show the same pass repeated three times before
    // LM_LAUNCHER_UPDATE_FAILED.
    EXPECT_EQ(ReportCodes(dir_ / "tally.txt"), row.codes);
    EXPECT_EQ(received_.back(), row.last);
    for (const auto& [path, content] : row.installed) EXPECT_EQ(ReadFile(dir_ / path), content) << path;
    // Plain substring checks on the installed list's text, read again for each text.
    for (const std::string& text : row.recorded)
      EXPECT_NE(InstalledList().find(text), std::string::npos) << text;
    for (const std::string& text : row.notRecorded)
      EXPECT_EQ(InstalledList().find(text), std::string::npos) << text;
    // Counts only downloads that succeeded on the first URL; the row served through ".gz" expects
    // 0.
    EXPECT_EQ(engine_->GetDownloadedLauncherBytes(), row.downloadedBytes);
    if (row.failedTarget) {
      // The shown text is the failure prefix, the launcher folder and the target name, e.g. ending
      // in "short.dll" for the short temporary file.
      EXPECT_TRUE(TextShown(kInstallFailedText + LauncherFolder() + row.failedTarget));
    }
    // Nothing lands outside the launcher folder or next to the installed files.
    EXPECT_FALSE(platform::fs::Exists(platform::FromNativePath(dir_.path() + "/../evil.dll")));
    EXPECT_FALSE(platform::fs::Exists(platform::FromNativePath(dir_ / "x.pak")));
    EXPECT_FALSE(platform::fs::Exists(platform::FromNativePath(dir_ / "short.dll")));
    // A launcher.exe.new may exist only in the row whose loop ends with a restart.
    if (row.last != LM_RESTART_LAUNCHER) {
      EXPECT_FALSE(platform::fs::Exists(platform::FromNativePath(dir_ / "launcher.exe.new")));
    }
  }
}

TEST_F(LauncherUpdateTest, TheDownloadReportGivesSizeTimeAndSpeed) {
  ASSERT_TRUE(server_.running());
  platform::fs::DeleteTree(server_.DocRoot() + "/upda");
  // The stated Size of 3145728 bytes is what the report shows as "3.00MB", although the served
  // file holds only "abc".
  server_.Put(std::string(kPublished) + "bin/launchercfg/launcherfilelist_7.xml",
              ListOf({"FileName=\"..\\bin\\a.dll\" MD5=\"d2\" Size=\"3145728\""}));
  server_.Put(std::string(kPublished) + "bin/d2", UpdateFileOf("abc"));
  ASSERT_TRUE(RunLoop(LM_PREPARE_CLIENT_DOWNLOAD));
  const std::string reports = ReadFile(dir_ / "tally.txt");
  std::smatch match;
  ASSERT_TRUE(std::regex_search(
      reports, match, std::regex("~0~3139~0~Launcher\\.exe,size=3\\.00MB,time=([0-9]+)s,speed=([0-9]+)kb/s")))
      << reports;
  // Under a second counts as one second.
  const unsigned seconds = static_cast<unsigned>(std::stoul(match[1]));
  // Speed is 3072 kB divided by the whole seconds, with 0 counted as 1; e.g. 2 seconds gives 1536.
  EXPECT_EQ(std::stoul(match[2]), 3072u / (seconds == 0 ? 1 : seconds));
  // The second pass found nothing more to fetch.
  EXPECT_EQ(engine_->GetLauncherBytes(), 0u);
  EXPECT_TRUE(engine_->GetLauncherChanges().empty());
}

TEST_F(LauncherUpdateTest, AListThatCannotBeFetchedOrReadStopsTheLoop) {
  struct Row {
    const char* name;
    const char* list;  // nullptr: not published
    uint32_t last;
    std::vector<int> codes;
    bool logClosed;
  } rows[] = {
      {"not published", nullptr, LM_LAUNCHER_LIST_FAILED, {3110, 3111}, true},
      {"unreadable", "<Root><File", LM_LAUNCHER_LIST_BAD, {3110, 3119, 3120, 3121}, false},
  };
  ASSERT_TRUE(server_.running());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    platform::fs::DeleteTree(server_.DocRoot() + "/upda");
    // A null list leaves nothing at that path, so the fetch itself fails.
    if (row.list) server_.Put(std::string(kPublished) + "bin/launchercfg/launcherfilelist_7.xml", row.list);
    ASSERT_TRUE(RunLoop(row.last));
    EXPECT_EQ(ReportCodes(dir_ / "tally.txt"), row.codes);
    // Neither failure may reach the download step.
    EXPECT_FALSE(Received(LM_DOWNLOAD_LAUNCHER_FILES));
    // Only the row whose list was not published expects "close log" in the module log.
    EXPECT_EQ(ModuleLog().find("close log") != std::string::npos, row.logClosed) << ModuleLog();
  }
}

}  // namespace
