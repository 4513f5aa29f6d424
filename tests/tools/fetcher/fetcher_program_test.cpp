// The downloader program as the launcher runs it: a real process started in
// the launcher folder, found by its window title, ordered by message, and
// fetching from a real nginx; a window of this process stands in for the
// launcher's and records every report.
#include <gtest/gtest.h>

#include <chrono>
#include <map>

#include "platform/fs.h"
#include "platform/path.h"
#include "tests/support/nginx_server.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/fetcher/fetcher_program_env.h"

namespace {

using fetcher_test::LauncherWindow;
using fetcher_test::Md5Hex;
using fetcher_test::Served;
using fetcher_test::ServedFile;
using testing_support::ReadFile;
using testing_support::WriteFile;

constexpr auto kLauncherTitle = fetcher_test::kLauncherTitle;
constexpr auto kLogTime = fetcher_test::kLogTime;

class FetcherProgram : public fetcher_test::FetcherProgramTest {
 protected:
  FetcherProgram() : nginx_("location /slow/ { alias www/; limit_rate 64k; }\n") {}

  void SetUp() override {
    ASSERT_TRUE(nginx_.running());
    FetcherProgramTest::SetUp();
  }

  void Serve(const std::vector<ServedFile>& files) {
    for (const ServedFile& f : files) nginx_.Put(f.urlPath().substr(1), f.file);
  }

  std::vector<std::string> Requests(const std::string& urlPath) {
    return fetcher_test::Requests(nginx_.AccessLog(), urlPath);
  }

  testing_support::NginxServer nginx_;
};

TEST_F(FetcherProgram, FetchesVerifiesAndLeavesEveryFileWithItsReportsInOrder) {
  const std::vector<ServedFile> files = {
      Served("data\\a.pak.gz", 200000, 1),      Served("#bin\\b.dll.gz", 3000, 2),
      Served("data\\ui\\c.dds.gz", 1500000, 3), Served("empty.txt.gz", 0, 4),
      Served("data\\d.pak.gz", 70000, 5),
  };
  Serve(files);
  WriteList(nginx_.Url("/"), files);
  ASSERT_NO_FATAL_FAILURE(StartDownload());
  ASSERT_TRUE(WaitForEnd());
  // Closed by this window on FM_DOWNLOAD_DONE, as the launcher does.
  EXPECT_EQ(WaitForExit(), 0);

  const auto& reports = launcher_.reports();
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.front().message, static_cast<uint32_t>(FM_DOWNLOAD_STARTED));
  EXPECT_EQ(reports.back().message, static_cast<uint32_t>(FM_DOWNLOAD_DONE));
  EXPECT_FALSE(launcher_.Got(FM_RESUME_CHECK));  // nothing was there before
  EXPECT_TRUE(launcher_.Names(FM_MD5_FAILED).empty());
  EXPECT_TRUE(launcher_.Names(FM_FILE_FAILED).empty());
  EXPECT_EQ(launcher_.Names(FM_FILE_STARTED).size(), files.size());
  EXPECT_EQ(launcher_.Names(FM_MD5_OK).size(), files.size());
  int64_t bytes = 0;
  for (const ServedFile& f : files) {
    SCOPED_TRACE(f.name);
    const int started = launcher_.IndexOf(FM_FILE_STARTED, f.name);
    EXPECT_GE(started, 0);
    EXPECT_GT(launcher_.IndexOf(FM_MD5_OK, f.name), started);
    EXPECT_EQ(ReadFile(f.path()), f.file);
    EXPECT_FALSE(platform::fs::Exists(platform::FromNativePath(f.path() + ".part")));
    EXPECT_EQ(Requests(f.urlPath()), std::vector<std::string>{"200"});
    bytes += static_cast<int64_t>(f.file.size());
  }
  // The launcher's byte count ends at what was fetched.
  EXPECT_EQ(launcher_.CountedBytes(), bytes);
  for (const auto& r : reports) {
    if (r.kind == FM_FILE_PROGRESS || r.kind == FM_BYTES) {
      EXPECT_NE(r.name, "short record");
    }
  }
  EXPECT_TRUE(platform::fs::IsFile(std::string("LauncherCfg\\PatchTemp\\Fetcher ") + kLogTime + ".log"));
}

