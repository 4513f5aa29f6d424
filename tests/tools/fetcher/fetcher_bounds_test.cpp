// The downloader program against servers that misbehave where a real one
// does not: a body without end, a drip, an answer to a resume that starts
// elsewhere. Scripted servers in this process speak the HTTP the program
// hears; the program runs as in the other program tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <random>
#include <thread>

#include "tests/support/raw_server.h"
#include "tests/tools/fetcher/fetcher_program_env.h"

namespace {

using fetcher_test::ServedFile;
using testing_support::RawServer;
using testing_support::ReadFile;
using testing_support::WriteFile;

// Bytes that do not compress: the update file is longer than its content.
ServedFile Incompressible(const std::string& name, size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  ServedFile f{name, std::string(size, '\0'), {}};
  for (char& c : f.content) c = static_cast<char>(random());
  f.file = fetcher_test::UpdateFile(f.content);
  return f;
}

std::string Head(const std::string& status, const std::string& fields) {
  return "HTTP/1.1 " + status + "\r\n" + fields + "Connection: close\r\n\r\n";
}

// The first byte the request asks for; -1 without a Range field.
int64_t RangeStart(const std::string& head) {
  const size_t at = head.find("Range: bytes=");
  return at == std::string::npos ? -1 : std::stoll(head.substr(at + 13));
}

class FetcherBounds : public fetcher_test::FetcherProgramTest {
 protected:
  void Settings(const std::string& lines) { WriteFile("Fetcher.ini", "[Download]\n" + lines); }

  // The most bytes of the file the launcher was ever told are held.
  int64_t PeakCounted() const {
    int64_t total = 0, peak = 0;
    for (const fetcher_test::Report& r : launcher_.reports()) {
      if (r.kind == FM_FILE_PROGRESS) total += r.progress.bytesReceived;
      if (r.kind == FM_BYTES) total += r.progress.bytesDownloaded;
      peak = std::max(peak, total);
    }
    return peak;
  }

  // Runs one download of `file` from `server` to its end.
  void Fetch(const RawServer& server, const ServedFile& file) {
    WriteList(server.Url("/"), {file});
    ASSERT_NO_FATAL_FAILURE(StartDownload());
    ASSERT_TRUE(WaitForEnd(60000));
  }

