/*
 * Tests the usage report path. FormatUsageReportLine builds "~0~code~0~text [http]MAC=address",
 * adding "[Win10]" on Windows 10. CUsageReportLibrary hands each line to a test library, which
 * appends it with a newline to the file named by TALLY_OUTPUT. The fixture sets that variable
 * before each test and clears it afterwards, so each test reads only its own lines. The cases
 * cover a missing library or export, first use from many threads at once, and SendUsageReport
 * gathering the address and system tag itself.
 */
#include "common/usage_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "common/adapter_address.h"
#include "platform/system_info.h"
#include "tests/support/env_var.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;

// Test library built beside the tests; the second build lacks the export that Send binds to.
const std::string kTally = testing_support::BinDir() + "/tally.dll";
const std::string kTallyWithoutExport = testing_support::BinDir() + "/tally_noexport.dll";

// Points the test library's output at a fresh file for one test.
class UsageReport : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(testing_support::SetEnvVar("TALLY_OUTPUT", output_)); }
  void TearDown() override { testing_support::UnsetEnvVar("TALLY_OUTPUT"); }
  std::string Received() const { return ReadFile(output_); }

  TempDir dir_;
  // Declared after dir_, so dir_ already exists when this path is formed and the output lands in
  // the fresh folder.
  std::string output_ = dir_ / "received.txt";
};

TEST(UsageReportLine, IsPrefixTextAddressAndSystemTag) {
  struct Row {
    const char* name;
    std::string text;
    int code;
    std::string address;
    bool windows10;
    std::string expected;
  } rows[] = {
      {"windows 10", "StartTime", 3009, "00-11-22-33-44-55", true,
       "~0~3009~0~StartTime [http]MAC=00-11-22-33-44-55[Win10]"},
      {"windows 7", "StartTime", 3009, "00-11-22-33-44-55", false,
       "~0~3009~0~StartTime [http]MAC=00-11-22-33-44-55"},
      {"negative code", "x", -5, "00-11-22-33-44-55", false, "~0~-5~0~x [http]MAC=00-11-22-33-44-55"},
      {"no address", "StartTime", 3009, "", false, "~0~3009~0~StartTime [http]MAC="},
      {"text kept as given", "Launcher.exe,size=1.50MB,time=3s %s %d \xC6\xF4", 3010, "ab", false,
       "~0~3010~0~Launcher.exe,size=1.50MB,time=3s %s %d \xC6\xF4 [http]MAC=ab"},
  };
  // Text goes through untouched, format specifiers and GBK bytes alike; a negative code keeps its
  // sign and an empty address leaves MAC= bare.
  for (const Row& row : rows)
    EXPECT_EQ(FormatUsageReportLine(row.text, row.code, row.address, row.windows10), row.expected)
        << row.name;
}

TEST_F(UsageReport, EachLineReachesTheLibraryOnceAndWhole) {
  CUsageReportLibrary library(kTally);
  const std::string first = "~0~3009~0~StartTime [http]MAC=00-11";
  // Send returns the export's own result, which for this line is its length plus one.
  EXPECT_EQ(library.Send(first), static_cast<int>(first.size() + 1));  // what doAdd returned
  library.Send("~0~-5~0~\xC6\xF4\xB6\xAF [http]MAC=");
  EXPECT_EQ(Received(), first + "\n~0~-5~0~\xC6\xF4\xB6\xAF [http]MAC=\n");
}

TEST_F(UsageReport, MissingLibraryOrExportDropsReportsAndIsNotRetried) {
  CUsageReportLibrary missing(dir_ / "tally.dll");
  EXPECT_EQ(missing.Send("first"), CUsageReportLibrary::kDropped);
  testing_support::WriteFile(dir_ / "tally.dll", ReadFile(kTally));
  // A failed bind is not retried: the library copied to the path afterwards is never loaded, and
  // the report is still dropped.
  EXPECT_EQ(missing.Send("second"), CUsageReportLibrary::kDropped);

  CUsageReportLibrary withoutExport(kTallyWithoutExport);
  EXPECT_EQ(withoutExport.Send("third"), CUsageReportLibrary::kDropped);
  // No dropped report reached any library, so nothing was received.
  EXPECT_EQ(Received(), "");
}

// Every thread waits on the counter until all have started, so their first Send calls race on the
// one-time bind.
TEST_F(UsageReport, ThreadsReportingFirstTogetherBindOnceAndLoseNothing) {
  CUsageReportLibrary library(kTally);
  constexpr int kThreads = 8;
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      ++ready;
      while (ready < kThreads) std::this_thread::yield();
      library.Send("line " + std::to_string(i));
    });
  }
  for (std::thread& t : threads) t.join();

  std::vector<std::string> lines;
  std::string received = Received();
  for (size_t start = 0, end; (end = received.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(received.substr(start, end - start));
  // Arrival order across threads is not fixed, so lines are sorted first; a lost, doubled or torn
  // line still differs from the expected list.
  std::sort(lines.begin(), lines.end());
  std::vector<std::string> expected;
  for (int i = 0; i < kThreads; ++i) expected.push_back("line " + std::to_string(i));
  EXPECT_EQ(lines, expected);
}

TEST_F(UsageReport, SendUsageReportUsesTheLibraryBesideTheProgram) {
  char address[1000] = {};
  // The expected lines use the same first adapter address that the report itself looks up.
  GetFirstMacAddress(address, sizeof address);
  // The tag names Windows 10 by the kernel's own numbers; POSIX reports none.
  uint32_t major = 0, minor = 0, build = 0;
  // The tag is expected only when the version query succeeds and reports 10.0.
  const bool windows10 = platform::QueryOsVersionNumbers(major, minor, build) && major == 10 && minor == 0;
  const std::string tag = windows10 ? "[Win10]" : "";
  // No library path is given here; the test library must sit beside the program, as the test name
  // says.
  SendUsageReport("StartTime", 3009);
  SendUsageReport("x", -5);
  EXPECT_EQ(Received(), "~0~3009~0~StartTime [http]MAC=" + std::string(address) + tag + "\n" +
                            "~0~-5~0~x [http]MAC=" + std::string(address) + tag + "\n");
}

}  // namespace