TEST_F(FetcherProgram, BadFilesAreReportedAndNeverLeftInPlace) {
  const ServedFile good = Served("data\\good.pak.gz", 50000, 1);
  const ServedFile corrupt = Served("data\\corrupt.pak.gz", 80000, 2);
  const ServedFile missing = Served("data\\missing.pak.gz", 100, 3);
  const ServedFile escaping = Served("..\\escape.pak.gz", 100, 4);
  Serve({good, corrupt});
  nginx_.Put("escape.pak.gz", escaping.file);
  nginx_.Put("xclient_unpack/escape.pak.gz", escaping.file);
  WriteList(nginx_.Url("/"), {good, corrupt, missing, escaping},
            {{corrupt.name, Md5Hex("not this content")}});
  ASSERT_NO_FATAL_FAILURE(StartDownload());
  ASSERT_TRUE(WaitForEnd());

  EXPECT_EQ(launcher_.reports().back().message, static_cast<uint32_t>(FM_DOWNLOAD_FAILED));
  EXPECT_FALSE(launcher_.Got(FM_DOWNLOAD_DONE));
  EXPECT_EQ(launcher_.Names(FM_MD5_OK), std::vector<std::string>{good.name});
  EXPECT_EQ(ReadFile(good.path()), good.file);
  // The corrupt file: fetched twice, reported once, and gone.
  EXPECT_EQ(Requests(corrupt.urlPath()), (std::vector<std::string>{"200", "200"}));
  EXPECT_EQ(launcher_.Names(FM_MD5_FAILED), std::vector<std::string>{corrupt.name});
  EXPECT_FALSE(platform::fs::Exists(platform::FromNativePath(corrupt.path())));
  EXPECT_FALSE(platform::fs::Exists(platform::FromNativePath(corrupt.path() + ".part")));
  // The missing one: the server's 404 page is not taken for the file.
  EXPECT_EQ(launcher_.Names(FM_FILE_FAILED), std::vector<std::string>{missing.name});
  EXPECT_FALSE(platform::fs::Exists(platform::FromNativePath(missing.path())));
  EXPECT_FALSE(platform::fs::Exists(platform::FromNativePath(missing.path() + ".part")));
  // The name that climbs out of the download folder is never fetched or written.
  EXPECT_TRUE(Requests("/escape.pak.gz").empty());
  EXPECT_TRUE(Requests("/xclient_unpack/escape.pak.gz").empty());
  EXPECT_FALSE(platform::fs::Exists("LauncherCfg\\escape.pak"));
  EXPECT_FALSE(platform::fs::Exists("LauncherCfg\\escape.pak.part"));

  // A failed download leaves the program waiting for orders; WM_CLOSE ends it.
  EXPECT_TRUE(platform::IsWindow(fetcher_));
  platform::SendMessage(fetcher_, platform::WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForExit(), 0);
}

TEST_F(FetcherProgram, WhatAnEarlierRunLeftIsResumedOrKept) {
  const ServedFile half = Served("data\\half.pak.gz", 400000, 1);
  const ServedFile whole = Served("data\\whole.pak.gz", 300000, 2);
  const ServedFile badPrefix = Served("data\\badprefix.pak.gz", 300000, 3);
  const ServedFile staleTarget = Served("data\\stale.pak.gz", 200000, 4);
  const ServedFile fullPart = Served("data\\fullpart.pak.gz", 100000, 5);
  const std::vector<ServedFile> files = {half, whole, badPrefix, staleTarget, fullPart};
  Serve(files);
  WriteList(nginx_.Url("/"), files);
  platform::fs::CreateDirs("LauncherCfg\\PatchTemp\\data");
  WriteFile(half.path() + ".part", half.file.substr(0, half.file.size() / 2));
  WriteFile(whole.path(), whole.file);
  WriteFile(badPrefix.path() + ".part", std::string(badPrefix.file.size() / 3, 'z'));
  WriteFile(staleTarget.path(), Served("x", 1000, 9).file);
  WriteFile(fullPart.path() + ".part", fullPart.file);
  const int64_t heldBefore = static_cast<int64_t>(whole.file.size());

  ASSERT_NO_FATAL_FAILURE(StartDownload());
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(launcher_.reports().back().message, static_cast<uint32_t>(FM_DOWNLOAD_DONE));
  EXPECT_TRUE(launcher_.Got(FM_RESUME_CHECK));
  EXPECT_LT(launcher_.IndexOfMessage(FM_DOWNLOAD_STARTED), launcher_.IndexOfMessage(FM_RESUME_CHECK));
  const struct {
    const ServedFile& file;
    std::vector<std::string> requests;
  } rows[] = {
      {half, {"206"}},              // only the rest crosses the wire
      {whole, {}},                  // checked on disk, not fetched
      {badPrefix, {"206", "200"}},  // resumed, fails the check, fetched whole
      {staleTarget, {"200"}},       // a wrong file in place is replaced
      {fullPart, {"416"}},          // already whole: nothing to fetch
  };
  int64_t bytes = 0;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.file.name);
    EXPECT_EQ(Requests(r.file.urlPath()), r.requests);
    EXPECT_EQ(ReadFile(r.file.path()), r.file.file);
    EXPECT_GE(launcher_.IndexOf(FM_MD5_OK, r.file.name), 0);
    bytes += static_cast<int64_t>(r.file.file.size());
  }
  EXPECT_TRUE(launcher_.Names(FM_MD5_FAILED).empty());
  EXPECT_EQ(launcher_.CountedBytes(), bytes);
  EXPECT_GT(bytes, heldBefore);
  EXPECT_EQ(WaitForExit(), 0);
}

