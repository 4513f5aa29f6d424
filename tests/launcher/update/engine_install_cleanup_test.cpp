// The organiser stage, the clean-up of "PatchTemp", and the three stages
// chained by the window as the launcher runs them.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/fs.h"
#include "platform/message_box.h"
#include "platform/path.h"
#include "tests/launcher/update/engine_stages_fixture.h"
#include "tests/launcher/update/engine_test_support.h"
#include "tests/support/pack_bytes.h"

namespace {

using engine_test::InstallClient;
using engine_test::kCleanupFailed;
using engine_test::kPatchTemp;
using engine_test::kReminderCaption;
using engine_test::PublishedCfg;
using engine_test::StagesTest;
using engine_test::Tree;
using testing_support::ReadFile;
using testing_support::WriteFile;

constexpr uint32_t kDataStart = pack_bytes::kDataStart;

TEST_F(StagesTest, CleanupKeepsOnlyLogsErrorLogsAndIncCfg) {
  const std::string p = std::string(kPatchTemp) + "/";
  for (const char* name : {"a.dat", "b.log", "c.log.gz", "NewIncCfg.xml", "x/y.err", "x/z.dat", "r.dat",
                           "TmpDownloadList.xml", "data/new.pak", "k.log/a.dat", "g.gz/n.log"})
    WriteFile(p + name, "x");
  std::filesystem::create_directories(p + "e");
  ASSERT_TRUE(platform::fs::SetReadOnly("LauncherCfg\\PatchTemp\\r.dat", true));
  ASSERT_TRUE(platform::fs::SetReadOnly("LauncherCfg\\PatchTemp\\b.log", true));

  ASSERT_TRUE(engine_->StartStage(&CUpdateModule::CleanupThread));
  ASSERT_TRUE(RunUntil(LM_UPDATE_SUCCEEDED));

  EXPECT_EQ(received_, (std::vector<uint32_t>{LM_UPDATE_SUCCEEDED}));
  // A folder name counts as part of each path below it.
  const std::set<std::string> expected{
      "b.log", "NewIncCfg.xml", "x/", "x/y.err", "k.log/", "k.log/a.dat", engine_->GetModuleLogName()};
  EXPECT_EQ(Tree(kPatchTemp), expected);
  // The read-only attribute of a kept file is cleared on the way.
  EXPECT_FALSE(platform::fs::IsReadOnly("LauncherCfg\\PatchTemp\\b.log"));
  // The module log is still written to after the clean-up.
  engine_->SetLog(CUpdateModule::kLogFile, "after cleanup");
  EXPECT_NE(ModuleLog().find("after cleanup"), std::string::npos);
}

TEST_F(StagesTest, CleanupMakesAnEmptiedPatchTempAgain) {
  engine_->CloseModuleLog();
  std::filesystem::remove_all(kPatchTemp);
  WriteFile(std::string(kPatchTemp) + "/sub/a.dat", "x");

  ASSERT_TRUE(engine_->StartStage(&CUpdateModule::CleanupThread));
  ASSERT_TRUE(RunUntil(LM_UPDATE_SUCCEEDED));

  EXPECT_TRUE(std::filesystem::is_directory(kPatchTemp));
  EXPECT_TRUE(Tree(kPatchTemp).empty());
}

TEST_F(StagesTest, CleanDirectoryTellsWhetherTheFolderIsGone) {
  WriteFile("t1/a/b.dat", "x");
  WriteFile("t1/c.gz", "x");
  WriteFile("t2/a/b.err", "x");
  WriteFile("t2/c.dat", "x");
  const std::string root = LauncherFolder();
  EXPECT_TRUE(engine_->CleanDirectory(root + "t1"));
  EXPECT_FALSE(std::filesystem::exists("t1"));
  EXPECT_FALSE(engine_->CleanDirectory(root + "t2"));
  EXPECT_EQ(Tree("t2"), (std::set<std::string>{"a/", "a/b.err"}));
}

TEST_F(StagesTest, OrganiserFailureShowsItsBoxAndSendsNothing) {
  // Without Data.vsk the first step fails.
  ASSERT_TRUE(engine_->StartStage(&CUpdateModule::OrganisePacksThread));
  ASSERT_TRUE(platform::PumpMessagesUntil([this] { return engine_->LiveStageThreads() == 0; }, 20000));
  platform::PumpMessagesUntil([] { return false; }, 100);  // anything posted arrives

  EXPECT_EQ(ReceivedWithout(LM_ORGANISE_PROGRESS), std::vector<uint32_t>{});
  EXPECT_EQ(Boxes(), (std::vector<std::pair<std::string, std::string>>{{kCleanupFailed, kReminderCaption}}));
  EXPECT_FALSE(std::filesystem::exists("Data.vsk"));
  EXPECT_FALSE(std::filesystem::exists("tempData0.vsk"));
}

// Organise, install and clean up, each stage started by the window on the
// previous one's message.
TEST_F(StagesTest, OrganiseInstallAndCleanupRunAsAChain) {
  // A replaced entry's old slot and data stay behind until organised.
  pack_bytes::Craft("Data.vsk", {{"..\\data\\b.pak", kDataStart, pack_bytes::Compressed("bee"), 3},
                                 {"_INVALID_BLOCK_", 0, "", 0},
                                 {"..\\data\\a.pak", kDataStart + 4096, pack_bytes::Compressed("ay"), 2}});
  const std::string p = std::string(kPatchTemp) + "/";
  WriteFile(p + "NewUpdateCfg.xml", PublishedCfg(9));
  WriteFile(p + "data/c.pak", pack_bytes::UpdateFileBytes("sea"));
  WriteFile(p + "NewIncCfg.xml", "kept");
  WriteFile(p + "TmpDownloadList.xml",
            "<Root><UpdateUrl Value=\"u\"/><WndName Value=\"w\"/><LogTime Value=\"l\"/>"
            "<File FileName=\"data\\c.pak.gz\" MD5=\"c5\" Size=\"3\"/></Root>");
  bool parseFailed = true;
  engine_->CheckNeedUpdate(parseFailed);
  ASSERT_FALSE(parseFailed);
  nextStage_[LM_ORGANISE_DONE] = &CUpdateModule::InstallClientFilesThread;
  nextStage_[LM_INSTALL_DONE] = &CUpdateModule::CleanupThread;

  ASSERT_TRUE(engine_->StartStage(&CUpdateModule::OrganisePacksThread));
  ASSERT_TRUE(RunUntil(LM_UPDATE_SUCCEEDED));
  // Each copied entry of Data.vsk posted its progress: done of total.
  std::vector<std::pair<platform::WParam, platform::LParam>> progress;
  platform::PumpMessagesUntil(
      [&] {
        progress.clear();
        for (size_t i = 0; i < received_.size(); ++i)
          if (received_[i] == LM_ORGANISE_PROGRESS) progress.push_back(arguments_[i]);
        return progress.size() >= 2;
      },
      10000);

  EXPECT_EQ(ReceivedWithout(LM_ORGANISE_PROGRESS),
            (std::vector<uint32_t>{LM_ORGANISE_DONE, LM_INSTALL_DONE, LM_UPDATE_SUCCEEDED}));
  EXPECT_EQ(progress, (std::vector<std::pair<platform::WParam, platform::LParam>>{{1, 2}, {2, 2}}));
  EXPECT_TRUE(Boxes().empty());

  // Organised: live entries in name order from the data start, then the
  // installed one after them.
  const pack_bytes::Pack pack = pack_bytes::Read("Data.vsk");
  const std::vector<pack_bytes::Slot> live = pack_bytes::LiveSlots(pack);
  ASSERT_EQ(live.size(), 3u);
  EXPECT_EQ(pack.count, 3u);
  EXPECT_EQ(live[0].name, "..\\data\\a.pak");
  EXPECT_EQ(live[0].offset, kDataStart);
  EXPECT_EQ(live[1].name, "..\\data\\b.pak");
  EXPECT_EQ(pack_bytes::Data("Data.vsk", live[1]), pack_bytes::Compressed("bee"));
  EXPECT_EQ(live[2].name, "..\\data\\c.pak");
  EXPECT_EQ(pack_bytes::Data("Data.vsk", live[2]), pack_bytes::Compressed("sea"));

  EXPECT_EQ(engine_->GetLocalVersion(), "2016.06.01");
  EXPECT_EQ(ReadFile("LauncherCfg/NewUpdateCfg.xml"), PublishedCfg(9));
  EXPECT_NE(ReadFile("LauncherCfg/ClientFileList.xml").find("..\\data\\c.pak\" MD5=\"c5\""),
            std::string::npos);
  EXPECT_EQ(Tree(kPatchTemp), (std::set<std::string>{"NewIncCfg.xml", engine_->GetModuleLogName()}));
}

}  // namespace
