// Downloads of a group run at once: each item ends as the same download
// alone would, and the whole group waits one time-out at most.
#include "launcher/transfer/inet_download_group.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "tests/support/hostile_server.h"
#include "tests/support/nginx_server.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::HostileServer;
using testing_support::NginxServer;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

const std::string kOldContents = "old contents, longer than any small body served here";

class InetDownloadGroup : public ::testing::Test {
 protected:
  void SetUp() override { dir_.Enter(); }
  TempDir dir_;
};

TEST_F(InetDownloadGroup, EachItemEndsAsItsSingleDownloadWould) {
  NginxServer server;
  server.Put("files/small.txt", "small file");
  server.Put("files/1mib.bin", std::string(0x100000, 'x'));
  server.Put("files/1mib-1.bin", std::string(0x100000 - 1, 'y'));
  struct Row {
    const char* name;
    std::string url;
    std::string localPath;
    uint32_t maxSize;
    int result;
    std::string left;  // what the local file holds afterwards
  } rows[] = {
      {"fetched", server.Url("/files/small.txt"), "a\\small.txt", 0xFFFFFFFF, 0, "small file"},
      {"backslashes become slashes", server.Url("\\files\\small.txt"), "b.txt", 0xFFFFFFFF, 0, "small file"},
      {"at the limit: empty", server.Url("/files/1mib.bin"), "c.bin", 0x100000, 0, ""},
      {"below the limit", server.Url("/files/1mib-1.bin"), "d.bin", 0x100000, 0,
       std::string(0x100000 - 1, 'y')},
      {"404 leaves the file", server.Url("/files/none"), "e.txt", 0xFFFFFFFF, 0x12C, kOldContents},
      {"empty URL", "", "f.txt", 0xFFFFFFFF, 0x12C, kOldContents},
      {"no folder can hold it", server.Url("/files/small.txt"), "e.txt\\g.txt", 0xFFFFFFFF, 5, kOldContents},
  };
  std::vector<CINetDownLoadGroup::Item> items;
  for (const Row& row : rows) {
    items.push_back({row.url, row.localPath, row.maxSize});
    WriteFile(dir_ / "e.txt", kOldContents);
    WriteFile(dir_ / "f.txt", kOldContents);
  }
  std::vector<size_t> finished;
  CINetDownLoadGroup group;
  const std::vector<int> results = group.Download(items, [&](size_t i, int) { finished.push_back(i); });
  ASSERT_EQ(results.size(), std::size(rows));
  EXPECT_EQ(finished.size(), std::size(rows)) << "each item is reported once";
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    EXPECT_EQ(results[i], row.result) << row.name;
    std::string path = row.localPath;
    std::replace(path.begin(), path.end(), '\\', '/');
    if (row.result == 5) path = "e.txt";
    EXPECT_EQ(ReadFile(dir_ / path), row.left) << row.name;
  }
}

// A server that accepts and never answers, for every item: all requests are
// open at the same moment, and the group ends by its one wait or by the
// library's time-out, never one after another.
TEST_F(InetDownloadGroup, SilentServerHasEveryRequestInFlightAtOnce) {
  struct Row {
    const char* name;
    uint32_t transferMs;
    uint32_t waitMs;
    int result;
  } rows[] = {
      {"the group's wait ends first", 60000, 3000, 10},
      {"the library's time-out ends first", 3000, 60000, 0x12C},
  };
  constexpr size_t kItems = 24;
  for (const Row& row : rows) {
    HostileServer silent("silent");
    ASSERT_TRUE(silent.running());
    std::vector<CINetDownLoadGroup::Item> items;
    for (size_t i = 0; i < kItems; ++i) {
      items.push_back({silent.Url("/item" + std::to_string(i)), "out" + std::to_string(i) + ".bin"});
      WriteFile(dir_ / ("out" + std::to_string(i) + ".bin"), kOldContents);
    }
    CINetDownLoadGroup group;
    group.SetTimeLimits(row.transferMs, row.waitMs);
    const std::vector<int> results = group.Download(items);
    EXPECT_EQ(results, std::vector<int>(kItems, row.result)) << row.name;
    EXPECT_EQ(silent.Requests(), static_cast<int>(kItems)) << row.name;
    EXPECT_EQ(silent.MostOpen(), static_cast<int>(kItems)) << row.name << "\n" << silent.Log();
    for (size_t i = 0; i < kItems; ++i)
      EXPECT_EQ(ReadFile(dir_ / ("out" + std::to_string(i) + ".bin")), kOldContents) << row.name;
  }
}

// Stopped from another thread (the window closing), a group with a long wait
// ends at once and writes nothing.
TEST_F(InetDownloadGroup, StopEndsARunningGroup) {
  HostileServer silent("silent");
  ASSERT_TRUE(silent.running());
  std::vector<CINetDownLoadGroup::Item> items;
  for (int i = 0; i < 3; ++i)
    items.push_back({silent.Url("/s" + std::to_string(i)), "s" + std::to_string(i)});
  CINetDownLoadGroup group;
  group.SetTimeLimits(600000, 600000);
  auto running = std::async(std::launch::async, [&] { return group.Download(items); });
  for (int tries = 0; tries < 2000 && silent.Requests() < 3; ++tries) platform::SleepMs(5);
  ASSERT_EQ(silent.Requests(), 3);
  group.Stop();
  // Far below the group's own wait: only the stop can end it in time.
  ASSERT_EQ(running.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_EQ(running.get(), std::vector<int>(3, 10));
  EXPECT_EQ(group.Download(items), std::vector<int>(3, 10)) << "a stopped group stays stopped";
  EXPECT_EQ(silent.Requests(), 3);
}

}  // namespace