TEST_F(FetcherProgram, StopMidDownloadLeavesOnlyPartialFilesAndTheNextRunResumes) {
  std::vector<ServedFile> files;
  for (int i = 0; i < 4; ++i)
    files.push_back(Served("data\\slow" + std::to_string(i) + ".pak.gz", 400000, 10 + i));
  Serve(files);
  WriteList(nginx_.Url("/slow/"), files);
  ASSERT_NO_FATAL_FAILURE(StartDownload());
  // Some bytes of every file have arrived: at 64 KiB/s per file none is near done.
  ASSERT_TRUE(platform::PumpMessagesUntil(
      [&] {
        for (const ServedFile& f : files)
          if (platform::fs::FileSize(platform::FromNativePath(f.path() + ".part")) <= 0) return false;
        return true;
      },
      10000));
  EXPECT_EQ(platform::SendMessage(fetcher_, FM_STOP, 0, 0), 1);
  ASSERT_TRUE(platform::PumpMessagesUntil([&] { return launcher_.Got(FM_CLOSE_LAUNCHER); }, 10000));
  EXPECT_EQ(WaitForExit(), 0);  // a stopped downloader ends by itself
  EXPECT_FALSE(launcher_.Ended());
  for (const ServedFile& f : files) {
    SCOPED_TRACE(f.name);
    EXPECT_FALSE(platform::fs::Exists(platform::FromNativePath(f.path())));
    const int64_t partial = platform::fs::FileSize(platform::FromNativePath(f.path() + ".part"));
    EXPECT_GT(partial, 0);
    EXPECT_LT(partial, static_cast<int64_t>(f.file.size()));
  }

  // The next run, at full speed, fetches only the rest.
  WriteList(nginx_.Url("/"), files);
  ASSERT_NO_FATAL_FAILURE(StartDownload());
  ASSERT_TRUE(platform::PumpMessagesUntil([&] { return launcher_.Got(FM_DOWNLOAD_DONE); }, 30000));
  for (const ServedFile& f : files) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(ReadFile(f.path()), f.file);
    EXPECT_EQ(Requests(f.urlPath()), std::vector<std::string>{"206"});
  }
  EXPECT_EQ(WaitForExit(), 0);
}

TEST_F(FetcherProgram, StopBeforeAnyDownloadIsAnsweredToo) {
  // The launcher closing early: the list names it even though nothing was fetched.
  WriteList(nginx_.Url("/"), {Served("data\\a.pak.gz", 1000, 1)});
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  EXPECT_EQ(platform::SendMessage(fetcher_, FM_STOP, 0, 0), 1);
  ASSERT_TRUE(platform::PumpMessagesUntil([&] { return launcher_.Got(FM_CLOSE_LAUNCHER); }, 10000));
  EXPECT_EQ(WaitForExit(), 0);
  EXPECT_EQ(launcher_.reports().size(), 1u);
  EXPECT_TRUE(nginx_.AccessLog().empty());
}

