// Start-up of the engine: the module log's lines and the ".err" diary of a
// failed start.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "launcher/update/engine_texts.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "tests/launcher/update/engine_test_support.h"

namespace {

using engine_test::EngineTest;
using engine_test::InstallClient;

std::vector<std::string> PatchTempFiles(const std::string& folder) {
  std::vector<platform::fs::DirEntry> entries;
  platform::fs::ListDir(platform::FromNativePath(folder) + "\\LauncherCfg\\PatchTemp", entries);
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name);
  return names;
}

TEST_F(EngineTest, ASuccessfulStartWritesTheHeaderAndTheNetworkLines) {
  InstallClient("3", "http://t/", "http://n/");
  ASSERT_TRUE(Init());
  EXPECT_TRUE(engine_->IsInitialised());
  EXPECT_EQ(engine_->GetPatchTempPath(), LauncherFolder() + "LauncherCfg\\PatchTemp\\");
  const std::string log = ModuleLog();
  const std::string header = "Update Modual Log system Init Succeed!";
  ASSERT_EQ(log.compare(0, header.size(), header), 0) << log;
  // The stamp of the name is the header's time with "_" for ":".
  std::string stamp = engine_->GetLogStamp();
  for (char& c : stamp)
    if (c == '_') c = ':';
  EXPECT_EQ(log.substr(header.size()),
            stamp + "\r\n-------------------\r\n\r\ninitNet:Begin\r\ninitNet:Succeed!\r\n");
  EXPECT_EQ(engine_->GetModuleLogName(), engine_->GetLogStamp() + ".log");
  EXPECT_FALSE(Received(LM_INIT_FAILED));
}

TEST_F(EngineTest, AFailedStartLeavesAnErrorLogNamedByTheModeText) {
  struct Row {
    const char* name;
    const char* missing;
    const char* modeText;  // nullptr: no string-table entry
    const char* line;
  } rows[] = {
      {"client list missing", "LauncherCfg/ClientFileList.xml", "AutoPatch",
       "ParseUpdateCfg(\"LauncherCfg\\ClientFileList.xml\") function return false, update modual initBasic() "
       "failed!\r\n"},
      {"launcher list missing", "LauncherCfg/LauncherFileList.xml", "\xD7\xD4\xB6\xAF",
       "ParseUpdateCfg(\"LauncherCfg\\LauncherFileList.xml\") function return false, update modual "
       "initBasic() "
       "failed!\r\n"},
      {"configuration missing, no mode text", "LauncherCfg/NewUpdateCfg.xml", nullptr,
       "ParseUpdateCfg(\"LauncherCfg\\NewUpdateCfg.xml\") function return false, update modual initBasic() "
       "failed!\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    received_.clear();
    platform::fs::DeleteTree(dir_.path() + "/LauncherCfg");
    InstallClient("3", "http://t/", "http://n/");
    platform::fs::DeleteFile(platform::FromNativePath(dir_ / row.missing));
    StringTable::Set("AUTO_PATCH", row.modeText ? row.modeText : "");
    if (!row.modeText) {
      std::map<std::string, std::string> table = {{"GET_ALL_UPDATEINFO", "LineCheck"}};
      StringTable::Load(table);
    }
    NewEngine();
    EXPECT_FALSE(Init());
    EXPECT_FALSE(engine_->IsInitialised());
    EXPECT_TRUE(Received(LM_INIT_FAILED));
    const std::vector<std::string> files = PatchTempFiles(dir_.path());
    ASSERT_EQ(files.size(), 1u);
    const std::string& name = files[0];
    const std::string prefix = row.modeText ? row.modeText : "nullString";
    EXPECT_EQ(name.compare(0, prefix.size(), prefix), 0) << name;
    ASSERT_GT(name.size(), 4u);
    EXPECT_EQ(name.substr(name.size() - 4), ".err");
    // mode text + year.month.day_hourhminutemseconds + ".err"
    const std::string stamp = name.substr(prefix.size(), name.size() - prefix.size() - 4);
    int y, mo, d, h, mi, s;
    char tail = 0;
    EXPECT_EQ(std::sscanf(stamp.c_str(), "%d.%d.%d_%dh%dm%ds%c", &y, &mo, &d, &h, &mi, &s, &tail), 6)
        << stamp;
    // The name is GBK: read it through the launcher's own paths.
    const std::string errorLog = LauncherFolder() + "LauncherCfg\\PatchTemp\\" + name;
    std::string log;
    ASSERT_TRUE(platform::fs::ReadWholeFile(errorLog, log));
    EXPECT_NE(log.find(row.line), std::string::npos) << log;
    EXPECT_NE(log.find(std::string(engine_texts::kClientDamaged) + "\r\nclose log,ExitReason:0-1\r\n"),
              std::string::npos)
        << log;
    // Writes after the close are dropped.
    engine_->SetLog(CUpdateModule::kLogFile, "late");
    std::string after;
    ASSERT_TRUE(platform::fs::ReadWholeFile(errorLog, after));
    EXPECT_EQ(after, log);
  }
}

TEST_F(EngineTest, WithoutAPatchTempFolderTheStartFailsWithoutALog) {
  InstallClient("3", "http://t/", "http://n/");
  // "PatchTemp" is made one level deep only: a file in the way of its parent.
  platform::fs::DeleteTree(platform::FromNativePath(dir_ / "LauncherCfg"));
  testing_support::WriteFile("LauncherCfg", "not a folder");
  EXPECT_FALSE(Init());
  EXPECT_TRUE(Received(LM_INIT_FAILED));
  EXPECT_FALSE(platform::fs::Exists("LauncherCfg\\PatchTemp"));
}

TEST_F(EngineTest, OrganiserProgressIsPostedWithTheLowWordsOfItsCounts) {
  InstallClient("3", "http://t/", "http://n/");
  ASSERT_TRUE(Init());
  CUpdateModule::PostOrganiseProgress(0x100000005ull, 0x200000003ull);
  ASSERT_TRUE(platform::PumpMessagesUntil([this] { return Received(LM_ORGANISE_PROGRESS); }, 5000));
  ASSERT_EQ(received_.size(), 1u);
  EXPECT_EQ(arguments_[0].first, 3u);  // done
  EXPECT_EQ(arguments_[0].second, 5);  // total
}

std::atomic<bool> g_stageHeld{false};
void HeldStage() {
  while (g_stageHeld) platform::SleepMs(1);
}

// Stages share the packs and the download folder: a second one started while
// one runs (a button pressed twice, two windows' worth of commands) is refused.
TEST_F(EngineTest, ASecondStageIsRefusedWhileOneRuns) {
  g_stageHeld = true;
  ASSERT_TRUE(engine_->StartStage(HeldStage));
  EXPECT_FALSE(engine_->StartStage(HeldStage));
  EXPECT_EQ(engine_->LiveStageThreads(), 1);
  g_stageHeld = false;
  ASSERT_TRUE(platform::PumpMessagesUntil([this] { return engine_->LiveStageThreads() == 0; }, 10000));
  EXPECT_TRUE(engine_->StartStage(HeldStage)) << "the next one starts once it has ended";
}

}  // namespace
