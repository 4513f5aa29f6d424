// The HTTP client against a real nginx on loopback: whole and resumed
// downloads, the up-to-date rule, redirects, retries, authorisation, stop and
// the progress reports.
#include "launcher/transfer/http_download.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "launcher/transfer/http_notify.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "tests/launcher/transfer/fetchurl_runner.h"
#include "tests/support/nginx_server.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::NginxServer;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// Gives fixed content per seed, so downloads can be compared byte for byte.
std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// Returns whole seconds of the modification time, or -1 when the path cannot be stat'ed. It
// compares the downloaded file's stamp with the served file's.
int64_t ModifiedTime(const std::string& nativePath) {
  struct stat st {};
  return stat(nativePath.c_str(), &st) == 0 ? st.st_mtime : -1;
}

// Counts overlapping matches, since each search resumes one character after the previous hit.
size_t CountOf(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// nginx writes a request's log line just after the last byte went out, so a
// check of the log waits for the line it expects.
std::string LogWith(const NginxServer& nginx, const std::string& what, size_t count = 1) {
  // Polls every 5 ms for up to 3 s. It returns the last log read even when the count was not
  // reached, so the caller's assertion fails with the log text in hand.
  uint32_t started = platform::TickCount();
  std::string log = nginx.AccessLog();
  while (CountOf(log, what) < count && platform::TickCount() - started < 3000) {
    platform::SleepMs(5);
    log = nginx.AccessLog();
  }
  return log;
}

// Waits for at least one matching log line and then reports whether it arrived.
bool LogHas(const NginxServer& nginx, const std::string& what) {
  return CountOf(LogWith(nginx, what), what) > 0;
}

// Adds the nginx locations the tests need. /error503 always fails, /x/y/a.zip redirects relatively
// to /x/b/c.zip, which redirects absolutely to /final/d.zip, and /loop redirects to itself. /slow/
// serves www/ with limit_rate 50k, /norange/ has max_ranges 0 so a range request gets the whole
// body with 200, and /private/ needs basic authorisation.
std::string ServerBlock(const std::string& htpasswd) {
  return "location = /error503 { return 503; }\n"
         "location = /x/y/a.zip { absolute_redirect off; return 302 ../b/c.zip; }\n"
         "location = /x/b/c.zip { return 302 http://127.0.0.1:$server_port/final/d.zip; }\n"
         "location = /loop { absolute_redirect off; return 302 /loop; }\n"
         "location /slow/ { alias www/; limit_rate 50k; }\n"
         "location /norange/ { alias www/; max_ranges 0; }\n"
         "location /private/ { auth_basic \"vesk\"; auth_basic_user_file " +
         htpasswd + "; }\n";
}

class HttpDownloadTest : public ::testing::Test {
 protected:
  // secrets_ precedes nginx_ in the member list, so its path exists when the initializer builds
  // the config. The htpasswd file itself is written afterwards, in the body.
  HttpDownloadTest() : nginx_(ServerBlock(secrets_ / "htpasswd")) {
    WriteFile(secrets_ / "htpasswd", "studio:{PLAIN}pack-pw\n");
    work_.Enter();
    // Init runs once, before any Download on this object.
    http_.Init();
  }

  // A file on the server, returned for comparison.
  std::string Serve(const std::string& path, size_t size, unsigned seed = 1) {
    // Stores the bytes under nginx's document root and returns them, so the test can compare the
    // download with them.
    std::string bytes = RandomBytes(size, seed);
    nginx_.Put(path, bytes);
    return bytes;
  }
  int Fetch(const std::string& url, const char* local = "file.bin", uint32_t* size = nullptr,
            int restart = 0) {
    // The three zero arguments are passed unchanged by every test. The last argument is the
    // restart flag.
    return http_.Download(url.c_str(), local, size, 0, 0, 0, restart);
  }
  std::string Local(const char* name = "file.bin") const { return ReadFile(work_ / name); }

  TempDir secrets_;
  NginxServer nginx_;
  TempDir work_;
  CHttpDownload http_;
};

// Besides the content, the file's modification time must equal the served file's, and no temporary
// file may remain.
TEST_F(HttpDownloadTest, DownloadsWholeFileAndStampsLastModified) {
  std::string bytes = Serve("pack/full.bin", 300000);
  uint32_t size = 0;
  ASSERT_EQ(Fetch(nginx_.Url("/pack/full.bin"), "file.bin", &size), CHttpDownload::kDownloaded)
      << http_.LastErrorText();
  EXPECT_EQ(size, bytes.size());
  EXPECT_EQ(Local(), bytes);
  EXPECT_FALSE(platform::fs::Exists("file.bin.temp"));
  EXPECT_EQ(ModifiedTime(work_ / "file.bin"), ModifiedTime(nginx_.DocRoot() + "/pack/full.bin"));
}

TEST_F(HttpDownloadTest, RequestsInLowerCaseWithBlanksEncodedAndSchemeAdded) {
  struct Row {
    const char* name;
    std::string url;
  } rows[] = {
      {"capitals", nginx_.Url("/Pack/Lower.BIN")},
      {"blank", nginx_.Url("/pack/with blank.bin")},
      {"no scheme", nginx_.Url("/pack/lower.bin").substr(7)},
      {"backslashes", "http://127.0.0.1:" + std::to_string(nginx_.port()) + "\\pack\\lower.bin"},
  };
  std::string lower = Serve("pack/lower.bin", 1000, 2);
  std::string blank = Serve("pack/with blank.bin", 1000, 3);
  for (const Row& row : rows) {
    // Deletes the previous row's file so each row really downloads instead of meeting an existing
    // file.
    platform::fs::DeleteFile("file.bin");
    ASSERT_EQ(Fetch(row.url), CHttpDownload::kDownloaded) << row.name << ": " << http_.LastErrorText();
    EXPECT_EQ(Local(), std::string(row.name) == "blank" ? blank : lower) << row.name;
  }
}

// 1000 bytes are already held, so only 200000 - 1000 = 199000 bytes may come back, in a 206 reply.
TEST_F(HttpDownloadTest, ResumesTheTemporaryFileWithARange) {
  std::string bytes = Serve("big.bin", 200000);
  WriteFile(work_ / "file.bin.temp", bytes.substr(0, 1000));
  ASSERT_EQ(Fetch(nginx_.Url("/big.bin")), CHttpDownload::kDownloaded) << http_.LastErrorText();
  EXPECT_EQ(Local(), bytes);
  // Only the missing bytes crossed the wire.
  EXPECT_TRUE(LogHas(nginx_, "\"GET /big.bin HTTP/1.1\" 206 199000 ")) << nginx_.AccessLog();
}

// /norange/ answers the range request with 200 and all 5000 bytes. The 9000 stale bytes must be
// replaced, not overwritten in place, or 4000 'x' bytes would remain.
TEST_F(HttpDownloadTest, StartsOverWhenTheServerIgnoresTheRange) {
  std::string bytes = Serve("big.bin", 5000);
  // Stale bytes longer than the new file: none of them may survive.
  WriteFile(work_ / "file.bin.temp", std::string(9000, 'x'));
  ASSERT_EQ(Fetch(nginx_.Url("/norange/big.bin")), CHttpDownload::kDownloaded) << http_.LastErrorText();
  EXPECT_EQ(Local(), bytes);
  EXPECT_TRUE(LogHas(nginx_, "\" 200 5000 "));
}

// Holding 9000 bytes of a 5000-byte file makes the range unsatisfiable. After the 416, the client
// must fetch the whole file.
TEST_F(HttpDownloadTest, DropsATemporaryFileLongerThanTheFile) {
  std::string bytes = Serve("big.bin", 5000);
  WriteFile(work_ / "file.bin.temp", std::string(9000, 'x'));
  ASSERT_EQ(Fetch(nginx_.Url("/big.bin")), CHttpDownload::kDownloaded) << http_.LastErrorText();
  EXPECT_EQ(Local(), bytes);
  EXPECT_TRUE(LogHas(nginx_, "\" 416 "));
}

TEST_F(HttpDownloadTest, RestartFlagIgnoresTheTemporaryFile) {
  std::string bytes = Serve("big.bin", 5000);
  WriteFile(work_ / "file.bin.temp", std::string(1000, 'x'));
  // A restart value of 1 makes the client ignore the held 1000 bytes and ask for all 5000.
  ASSERT_EQ(Fetch(nginx_.Url("/big.bin"), "file.bin", nullptr, 1), CHttpDownload::kDownloaded);
  EXPECT_EQ(Local(), bytes);
  EXPECT_TRUE(LogHas(nginx_, "\" 200 5000 "));
}

// A local file of the same size whose time is within 2 s of the server's counts as up to date and
// is left alone. A 3 s gap or a different size forces a download. The reported size is the
// server's in every row.
TEST_F(HttpDownloadTest, SkipsAFileWithinTwoSecondsOfTheServersTime) {
  struct Row {
    const char* name;
    int offsetSeconds;
    bool sameSize;
    int expected;
  } rows[] = {
      {"same time", 0, true, CHttpDownload::kUpToDate},
      {"2 s later", 2, true, CHttpDownload::kUpToDate},
      {"2 s earlier", -2, true, CHttpDownload::kUpToDate},
      {"3 s later", 3, true, CHttpDownload::kDownloaded},
      {"3 s earlier", -3, true, CHttpDownload::kDownloaded},
      {"other size", 0, false, CHttpDownload::kDownloaded},
  };
  std::string bytes = Serve("same.bin", 4000);
  int64_t served = ModifiedTime(nginx_.DocRoot() + "/same.bin");
  for (const Row& row : rows) {
    // Same size, other content: only a download changes it.
    std::string local(row.sameSize ? bytes.size() : bytes.size() - 1, 'L');
    WriteFile(work_ / "file.bin", local);
    ASSERT_TRUE(platform::fs::SetModifiedTime("file.bin", served + row.offsetSeconds));
    uint32_t size = 0;
    EXPECT_EQ(Fetch(nginx_.Url("/same.bin"), "file.bin", &size), row.expected) << row.name;
    EXPECT_EQ(size, bytes.size()) << row.name;
    EXPECT_EQ(Local(), row.expected == CHttpDownload::kUpToDate ? local : bytes) << row.name;
  }
}

// The first hop is relative with "..", the second absolute. The log must show all three requests,
// and the last must carry /x/b/c.zip as referer.
TEST_F(HttpDownloadTest, FollowsARedirectChainWithParentSteps) {
  std::string bytes = Serve("final/d.zip", 3000);
  ASSERT_EQ(Fetch(nginx_.Url("/x/y/a.zip")), CHttpDownload::kDownloaded) << http_.LastErrorText();
  EXPECT_EQ(Local(), bytes);
  std::string log = LogWith(nginx_, "GET /final/d.zip ");
  EXPECT_NE(log.find("GET /x/y/a.zip "), std::string::npos);
  EXPECT_NE(log.find("GET /x/b/c.zip "), std::string::npos);
  EXPECT_NE(log.find("GET /final/d.zip "), std::string::npos);
  // The hop that led here is named as the referer.
  EXPECT_NE(log.find("\"http://127.0.0.1:" + std::to_string(nginx_.port()) + "/x/b/c.zip\""),
            std::string::npos);
}

// The first request plus kMaxRedirects followed redirects, all to /loop, and then failure with no
// file written.
TEST_F(HttpDownloadTest, GivesUpOnAnEndlessRedirect) {
  EXPECT_EQ(Fetch(nginx_.Url("/loop")), CHttpDownload::kFailed);
  EXPECT_EQ(http_.RequestCount(), CHttpDownload::kMaxRedirects + 1);
  EXPECT_EQ(CountOf(LogWith(nginx_, "GET /loop ", CHttpDownload::kMaxRedirects + 1), "GET /loop "),
            CHttpDownload::kMaxRedirects + 1u);
  EXPECT_FALSE(platform::fs::Exists("file.bin"));
}

// Server errors are retried by mode: mode 0 makes 1 request, mode 1 with maximum 2 makes 4, and
// maximum 0 makes 12, as the row name says it is taken as 10. `before` holds the running total,
// because the access log keeps every row's requests.
TEST_F(HttpDownloadTest, RetriesServerErrorsByRetryMode) {
  struct Row {
    const char* name;
    int mode;
    int maximum;
    size_t requests;
  } rows[] = {
      {"no retry", 0, 5, 1},
      {"mode 1, maximum 0 means 10", 1, 0, 12},
      {"mode 1, maximum 2", 1, 2, 4},
  };
  size_t before = 0;
  for (const Row& row : rows) {
    http_.SetRetry(row.mode, 10, row.maximum);
    uint32_t started = platform::TickCount();
    EXPECT_EQ(Fetch(nginx_.Url("/error503")), CHttpDownload::kFailed) << row.name;
    size_t now = CountOf(LogWith(nginx_, "GET /error503 ", before + row.requests), "GET /error503 ");
    EXPECT_EQ(now - before, row.requests) << row.name;
    // The delay separates the attempts.
    EXPECT_GE(platform::TickCount() - started, 10u * (row.requests - 1)) << row.name;
    before = now;
  }
}

std::vector<std::string> g_logged;
void RecordLog(const char* line) { g_logged.push_back(line); }

// A 404 fails after one request even with retries allowed. It writes exactly one log line naming
// the url, the local name and the status, and leaves the old local file as it was.
TEST_F(HttpDownloadTest, FailsOnClientErrorsWithoutTouchingTheLocalFile) {
  WriteFile(work_ / "file.bin", "old");
  g_logged.clear();
  SetHttpLogSink(RecordLog);
  http_.SetRetry(2, 10, 0);  // even unlimited retries do not repeat a 404
  EXPECT_EQ(Fetch(nginx_.Url("/missing.bin")), CHttpDownload::kFailed);
  SetHttpLogSink(nullptr);
  EXPECT_EQ(Local(), "old");
  ASSERT_EQ(g_logged.size(), 1u);
  EXPECT_NE(g_logged[0].find("/missing.bin -> file.bin failed: the server answered 404"), std::string::npos)
      << g_logged[0];
  EXPECT_EQ(CountOf(LogWith(nginx_, "GET /missing.bin "), "GET /missing.bin "), 1u);
}

// A folder occupies the final name, so putting the file in place fails. The whole download stays
// in the temporary file.
TEST_F(HttpDownloadTest, FinishedFileThatCannotBePutInPlaceIsAFailure) {
  std::string bytes = Serve("big.bin", 3000);
  ASSERT_TRUE(platform::fs::CreateDir("file.bin"));  // a folder where the file should go
  EXPECT_EQ(Fetch(nginx_.Url("/big.bin")), CHttpDownload::kFailed);
  EXPECT_TRUE(platform::fs::IsDirectory("file.bin"));
  // The bytes stay for a later attempt.
  EXPECT_EQ(Local("file.bin.temp"), bytes);
}

// Fails with no credentials and with a wrong password, and succeeds with the password from the
// htpasswd file.
TEST_F(HttpDownloadTest, SendsBasicAuthorisation) {
  std::string bytes = Serve("private/p.bin", 2000);
  EXPECT_EQ(Fetch(nginx_.Url("/private/p.bin")), CHttpDownload::kFailed);
  http_.SetAuthorization("studio", "wrong", 1);
  EXPECT_EQ(Fetch(nginx_.Url("/private/p.bin")), CHttpDownload::kFailed);
  http_.SetAuthorization("studio", "pack-pw", 1);
  ASSERT_EQ(Fetch(nginx_.Url("/private/p.bin")), CHttpDownload::kDownloaded) << http_.LastErrorText();
  EXPECT_EQ(Local(), bytes);
}

// These globals feed the progress callbacks, which are plain functions with no context argument.
CHttpDownload* g_stopping = nullptr;
std::vector<uint64_t> g_done;
uint64_t g_total = 0;

void RecordProgress(uint64_t total, uint64_t done) {
  g_total = total;
  g_done.push_back(done);
}

void StopAfterFirstBlock(uint64_t, uint64_t done) {
  // Calls Stop from inside the progress callback once any bytes have arrived.
  if (done > 0 && g_stopping) g_stopping->Stop();
}

// Resuming from 1000 bytes must report 1000 first and 50000 last, with each report higher than the
// one before. The total is the whole file, not the remainder.
TEST_F(HttpDownloadTest, ReportsProgressFromTheResumePoint) {
  std::string bytes = Serve("big.bin", 50000);
  WriteFile(work_ / "file.bin.temp", bytes.substr(0, 1000));
  g_done.clear();
  http_.SetProgressCallback(RecordProgress);
  ASSERT_EQ(Fetch(nginx_.Url("/big.bin")), CHttpDownload::kDownloaded);
  ASSERT_GE(g_done.size(), 2u);
  EXPECT_EQ(g_total, 50000u);
  EXPECT_EQ(g_done.front(), 1000u);
  EXPECT_EQ(g_done.back(), 50000u);
  for (size_t i = 1; i < g_done.size(); ++i) EXPECT_GT(g_done[i], g_done[i - 1]);
}

// The rate-limited path makes Stop land mid-transfer. The temporary file must then hold an exact
// prefix, and a later unthrottled download of the same local name must finish it.
TEST_F(HttpDownloadTest, StopKeepsTheTemporaryFileForLater) {
  std::string bytes = Serve("big.bin", 400000);
  g_stopping = &http_;
  http_.SetProgressCallback(StopAfterFirstBlock);
  EXPECT_EQ(Fetch(nginx_.Url("/slow/big.bin")), CHttpDownload::kStopped);
  g_stopping = nullptr;
  int64_t held = platform::fs::FileSize("file.bin.temp");
  EXPECT_GT(held, 0);
  EXPECT_LT(held, 400000);
  EXPECT_EQ(Local("file.bin.temp"), bytes.substr(0, static_cast<size_t>(held)));
  EXPECT_FALSE(platform::fs::Exists("file.bin"));
  http_.SetProgressCallback(nullptr);
  ASSERT_EQ(Fetch(nginx_.Url("/big.bin")), CHttpDownload::kDownloaded);
  EXPECT_EQ(Local(), bytes);
}

// Checks three cases in turn. With no hooks, the callback reports. With hooks that reject window
// 78, the callback still reports. With window 77 accepted, only messages are sent.
TEST_F(HttpDownloadTest, NotifiesAnAcceptedWindow) {
  struct Sent {
    DownloadNotifyWindow window;
    unsigned message;
    uintptr_t wparam;
    HttpNotifyRecord record;
  };
  std::vector<Sent> sent;
  Serve("note.bin", 25000);
  // Without a window layer no window is accepted: the callback reports.
  http_.SetNotifyWindow(77, 1234, 1);
  g_done.clear();
  http_.SetProgressCallback(RecordProgress);
  ASSERT_EQ(Fetch(nginx_.Url("/note.bin")), CHttpDownload::kDownloaded);
  EXPECT_FALSE(g_done.empty());

  HttpNotifyHooks hooks;
  hooks.isWindow = [](DownloadNotifyWindow w) { return w == 77; };
  hooks.send = [&sent](DownloadNotifyWindow w, unsigned m, uintptr_t wp, const HttpNotifyRecord& r) {
    sent.push_back({w, m, wp, r});
  };
  SetHttpNotifyHooks(hooks);
  http_.SetNotifyWindow(78, 1234, 1);  // not a window
  platform::fs::DeleteFile("file.bin");
  g_done.clear();
  ASSERT_EQ(Fetch(nginx_.Url("/note.bin")), CHttpDownload::kDownloaded);
  EXPECT_TRUE(sent.empty());
  EXPECT_FALSE(g_done.empty());

  http_.SetNotifyWindow(77, 1234, 1);
  platform::fs::DeleteFile("file.bin");
  g_done.clear();
  ASSERT_EQ(Fetch(nginx_.Url("/note.bin")), CHttpDownload::kDownloaded);
  // Hooks are cleared before the checks, so no later test sends through them.
  SetHttpNotifyHooks({});
  EXPECT_TRUE(g_done.empty());
  ASSERT_GE(sent.size(), 4u);
  // The first three records arrive in the type order 2, 1, 3, and the last one reports all 25000
  // bytes done.
  EXPECT_EQ(sent[0].record.type, 2);
  EXPECT_EQ(sent[1].record.type, 1);
  EXPECT_EQ(sent[2].record.type, 3);
  for (const Sent& s : sent) {
    EXPECT_EQ(s.window, 77u);
    EXPECT_EQ(s.message, 1234u);
    EXPECT_EQ(s.wparam, 2u);
    EXPECT_EQ(s.record.total, 25000u);
    EXPECT_EQ(s.record.fileName, "note.bin");
  }
  EXPECT_EQ(sent.back().record.done, 25000u);
}

// The front end killed half-way leaves its temporary file; the next run asks
// only for the rest.
TEST_F(HttpDownloadTest, FetchurlKilledHalfWayResumes) {
  // Kills the front end on the rate-limited path once at least 60000 bytes are held. The rerun on
  // the fast path must then ask for only the remaining 400000 - held bytes, which come back in a
  // 206 reply.
  std::string bytes = Serve("big.bin", 400000);
  std::string fetchurl = transfer_test::FetchurlPath();
  std::string out = work_ / "killed.bin";
  int64_t held = transfer_test::FetchurlKilledAfter(nginx_.Url("/slow/big.bin"), out, 60000);
  ASSERT_GE(held, 60000);
  ASSERT_LT(held, 400000);

  std::string command = fetchurl + " --quiet " + nginx_.Url("/big.bin") + " " + out + " >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(ReadFile(out), bytes);
  std::string rest = "\"GET /big.bin HTTP/1.1\" 206 " + std::to_string(400000 - held) + " ";
  EXPECT_TRUE(LogHas(nginx_, rest)) << nginx_.AccessLog();
}

}  // namespace