TEST_F(FetcherProgram, WmCloseEndsTheProgramIdleOrDownloading) {
  for (bool downloading : {false, true}) {
    SCOPED_TRACE(downloading ? "downloading" : "idle");
    const ServedFile f = Served(downloading ? "data\\busy.pak.gz" : "data\\idle.pak.gz", 400000, 1);
    Serve({f});
    WriteList(nginx_.Url("/slow/"), {f});
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    if (downloading) {
      EXPECT_EQ(platform::SendMessage(fetcher_, FM_START_DOWNLOAD, 0, 0), 1);
      ASSERT_TRUE(platform::PumpMessagesUntil(
          [&] { return platform::fs::FileSize(platform::FromNativePath(f.path() + ".part")) > 0; }, 10000));
    }
    platform::SendMessage(fetcher_, platform::WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForExit(), 0);
    EXPECT_FALSE(platform::fs::Exists(platform::FromNativePath(f.path())));
    EXPECT_FALSE(platform::IsWindow(fetcher_));
  }
}

// A downloader never outlives the launcher it works for, whether it is still
// fetching or waiting for orders after a failed download.
TEST_F(FetcherProgram, EndsOnceTheLauncherWindowIsGone) {
  for (bool downloading : {false, true}) {
    SCOPED_TRACE(downloading ? "downloading" : "waiting after a failure");
    const ServedFile f = Served(downloading ? "data\busy.pak.gz" : "data\absent.pak.gz", 400000, 1);
    if (downloading) Serve({f});
    // A launcher of its own, which the test can end.
    const std::string title = downloading ? "Launcher Busy" : "Launcher Waiting";
    LauncherWindow launcher(title);
    WriteFile("LauncherCfg/PatchTemp/TmpDownloadList.xml",
              fetcher_test::DownloadListXml(nginx_.Url("/slow/"), title, kLogTime,
                                            {{f.name, Md5Hex(f.content), f.content.size()}}));
    ASSERT_NO_FATAL_FAILURE(StartDownload());
    if (downloading) {
      ASSERT_TRUE(platform::PumpMessagesUntil(
          [&] { return platform::fs::FileSize(platform::FromNativePath(f.path() + ".part")) > 0; }, 10000));
    } else {
      ASSERT_TRUE(platform::PumpMessagesUntil([&] { return launcher.Got(FM_DOWNLOAD_FAILED); }, 30000));
      EXPECT_TRUE(platform::IsWindow(fetcher_));
    }
    launcher.Destroy();
    EXPECT_EQ(WaitForExit(), 0);
    EXPECT_FALSE(platform::fs::Exists(platform::FromNativePath(f.path())));
  }
}

TEST_F(FetcherProgram, TheSpeedLimitHoldsAcrossParallelTransfers) {
  std::vector<ServedFile> files;
  for (int i = 0; i < 8; ++i)
    files.push_back(Served("data\\lim" + std::to_string(i) + ".pak.gz", 200000, 20 + i));
  Serve(files);
  WriteList(nginx_.Url("/"), files);
  uint64_t bytes = 0;
  for (const ServedFile& f : files) bytes += f.file.size();
  const uint64_t limitKiB = 256;
  WriteFile("Fetcher.ini", "[Download]\nSpeedLimit=" + std::to_string(limitKiB) + "\n");

  const auto begin = std::chrono::steady_clock::now();
  ASSERT_NO_FATAL_FAILURE(StartDownload());
  ASSERT_TRUE(WaitForEnd());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  EXPECT_EQ(launcher_.reports().back().message, static_cast<uint32_t>(FM_DOWNLOAD_DONE));
  // All of them ran at once: every start came before the first finish.
  int lastStart = -1;
  int firstOk = 1 << 30;
  for (const ServedFile& f : files) {
    lastStart = std::max(lastStart, launcher_.IndexOf(FM_FILE_STARTED, f.name));
    firstOk = std::min(firstOk, launcher_.IndexOf(FM_MD5_OK, f.name));
  }
  EXPECT_LT(lastStart, firstOk);
  // A lower bound only: slowness of the machine cannot break it. Unlimited,
  // the same files take a few tens of milliseconds here.
  // The limit lets through its saved-up tenth of a second and one network
  // read beyond the budget; the rest waits for it.
  const double floor = static_cast<double>(bytes - 160 * 1024) / (limitKiB * 1024.0);
  EXPECT_GE(seconds, floor * 0.9) << bytes << " bytes";
  EXPECT_EQ(WaitForExit(), 0);
}

}  // namespace
