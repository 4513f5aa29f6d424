// Downloads of a group run at once: each item ends as the same download
// alone would, and the whole group waits one time-out at most.
#include "launcher/transfer/inet_download_group.h"

#include <gtest/gtest.h>

#include <algorithm>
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
  size_t seen_ = 0;  // access log lines read so far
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

// A server that accepts and never answers, for every item: as many requests
// as a server may have connections are open at the same moment, the rest
// wait for one, and the group ends by its one wait or by the library's
// time-out, which counts for a waiting request too: never one after another.
TEST_F(InetDownloadGroup, SilentServerHasTheConnectionsAServerMayHaveInFlight) {
  constexpr size_t kItems = 2 * CINetDownLoadGroup::kMaxHostConnections;
  struct Row {
    const char* name;
    uint32_t transferMs;
    uint32_t waitMs;
    int result;
  } rows[] = {
      {"the group's wait ends first", 60000, 3000, 10},
      {"the library's time-out ends first", 3000, 60000, 0x12C},
  };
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
    EXPECT_EQ(silent.Requests(), static_cast<int>(CINetDownLoadGroup::kMaxHostConnections)) << row.name;
    EXPECT_EQ(silent.MostOpen(), static_cast<int>(CINetDownLoadGroup::kMaxHostConnections))
        << row.name << "\n"
        << silent.Log();
    for (size_t i = 0; i < kItems; ++i)
      EXPECT_EQ(ReadFile(dir_ / ("out" + std::to_string(i) + ".bin")), kOldContents) << row.name;
  }
}

// Copies fetched at every start: the first fetch writes them with the
// server's validators beside them; after that, an unchanged file costs a
// 304 and keeps its copy, a changed one, or a copy changed here, comes whole.
TEST_F(InetDownloadGroup, AKeptCopyIsFetchedAgainOnlyWhenItChanged) {
  NginxServer server;
  constexpr int kFiles = 6;
  std::vector<CINetDownLoadGroup::Item> items;
  for (int i = 0; i < kFiles; ++i) {
    server.Put("lobby/f" + std::to_string(i), "content " + std::to_string(i));
    items.push_back(
        {server.Url("/lobby/f" + std::to_string(i)), "Lobby\\f" + std::to_string(i), 0xFFFFFFFF, true});
  }
  // The statuses of the next kFiles requests in the log, in its order; nginx
  // writes a line once its answer is out, so it may come a moment later.
  const auto statuses = [&] {
    std::vector<std::string> all;
    for (int attempt = 0; attempt < 200 && all.size() < seen_ + kFiles; ++attempt) {
      if (attempt > 0) platform::SleepMs(10);
      all.clear();
      const std::string log = server.AccessLog();
      for (size_t start = 0, end; (end = log.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = log.substr(start, end - start);
        const size_t quote = line.find("\" ");
        if (quote != std::string::npos) all.push_back(line.substr(quote + 2, 3));
      }
    }
    std::vector<std::string> fresh(all.begin() + static_cast<long>(std::min(seen_, all.size())), all.end());
    seen_ = all.size();
    return fresh;
  };
  CINetDownLoadGroup group;
  ASSERT_EQ(group.Download(items), std::vector<int>(kFiles, 0));
  EXPECT_EQ(statuses(), std::vector<std::string>(kFiles, "200"));
  for (int i = 0; i < kFiles; ++i) {
    EXPECT_EQ(ReadFile(dir_ / ("Lobby/f" + std::to_string(i))), "content " + std::to_string(i));
    EXPECT_NE(ReadFile(dir_ / ("Lobby/f" + std::to_string(i) + ".validators")).find("etag \""),
              std::string::npos);
  }

  ASSERT_EQ(group.Download(items), std::vector<int>(kFiles, 0));
  EXPECT_EQ(statuses(), std::vector<std::string>(kFiles, "304"));
  for (int i = 0; i < kFiles; ++i)
    EXPECT_EQ(ReadFile(dir_ / ("Lobby/f" + std::to_string(i))), "content " + std::to_string(i));

  server.Put("lobby/f1", "content 1, changed on the server");
  WriteFile(dir_ / "Lobby/f4", "changed here");
  ASSERT_EQ(group.Download(items), std::vector<int>(kFiles, 0));
  std::vector<std::string> got = statuses();
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"200", "200", "304", "304", "304", "304"}));
  EXPECT_EQ(ReadFile(dir_ / "Lobby/f1"), "content 1, changed on the server");
  EXPECT_EQ(ReadFile(dir_ / "Lobby/f4"), "content 4");

  // Without the mark, a copy is fetched whole as before.
  for (auto& item : items) item.revalidate = false;
  ASSERT_EQ(group.Download(items), std::vector<int>(kFiles, 0));
  EXPECT_EQ(statuses(), std::vector<std::string>(kFiles, "200"));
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