  void ExpectFailedAndGone(const ServedFile& file) {
    EXPECT_EQ(launcher_.Names(FM_FILE_FAILED), std::vector<std::string>{file.name});
    EXPECT_TRUE(launcher_.Names(FM_MD5_OK).empty());
    EXPECT_EQ(launcher_.reports().back().message, static_cast<uint32_t>(FM_DOWNLOAD_FAILED));
    EXPECT_FALSE(platform::fs::Exists(platform::FromNativePath(file.path())));
  }
};

// A listed file of 1000 bytes from a server that does not stop: the program
// stops where the entry allows, and the file fails without a second try.
TEST_F(FetcherBounds, ABodyLongerThanTheListAllowsFailsTheFile) {
  const ServedFile file = Incompressible("data\\a.pak.gz", 1000, 1);
  // Far more than the entry allows; the test's own cap keeps a runaway
  // downloader from filling the disk.
  constexpr size_t kCap = 32u << 20;
  const struct {
    const char* name;
    std::string head;  // the response head; chunked bodies are framed
    bool chunked;
    size_t resumeAt;  // bytes of the file left in ".part" by an earlier run
  } rows[] = {
      {"no length, never stops", Head("200 OK", ""), false, 0},
      {"chunked, never stops", Head("200 OK", "Transfer-Encoding: chunked\r\n"), true, 0},
      {"a length beyond the entry", Head("200 OK", "Content-Length: 10000000000\r\n"), false, 0},
      {"a resumed file that never ends",
       Head("206 Partial Content", "Content-Range: bytes 400-9999999999/10000000000\r\n"), false, 400},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    RawServer server([&](int fd) {
      if (RawServer::ReadRequestHead(fd).empty() || !RawServer::SendAll(fd, r.head)) return;
      const std::string block(16 * 1024, 'z');
      const std::string piece = r.chunked ? "4000\r\n" + block + "\r\n" : block;
      for (size_t sent = 0; sent < kCap && RawServer::SendAll(fd, piece);) sent += block.size();
    });
    platform::fs::DeleteTree("LauncherCfg\\PatchTemp\\data");
    if (r.resumeAt > 0) {
      platform::fs::CreateDirs("LauncherCfg\\PatchTemp\\data");
      WriteFile(file.path() + ".part", file.file.substr(0, r.resumeAt));
    }
    launcher_.Clear();
    ASSERT_NO_FATAL_FAILURE(Fetch(server, file));
    ExpectFailedAndGone(file);
    EXPECT_FALSE(platform::fs::Exists(platform::FromNativePath(file.path() + ".part")));
    EXPECT_LT(PeakCounted(), 4096);
    EXPECT_EQ(server.connections(), 1);
    platform::SendMessage(fetcher_, platform::WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForExit(), 0);
  }
}

// The entry's size bounds the update file, which is longer than its content
// when the content does not compress: such a file is still taken whole. A
// ".part" longer than the entry allows (left by a server that did not stop)
// is not resumed.
TEST_F(FetcherBounds, AFileLongerThanItsContentIsStillTaken) {
  const ServedFile file = Incompressible("data\\a.pak.gz", 1000, 2);
  ASSERT_GT(file.file.size(), file.content.size());
  for (size_t leftOver : {size_t{0}, size_t{5000}}) {
    SCOPED_TRACE(leftOver);
    std::mutex mutex;
    std::vector<int64_t> requests;
    RawServer server([&](int fd) {
      const std::string head = RawServer::ReadRequestHead(fd);
      if (head.empty()) return;
      {
        std::lock_guard<std::mutex> lock(mutex);
        requests.push_back(RangeStart(head));
      }
      RawServer::SendAll(fd, Head("200 OK", "") + file.file);
    });
    platform::fs::DeleteTree("LauncherCfg\\PatchTemp\\data");
    if (leftOver > 0) {
      platform::fs::CreateDirs("LauncherCfg\\PatchTemp\\data");
      WriteFile(file.path() + ".part", std::string(leftOver, 'z'));
    }
    launcher_.Clear();
    ASSERT_NO_FATAL_FAILURE(Fetch(server, file));
    EXPECT_EQ(launcher_.Names(FM_MD5_OK), std::vector<std::string>{file.name});
    EXPECT_TRUE(launcher_.Names(FM_MD5_FAILED).empty());
    EXPECT_EQ(ReadFile(file.path()), file.file);
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(requests, std::vector<int64_t>{-1});
    EXPECT_EQ(WaitForExit(), 0);
  }
}

// Resuming at byte 400, the answer must continue there. One that starts
// elsewhere is not appended: the file is fetched whole instead.
TEST_F(FetcherBounds, AResumeAnsweredFromElsewhereStartsOver) {
  const ServedFile file = Incompressible("data\\a.pak.gz", 990, 3);
  const std::string n = std::to_string(file.file.size());
  const std::string last = std::to_string(file.file.size() - 1);
  const struct {
    const char* name;
    std::string contentRange;  // none when empty
    size_t bodyFrom;           // the byte of the file the body starts with
    std::vector<int64_t> requests;
  } rows[] = {
      {"the rest, as asked", "bytes 400-" + last + "/" + n, 400, {400}},
      {"the whole file as a range", "bytes 0-" + last + "/" + n, 0, {400, -1}},
      {"no first byte", "bytes */" + n, 0, {400, -1}},
      {"no range at all", "", 0, {400, -1}},
      {"another start", "bytes 300-" + last + "/" + n, 300, {400, -1}},
  };
  const std::string part = file.path() + ".part";
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    std::mutex mutex;
    std::vector<int64_t> requests;
    int64_t largestPart = 0;  // ".part" as the program left it mid-answer
    RawServer server([&](int fd) {
      const std::string head = RawServer::ReadRequestHead(fd);
      if (head.empty()) return;
      const int64_t start = RangeStart(head);
      {
        std::lock_guard<std::mutex> lock(mutex);
        requests.push_back(start);
      }
      if (start < 0) {
        RawServer::SendAll(fd, Head("200 OK", "Content-Length: " + n + "\r\n") + file.file);
        return;
      }
      const std::string body = file.file.substr(r.bodyFrom);
      std::string fields = "Content-Length: " + std::to_string(body.size()) + "\r\n";
      if (!r.contentRange.empty()) fields += "Content-Range: " + r.contentRange + "\r\n";
      // Most of the answer, a pause in which the program writes what it
      // takes, then the rest.
      const size_t first = std::min<size_t>(body.size(), 700);
      if (!RawServer::SendAll(fd, Head("206 Partial Content", fields) + body.substr(0, first))) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      {
        std::lock_guard<std::mutex> lock(mutex);
        largestPart = std::max(largestPart, platform::fs::FileSize(platform::FromNativePath(part)));
      }
      RawServer::SendAll(fd, body.substr(first));
    });
    platform::fs::DeleteTree("LauncherCfg\\PatchTemp\\data");
    platform::fs::CreateDirs("LauncherCfg\\PatchTemp\\data");
    WriteFile(part, file.file.substr(0, 400));
    launcher_.Clear();
    ASSERT_NO_FATAL_FAILURE(Fetch(server, file));
    EXPECT_EQ(launcher_.Names(FM_MD5_OK), std::vector<std::string>{file.name});
    EXPECT_TRUE(launcher_.Names(FM_MD5_FAILED).empty());
    EXPECT_EQ(ReadFile(file.path()), file.file);
    // Never more than the file was held: nothing was appended to the 400 bytes.
    EXPECT_LE(PeakCounted(), static_cast<int64_t>(file.file.size()));
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_LE(largestPart, static_cast<int64_t>(file.file.size()));
    EXPECT_EQ(requests, r.requests);
    EXPECT_EQ(WaitForExit(), 0);
  }
}

