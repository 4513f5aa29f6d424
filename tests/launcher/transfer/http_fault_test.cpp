// The HTTP client against peers that misbehave in ways nginx will not: a
// connection cut half-way, malformed heads, a server that never answers.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "launcher/transfer/http_download.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "tests/support/raw_server.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::RawServer;
using testing_support::ReadFile;
using testing_support::TempDir;

class HttpFaultTest : public ::testing::Test {
 protected:
  HttpFaultTest() {
    work_.Enter();
    http_.SetTimeouts(500, 500, 500);
  }
  int Fetch(const std::string& url) { return http_.Download(url.c_str(), "file.bin", nullptr, 0, 0, 0, 0); }

  TempDir work_;
  CHttpDownload http_;
};

TEST_F(HttpFaultTest, ConnectionCutHalfWayIsResumedWithARange) {
  std::string body(20000, '\0');
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7);
  std::mutex mutex;
  std::vector<std::string> heads;
  RawServer server([&](int fd) {
    std::string head = RawServer::ReadRequestHead(fd);
    {
      std::lock_guard<std::mutex> lock(mutex);
      heads.push_back(head);
    }
    size_t at = head.find("Range: bytes=");
    if (at == std::string::npos) {
      RawServer::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 20000\r\n\r\n" + body.substr(0, 10000));
      return;  // cut
    }
    size_t from = std::stoul(head.substr(at + 13));
    RawServer::SendAll(fd, "HTTP/1.1 206 Partial Content\r\nContent-Length: " +
                               std::to_string(body.size() - from) + "\r\n\r\n" + body.substr(from));
  });
  ASSERT_EQ(Fetch(server.Url("/cut.bin")), CHttpDownload::kDownloaded) << http_.LastErrorText();
  EXPECT_EQ(ReadFile(work_ / "file.bin"), body);
  ASSERT_EQ(heads.size(), 2u);
  EXPECT_EQ(heads[0].find("Range:"), std::string::npos);
  EXPECT_NE(heads[1].find("Range: bytes=10000-\r\n"), std::string::npos) << heads[1];
}

TEST_F(HttpFaultTest, MalformedHeadsFail) {
  struct Row {
    const char* name;
    const char* reply;
  } rows[] = {
      {"status line without reason phrase", "HTTP/1.1 200\r\nContent-Length: 5\r\n\r\nhello"},
      {"no content length", "HTTP/1.1 200 OK\r\nServer: raw\r\n\r\nhello"},
      {"zero content length", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"},
      {"not http", "hello there\r\n\r\n"},
      {"redirect without location", "HTTP/1.1 302 Found\r\nContent-Length: 0\r\n\r\n"},
  };
  for (const Row& row : rows) {
    RawServer server([&](int fd) {
      RawServer::ReadRequestHead(fd);
      RawServer::SendAll(fd, row.reply);
    });
    EXPECT_EQ(Fetch(server.Url("/x.bin")), CHttpDownload::kFailed) << row.name;
    EXPECT_FALSE(platform::fs::Exists("file.bin")) << row.name;
  }
}

TEST_F(HttpFaultTest, SilentServerEndsAtTheReceiveTimeOut) {
  RawServer server([&](int fd) {
    RawServer::ReadRequestHead(fd);
    server.WaitForShutdown();
  });
  uint32_t started = platform::TickCount();
  EXPECT_EQ(Fetch(server.Url("/x.bin")), CHttpDownload::kFailed);
  EXPECT_LT(platform::TickCount() - started, 5000u);
  EXPECT_NE(http_.LastErrorText().find("timed out"), std::string::npos) << http_.LastErrorText();
}

TEST_F(HttpFaultTest, BodyThatNeverStartsCountsAgainstTheRetries) {
  RawServer server([&](int fd) {
    RawServer::ReadRequestHead(fd);
    RawServer::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n");
  });
  http_.SetRetry(1, 10, 2);
  EXPECT_EQ(Fetch(server.Url("/x.bin")), CHttpDownload::kFailed);
  // The first request and its immediate resumes, then 3 counted attempts.
  EXPECT_EQ(server.connections(), CHttpDownload::kImmediateResumes + 4);
}

TEST_F(HttpFaultTest, LastModifiedWithoutCommaIsIgnored) {
  RawServer server([&](int fd) {
    RawServer::ReadRequestHead(fd);
    RawServer::SendAll(fd,
                       "HTTP/1.1 200 OK\r\nLast-Modified: 06 Nov 1994 08:49:37 GMT\r\n"
                       "Content-Length: 5\r\n\r\nhello");
  });
  ASSERT_EQ(Fetch(server.Url("/x.bin")), CHttpDownload::kDownloaded);
  int64_t modified = 0;
  ASSERT_TRUE(platform::fs::GetModifiedTime("file.bin", modified));
  EXPECT_GT(modified, platform::UnixNow() - 600);
}

}  // namespace
