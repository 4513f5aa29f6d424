// The module log: levels, stamps, and lines written from two threads.
#include "launcher/update/module_log.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/launcher/update/engine_test_support.h"

namespace {

using engine_test::EngineTest;
using engine_test::InstallClient;

// No field is zero-padded; the three stamps differ only in their separators.
TEST(ModuleLogStamp, NumbersArePlainDecimal) {
  platform::LocalTime t;
  t.year = 2016;
  t.month = 5;
  t.day = 3;
  t.hour = 9;
  t.minute = 7;
  t.second = 0;
  EXPECT_EQ(ModuleLogStamp(t), "2016.5.3 9_7_0");
  EXPECT_EQ(ModuleLogHeaderTime(t), "2016.5.3 9:7:0");
  EXPECT_EQ(ModuleLogErrorStamp(t), "2016.5.3_9h7m0s");
  t.month = 12;
  t.hour = 23;
  t.minute = 59;
  t.second = 58;
  EXPECT_EQ(ModuleLogStamp(t), "2016.12.3 23_59_58");
}

// SetUp installs a client, runs Init and records the log's length, so Written returns only the
// text appended after that point.
class SetLogTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    InstallClient("1", "http://t/", "http://n/");
    ASSERT_TRUE(Init());
    start_ = ModuleLog().size();
  }
  std::string Written() const { return ModuleLog().substr(start_); }
  size_t start_ = 0;
};

// Level 1 writes only to the file, level 2 only to the window without a line end, and level 3 to
// both with CR LF. A null format writes "OutputInfo:null" at level 1 and nothing at level 2.
TEST_F(SetLogTest, LevelsChooseTheFileAndTheWindow) {
  struct Row {
    const char* name;
    int level;
    const char* format;
    std::string file;
    std::vector<std::string> window;
  } rows[] = {
      {"level 1", 1, "abc", "abc\r\n", {}},
      {"level 2", 2, "abc", "", {"abc"}},
      {"level 3", 3, "abc", "abc\r\n", {"abc\r\n"}},
      {"null format, level 1", 1, nullptr, "OutputInfo:null\r\n", {}},
      {"null format, level 2", 2, nullptr, "", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    texts_.clear();
    // Both the window texts and the log offset are reset per row, so each row sees only its own
    // output.
    start_ = ModuleLog().size();
    if (row.format)
      engine_->SetLog(row.level, "%s", row.format);
    else
      engine_->SetLog(row.level, nullptr);
    EXPECT_EQ(Written(), row.file);
    EXPECT_EQ(texts_, row.window);
  }
  start_ = ModuleLog().size();
  // The format is applied once: "%d%%-%s" with 7 and "x" becomes "7%-x".
  engine_->SetLog(CUpdateModule::kLogFile, "%d%%-%s", 7, "x");
  EXPECT_EQ(Written(), "7%-x\r\n");
}

TEST_F(SetLogTest, ProgressGoesOnlyToKindsFourAndEight) {
  std::vector<std::pair<char, float>> calls;
  // A fresh engine is used so InitModule can receive the two progress callbacks; kind 4 goes to
  // single, 8 to total, and 6 to neither.
  NewEngine();
  UpdateInitParams params;
  params.window = window_;
  params.singleProgress = [&](float v) { calls.emplace_back('s', v); };
  params.totalProgress = [&](float v) { calls.emplace_back('t', v); };
  params.modulePath = LauncherFolder() + "launcher.exe";
  ASSERT_TRUE(engine_->InitModule(params));
  engine_->ReportProgress(4, 0.25f);
  engine_->ReportProgress(8, 0.5f);
  engine_->ReportProgress(6, 0.75f);
  const std::vector<std::pair<char, float>> expected = {{'s', 0.25f}, {'t', 0.5f}};
  EXPECT_EQ(calls, expected);
}

TEST_F(SetLogTest, LinesFromTwoThreadsNeverMix) {
  constexpr int kLines = 2000;
  // Each line is 100 copies of one mark followed by its index, so any interleaving inside a line
  // moves find_first_not_of away from 100.
  auto writer = [this](char mark) {
    const std::string body(100, mark);
    for (int i = 0; i < kLines; ++i) engine_->SetLog(CUpdateModule::kLogFile, "%s%d", body.c_str(), i);
  };
  std::thread a(writer, 'a');
  writer('b');
  a.join();
  const std::string written = Written();
  int counts[2] = {0, 0};
  size_t pos = 0;
  while (pos < written.size()) {
    const size_t end = written.find("\r\n", pos);
    ASSERT_NE(end, std::string::npos);
    const std::string line = written.substr(pos, end - pos);
    // 101 is the 100 marks plus at least one digit of the index.
    ASSERT_GE(line.size(), 101u);
    const char mark = line[0];
    ASSERT_TRUE(mark == 'a' || mark == 'b') << line;
    EXPECT_EQ(line.find_first_not_of(mark), 100u) << line;
    ++counts[mark - 'a'];
    pos = end + 2;
  }
  // Equal counts show that no line from either thread was lost or merged.
  EXPECT_EQ(counts[0], kLines);
  EXPECT_EQ(counts[1], kLines);
}

}  // namespace