// A server that keeps a transfer alive with a trickle: the floor or the
// file's time ends it, and the file fails once its tries are used up.
TEST_F(FetcherBounds, ADripIsGivenUpOn) {
  const ServedFile file = Incompressible("data\\a.pak.gz", 1000, 4);
  const struct {
    const char* name;
    std::string settings;
    size_t bytesPerTick;
    int tickMs;
    bool fetched;
  } rows[] = {
      // One byte a second: under any floor.
      {"one byte a second", "MinSpeed=64\nMinSpeedTime=2\n", 1, 1000, false},
      // A hundred bytes a second meet the floor, but the file may take 2 s.
      {"steady but slower than the file's time",
       "MinSpeed=10\nMinSpeedTime=2\nFileTime=1\nFileTimeRate=100000\n", 10, 100, false},
      // The same bounds let a server that keeps up finish.
      {"fast enough", "MinSpeed=10\nMinSpeedTime=2\nFileTime=1\nFileTimeRate=100000\n", 1 << 20, 1, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    RawServer server([&](int fd) {
      if (RawServer::ReadRequestHead(fd).empty()) return;
      const std::string length = std::to_string(file.file.size());
      if (!RawServer::SendAll(fd, Head("200 OK", "Content-Length: " + length + "\r\n"))) return;
      for (size_t at = 0; at < file.file.size(); at += r.bytesPerTick) {
        if (!RawServer::SendAll(fd, file.file.substr(at, r.bytesPerTick))) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(r.tickMs));
      }
    });
    platform::fs::DeleteTree("LauncherCfg\\PatchTemp\\data");
    Settings(r.settings);
    launcher_.Clear();
    ASSERT_NO_FATAL_FAILURE(Fetch(server, file));
    if (r.fetched) {
      EXPECT_EQ(launcher_.Names(FM_MD5_OK), std::vector<std::string>{file.name});
      EXPECT_EQ(WaitForExit(), 0);
      continue;
    }
    ExpectFailedAndGone(file);
    platform::SendMessage(fetcher_, platform::WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForExit(), 0);
  }
}

}  // namespace
