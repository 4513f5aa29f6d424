// The client download hand-off against a real nginx and the fake
// downloader: the published client list, the download list, the order to
// "Fetcher.exe", and the usage reports on the way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/process.h"
#include "tests/launcher/update/engine_server_support.h"
#include "tests/launcher/update/engine_test_support.h"

namespace {

using engine_test::BinPath;
using engine_test::EngineTest;
using engine_test::InstallClient;
using engine_test::PublishedCfg;
using engine_test::ReportCodes;
using testing_support::NginxServer;
using testing_support::ReadFile;

// Folder on the server where the update config and client lists are published, inside the upda
// tree under the doc root that each row deletes.
constexpr char kCfgDir[] = "upda/xclient_unpack/bin/launchercfg/";
// The rows expect same.pak to be left out, and old.pak and new.pak, 40 plus 2 bytes, to be in the
// download list.
const char kPublishedList[] =
    "<Root><File FileName=\"..\\data\\same.pak\" MD5=\"s\" Size=\"3\"/>"
    "<File FileName=\"..\\data\\old.pak\" MD5=\"changed\" Size=\"40\"/>"
    "<File FileName=\"..\\data\\new.pak\" MD5=\"n\" Size=\"2\"/></Root>";

class HandOffTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Chains the stages for this test: FetchClientListThread follows LM_COMPARE_DONE, and
    // BuildDownloadListThread follows LM_START_FETCHER.
    nextStage_[LM_COMPARE_DONE] = &CUpdateModule::FetchClientListThread;
    nextStage_[LM_START_FETCHER] = &CUpdateModule::BuildDownloadListThread;
  }
  void TearDown() override {
    // Kills the fake downloader if it is running, waiting up to 5 s, so it does not outlive the
    // test.
    if (fetcher_.IsStarted()) {
      fetcher_.Kill();
      fetcher_.WaitForExit(5000, nullptr);
    }
    EngineTest::TearDown();
  }
  // The fake downloader, answering the order and recording what it got.
  void StartFetcher() {
    // The script answers message 4024 with result 1; the record file lists what the fake received.
    testing_support::WriteFile("fetch.script", "on 4024\n  result 1\n");
    ASSERT_TRUE(
        fetcher_.Start(BinPath("fake_fetcher"), {"--script", "fetch.script", "--record", "fetcher.txt"}));
    // Waits up to 10 s until the fake's window titled Fetcher.exe exists.
    ASSERT_TRUE(
        platform::PumpMessagesUntil([] { return platform::FindWindow(nullptr, "Fetcher.exe") != 0; }, 10000));
  }

  NginxServer server_;
  platform::Process fetcher_;
};

TEST_F(HandOffTest, TheClientListIsFetchedAndTheDownloaderTold) {
  struct Row {
    const char* name;
    int inner;             // installed and published inner version
    const char* listName;  // published client list; nullptr: none
    const char* listBytes;
    uint32_t lastMessage;
    std::vector<int> codes;
    bool told;
  } rows[] = {
      {"numbered list",
       7,
       "clientfilelist_7.xml",
       kPublishedList,
       LM_START_FETCHER,
       {3200, 3210, 3219, 3220, 3229},
       true},
      {"latest number 0: unnumbered list",
       0,
       "clientfilelist.xml",
       kPublishedList,
       LM_START_FETCHER,
       {3200, 3210, 3219, 3220, 3229},
       true},
      {"list missing", 7, nullptr, "", LM_CLIENT_LIST_FAILED, {3200, 3210, 3211}, false},
      {"list unreadable",
       7,
       "clientfilelist_7.xml",
       "<Root><File",
       LM_CLIENT_LIST_FAILED,
       {3200, 3210, 3219, 3220, 3221},
       false},
      {"list without Root",
       7,
       "clientfilelist_7.xml",
       "<List/>",
       LM_CLIENT_LIST_FAILED,
       {3200, 3210, 3219, 3220, 3222},
       false},
  };
  // One fake downloader serves all rows, so each row reads only what its record gained.
  ASSERT_TRUE(server_.running());
  StartFetcher();
  const std::string base = server_.Url("/UpdA");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    received_.clear();
    // Each row starts with no launcher config, no published files and no reports.
    platform::fs::DeleteTree(dir_.path() + "/LauncherCfg");
    platform::fs::DeleteTree(server_.DocRoot() + "/upda");
    platform::fs::DeleteFile(platform::FromNativePath(dir_ / "tally.txt"));
    const size_t recordBefore = ReadFile(dir_ / "fetcher.txt").size();  // the fake keeps its file open
    const std::string cfgName =
        row.inner == 0 ? "newupdatecfg.xml" : "newupdatecfg_" + std::to_string(row.inner) + ".xml";
    server_.Put(kCfgDir + cfgName, PublishedCfg(row.inner));
    if (row.listName) server_.Put(std::string(kCfgDir) + row.listName, row.listBytes);
    InstallClient(std::to_string(row.inner), base, base);
    NewEngine();
    ASSERT_TRUE(Init());
    engine_->SelectUpdateLine(1);
    ASSERT_TRUE(RunUntil(row.lastMessage));

    // Failing rows end on their own code after 3210: 3211 when the list is missing, 3221 when it
    // is unreadable, 3222 when it has no Root.
    EXPECT_EQ(ReportCodes(dir_ / "tally.txt"), row.codes);
    const std::string record = ReadFile(dir_ / "fetcher.txt").substr(recordBefore);
    // The order to the downloader is recorded as message 4024 with two zero arguments, and only
    // when the list was good.
    EXPECT_EQ(record.find("message 4024 0 0") != std::string::npos, row.told) << record;
    const std::string list = dir_ / "LauncherCfg/PatchTemp/TmpDownloadList.xml";
    if (row.told) {
      const std::string text = ReadFile(list);
      EXPECT_NE(text.find(base), std::string::npos) << text;
      EXPECT_NE(text.find("Launcher Window"), std::string::npos) << text;
      EXPECT_NE(text.find(engine_->GetLogStamp()), std::string::npos) << text;
      EXPECT_NE(text.find("old.pak"), std::string::npos) << text;
      EXPECT_NE(text.find("new.pak"), std::string::npos) << text;
      EXPECT_EQ(text.find("same.pak"), std::string::npos) << text;
      // Two files, 40 + 2 = 42 bytes, and the client bytes make up the whole total.
      EXPECT_EQ(engine_->GetClientCount(), 2u);
      EXPECT_EQ(engine_->GetClientBytes(), 42u);
      EXPECT_EQ(engine_->GetTotalBytes(), 42u);
      EXPECT_FALSE(Received(LM_CLIENT_LIST_FAILED));
    } else {
      EXPECT_FALSE(platform::fs::Exists(platform::FromNativePath(list)));
      // A failed list closes the log with exit reason 1-0 and writes no download list.
      EXPECT_NE(ModuleLog().find("close log,ExitReason:1-0"), std::string::npos) << ModuleLog();
    }
    // The version report names both client versions.
    const std::string reports = ReadFile(dir_ / "tally.txt");
    // Expected in every row, the failing ones included.
    EXPECT_NE(reports.find("~0~3200~0~Launcher.exe,LocalVersion=2016.05.03,LatestVersion="),
              std::string::npos)
        << reports;
  }
}

}  // namespace
