#include "launcher/transfer/inet_download.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/hostile_server.h"
#include "tests/support/nginx_server.h"
#include "tests/support/raw_server.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::HostileServer;
using testing_support::NginxServer;
using testing_support::RawServer;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

const std::string kOldContents = "old contents, longer than any small body served here";

std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
  return bytes;
}

int ThreadCount() {
  int count = 0;
  DIR* dir = opendir("/proc/self/task");
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(dir);
  return count;
}

std::vector<std::pair<uint64_t, uint64_t>> g_progress;
void RecordProgress(uint64_t total, uint64_t done) { g_progress.emplace_back(total, done); }
// Whether the body waited in its spool file while it was written out.
bool g_spooled = false;
void RecordSpool(uint64_t, uint64_t) {
  g_spooled = g_spooled || std::filesystem::exists("new/out.bin.spool");
}

// One nginx for the whole suite; each test works in a fresh current folder.
class InetDownload : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new NginxServer(
        "location = /redirect { return 302 /files/small.txt; }\n"
        "location = /nocontent { return 204; }\n"
        "location /slow/ { alias www/files/; limit_rate 1k; }\n");
    server_->Put("files/small.txt", "small file");
    server_->Put("files/20000.bin", Pattern(20000));
    server_->Put("files/2mib.bin", Pattern(2 << 20));
    server_->Put("files/999.bin", Pattern(999));
    server_->Put("files/1000.bin", Pattern(1000));
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    dir_.Enter();
    downloader_.Init();
    g_progress.clear();
  }

  static NginxServer* server_;
  TempDir dir_;
  CINetDownLoad downloader_;
};
NginxServer* InetDownload::server_ = nullptr;

TEST_F(InetDownload, ResultCodesAndWhatTheyLeaveOnDisk) {
  const int closedPort = testing_support::FreeLoopbackPort();
  struct Row {
    const char* name;
    std::string url;
    int result;
    std::string contents;  // of out.bin afterwards, which held kOldContents
  } rows[] = {
      {"plain file", server_->Url("/files/small.txt"), 0, "small file"},
      {"backslashes become slashes", server_->Url("\\files\\small.txt"), 0, "small file"},
      {"redirect followed", server_->Url("/redirect"), 0, "small file"},
      {"404 keeps the old file", server_->Url("/files/missing.txt"), 0x12C, kOldContents},
      {"other status returned as is", server_->Url("/nocontent"), 204, kOldContents},
      {"nobody listening", "http://127.0.0.1:" + std::to_string(closedPort) + "/x", 0x12C, kOldContents},
  };
  for (const Row& row : rows) {
    WriteFile(dir_ / "out.bin", kOldContents);
    uint32_t size = 12345;
    EXPECT_EQ(downloader_.Download(row.url.c_str(), "out.bin", &size, 0, 0, 0, 0), row.result) << row.name;
    EXPECT_EQ(ReadFile(dir_ / "out.bin"), row.contents) << row.name;
    EXPECT_EQ(size, row.result == 0 ? row.contents.size() : 12345u) << row.name;
  }
  EXPECT_NE(server_->AccessLog().find("\"GET /files/small.txt HTTP/1.1\" 200"), std::string::npos);
  EXPECT_EQ(server_->AccessLog().find('\\'), std::string::npos);
}

TEST_F(InetDownload, BodiesAtOrAboveTheLimitLeaveAnEmptyFile) {
  struct Row {
    const char* name;
    const char* path;
    uint32_t limit;  // 0: none set after Init
    size_t written;
  } rows[] = {
      {"2 MiB against 1 MiB", "/files/2mib.bin", 0x100000, 0},
      {"exactly the limit", "/files/1000.bin", 1000, 0},
      {"one byte below", "/files/999.bin", 1000, 999},
      {"no limit", "/files/2mib.bin", 0, 2 << 20},
  };
  for (const Row& row : rows) {
    WriteFile(dir_ / "out.bin", kOldContents);
    CINetDownLoad downloader;
    downloader.SetMaxSize(1);  // Init starts over without a limit
    downloader.Init();
    if (row.limit) downloader.SetMaxSize(row.limit);
    uint32_t size = 0;
    EXPECT_EQ(downloader.Download(server_->Url(row.path).c_str(), "out.bin", &size, 0, 0, 0, 0), 0)
        << row.name;
    std::string contents = ReadFile(dir_ / "out.bin");
    EXPECT_EQ(contents.size(), row.written) << row.name;
    EXPECT_TRUE(contents == Pattern(row.written)) << row.name;
  }
}

TEST_F(InetDownload, EndlessBodyStopsAtTheLimit) {
  RawServer endless([](int fd) {
    RawServer::ReadRequestHead(fd);
    RawServer::SendAll(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
    const std::string chunk = "4000\r\n" + std::string(0x4000, 'z') + "\r\n";
    while (RawServer::SendAll(fd, chunk)) {
    }
  });
  WriteFile(dir_ / "out.bin", kOldContents);
  downloader_.SetMaxSize(0x100000);
  // Were the body held to the end, this would run into the wait limit (10).
  downloader_.SetTimeLimits(60000, 30000);
  EXPECT_EQ(downloader_.Download(endless.Url("/lobby.xml").c_str(), "out.bin", nullptr, 0, 0, 0, 0), 0);
  EXPECT_EQ(ReadFile(dir_ / "out.bin"), "");
}

// An error answer fails at once with its status, whatever its body does:
// one that streams on is not waited for, one cut short still counts as the
// server's answer.
TEST_F(InetDownload, ErrorAnswersFailWithTheirStatusWhateverTheirBody) {
  struct Row {
    const char* name;
    std::string head;  // the body follows: `bodyBytes` bytes, or chunks without end
    int bodyBytes;
    uint32_t answer;
  } rows[] = {
      {"short body", "HTTP/1.1 403 Forbidden\r\nContent-Length: 5\r\n\r\n", 5, 403},
      {"body cut short", "HTTP/1.1 500 Oops\r\nContent-Length: 1000\r\n\r\n", 10, 500},
      {"body without end", "HTTP/1.1 404 Not Found\r\nTransfer-Encoding: chunked\r\n\r\n", -1, 404},
      {"body past the held size", "HTTP/1.1 503 Busy\r\nContent-Length: 1000000\r\n\r\n", 100000, 503},
  };
  for (const Row& row : rows) {
    RawServer server([&row](int fd) {
      RawServer::ReadRequestHead(fd);
      RawServer::SendAll(fd, row.head);
      if (row.bodyBytes >= 0) {
        RawServer::SendAll(fd, std::string(static_cast<size_t>(row.bodyBytes), 'e'));
        shutdown(fd, SHUT_RDWR);
        return;
      }
      const std::string chunk = "4000\r\n" + std::string(0x4000, 'e') + "\r\n";
      while (RawServer::SendAll(fd, chunk)) {
      }
    });
    WriteFile(dir_ / "out.bin", kOldContents);
    downloader_.SetTimeLimits(60000, 30000);  // a body waited for would end in the wait limit (10)
    EXPECT_EQ(downloader_.Download(server.Url("/a.xml").c_str(), "out.bin", nullptr, 0, 0, 0, 0), 0x12C)
        << row.name;
    EXPECT_EQ(downloader_.LastAnswer(), row.answer) << row.name;
    EXPECT_EQ(ReadFile(dir_ / "out.bin"), kOldContents) << row.name;
  }
}

// Without a limit of the caller's, a body is held only up to what any caller
// can read: one announced past it is refused at once, one that streams past
// it is cut there; the transfer fails and the old file stays.
TEST_F(InetDownload, BodiesPastWhatADownloadMayHoldFail) {
  HostileServer huge("huge");
  RawServer endless([](int fd) {
    RawServer::ReadRequestHead(fd);
    RawServer::SendAll(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
    const std::string chunk = "10000\r\n" + std::string(0x10000, 'z') + "\r\n";
    while (RawServer::SendAll(fd, chunk)) {
    }
  });
  struct Row {
    const char* name;
    std::string url;
    uint32_t limit;  // 0: none set after Init
    int result;
    std::string left;  // out.bin afterwards
  } rows[] = {
      {"announced 1 TiB", huge.Url("/cfg.xml"), 0, CINetDownLoad::kTransferFailed, kOldContents},
      {"announced 1 TiB against 1 MiB", huge.Url("/lobby.xml"), 0x100000, CINetDownLoad::kOk, ""},
      {"endless without length", endless.Url("/list.xml"), 0, CINetDownLoad::kTransferFailed, kOldContents},
  };
  for (const Row& row : rows) {
    WriteFile(dir_ / "out.bin", kOldContents);
    CINetDownLoad downloader;
    downloader.Init();
    if (row.limit) downloader.SetMaxSize(row.limit);
    downloader.SetTimeLimits(60000, 90000);
    EXPECT_EQ(downloader.Download(row.url.c_str(), "out.bin", nullptr, 0, 0, 0, 0), row.result) << row.name;
    EXPECT_EQ(ReadFile(dir_ / "out.bin"), row.left) << row.name;
  }
}

TEST_F(InetDownload, LocalFolders) {
  WriteFile(dir_ / "blocker", "a file where a folder is needed");
  struct Row {
    const char* name;
    const char* localPath;
    int result;
    std::string nativePath;
  } rows[] = {
      {"missing folders are made", "Lobby\\Pics/new\\deep\\small.txt", 0, "Lobby/Pics/new/deep/small.txt"},
      {"existing folders are fine", "Lobby\\Pics\\small2.txt", 0, "Lobby/Pics/small2.txt"},
      // 籠 is BB 5C: its second byte is no separator.
      {"folder named by a character ending in 0x5C", "Lobby\\\xBB\x5C\\small3.txt", 0,
       "Lobby/\xE7\xB1\xA0/small3.txt"},
      {"file cannot be created", "blocker\\small.txt", 5, ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(
        downloader_.Download(server_->Url("/files/small.txt").c_str(), row.localPath, nullptr, 0, 0, 0, 0),
        row.result)
        << row.name;
    if (!row.nativePath.empty()) {
      EXPECT_EQ(ReadFile(dir_ / row.nativePath), "small file") << row.name;
    }
  }
}

TEST_F(InetDownload, ProgressIsReportedPerWrittenPiece) {
  downloader_.SetProgressCallback(RecordProgress);
  uint32_t size = 0;
  EXPECT_EQ(downloader_.Download(server_->Url("/files/20000.bin").c_str(), "out.bin", &size, 0, 0, 0, 0), 0);
  using Call = std::pair<uint64_t, uint64_t>;
  EXPECT_EQ(g_progress, (std::vector<Call>{{20000, 8192}, {20000, 16384}, {20000, 20000}}));
  EXPECT_EQ(size, 20000u);
  EXPECT_TRUE(ReadFile(dir_ / "out.bin") == Pattern(20000));
}

// A body beyond what is held in memory waits in a spool file beside the
// target (in a folder not made yet), not in memory, and comes out whole; the
// spool goes afterwards.
TEST_F(InetDownload, ALargeBodyIsSpooledToDiskAndWrittenWhole) {
  g_spooled = false;
  downloader_.SetProgressCallback(RecordSpool);
  uint32_t size = 0;
  ASSERT_GT(size_t{2} << 20, CINetDownLoad::kHeldInMemory);
  EXPECT_EQ(downloader_.Download(server_->Url("/files/2mib.bin").c_str(), "new\\out.bin", &size, 0, 0, 0, 0),
            0);
  EXPECT_TRUE(g_spooled);
  EXPECT_EQ(size, 2u << 20);
  EXPECT_TRUE(ReadFile(dir_ / "new/out.bin") == Pattern(2 << 20));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "new/out.bin.spool"));
  // A failed one leaves none either.
  EXPECT_EQ(
      downloader_.Download(server_->Url("/files/missing.bin").c_str(), "new\\out.bin", &size, 0, 0, 0, 0),
      0x12C);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "new/out.bin.spool"));
}

// What goes on the wire: blanks and Chinese names (GBK in the launcher,
// UTF-8 on the server) escaped, the query kept, and a password in the URL
// sent as it is, never the masked form the log shows.
TEST_F(InetDownload, RequestCarriesTheEscapedPathAndTheCredentials) {
  std::mutex mutex;
  std::string head;
  RawServer server([&](int fd) {
    const std::string request = RawServer::ReadRequestHead(fd);
    {
      std::lock_guard<std::mutex> lock(mutex);
      head = request;
    }
    RawServer::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  });
  const std::string url = "http://user:secret@127.0.0.1:" + std::to_string(server.port()) +
                          "\\skin pack\\\xBB\x5C\\\xD6\xD0 1.png.gz?r=5";
  EXPECT_EQ(downloader_.Download(url.c_str(), "out.bin", nullptr, 0, 0, 0, 0), 0);
  EXPECT_EQ(ReadFile(dir_ / "out.bin"), "ok");
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_EQ(head.rfind("GET /skin%20pack/%E7%B1%A0/%E4%B8%AD%201.png.gz?r=5 HTTP/1.1\r\n", 0), 0u) << head;
  EXPECT_NE(head.find("Authorization: Basic dXNlcjpzZWNyZXQ=\r\n"), std::string::npos) << head;
}

TEST_F(InetDownload, ConnectionCutMidBodyFails) {
  RawServer cut([](int fd) {
    RawServer::ReadRequestHead(fd);
    RawServer::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(5000, 'x'));
    shutdown(fd, SHUT_RDWR);
  });
  WriteFile(dir_ / "out.bin", kOldContents);
  EXPECT_EQ(downloader_.Download(cut.Url("/a.bin").c_str(), "out.bin", nullptr, 0, 0, 0, 0), 0x12C);
  EXPECT_EQ(ReadFile(dir_ / "out.bin"), kOldContents);
}

// The library's own time-out gives 0x12C; when the wait ends first the
// transfer is stopped (10) and leaves no thread behind. Both stages are
// covered: no answer at all, and a body arriving too slowly.
TEST_F(InetDownload, TimeOuts) {
  const int threadsBefore = ThreadCount();
  {
    RawServer* self = nullptr;
    RawServer silent([&self](int) { self->WaitForShutdown(); });
    self = &silent;
    struct Row {
      const char* name;
      std::string url;
      uint32_t transferMs;
      uint32_t waitMs;
      int result;
    } rows[] = {
        {"silent server, library time-out", silent.Url("/a"), 300, 20000, 0x12C},
        {"silent server, wait ends first", silent.Url("/a"), 20000, 300, 10},
        {"slow body, library time-out", server_->Url("/slow/2mib.bin"), 300, 20000, 0x12C},
        {"slow body, wait ends first", server_->Url("/slow/2mib.bin"), 20000, 300, 10},
    };
    for (const Row& row : rows) {
      WriteFile(dir_ / "out.bin", kOldContents);
      downloader_.SetTimeLimits(row.transferMs, row.waitMs);
      EXPECT_EQ(downloader_.Download(row.url.c_str(), "out.bin", nullptr, 0, 0, 0, 0), row.result)
          << row.name;
      EXPECT_EQ(ReadFile(dir_ / "out.bin"), kOldContents) << row.name;
    }
    EXPECT_EQ(silent.connections(), 2);
  }
  EXPECT_EQ(ThreadCount(), threadsBefore);
}

// A start makes several requests to one server in a row: they share one
// connection while the server keeps it open, and a server that closed it,
// after an answer or by going away, gets a new one. nginx answers /connection
// with the serial number of the connection that asked.
TEST_F(InetDownload, ConsecutiveDownloadsShareTheConnectionTheServerKeeps) {
  NginxServer server(
      "location = /connection { return 200 \"$connection\"; }\n"
      "location = /closing { keepalive_timeout 0; return 200 \"$connection\"; }\n");
  ASSERT_TRUE(server.running());
  server.Put("files/small.txt", "small file");
  enum Connection { kAny, kSame, kNew };  // against the one that served the last /connection or /closing
  struct Row {
    const char* name;
    const char* path;
    bool restartFirst;
    int result;
    Connection connection;
  } rows[] = {
      {"first", "/connection", false, 0, kAny},
      {"kept open", "/connection", false, 0, kSame},
      {"a file between", "/files/small.txt", false, 0, kAny},
      {"kept open past the file", "/connection", false, 0, kSame},
      {"an error answer between", "/files/missing.txt", false, 0x12C, kAny},
      {"kept open past the error answer", "/connection", false, 0, kSame},
      {"answer that closes it", "/closing", false, 0, kSame},
      {"after the server closed it", "/connection", false, 0, kNew},
      {"after the server went away", "/connection", true, 0, kAny},
      {"kept open by the new server", "/connection", false, 0, kSame},
  };
  std::string last;
  for (const Row& row : rows) {
    if (row.restartFirst) {
      server.Stop();
      ASSERT_TRUE(server.Start()) << row.name;
    }
    WriteFile(dir_ / "out.bin", kOldContents);
    ASSERT_EQ(downloader_.Download(server.Url(row.path).c_str(), "out.bin", nullptr, 0, 0, 0, 0), row.result)
        << row.name;
    const std::string body = ReadFile(dir_ / "out.bin");
    if (std::string(row.path).find("/files/") == 0) {
      EXPECT_EQ(body, row.result == 0 ? "small file" : kOldContents) << row.name;
      continue;
    }
    ASSERT_FALSE(body.empty()) << row.name;
    if (row.connection != kAny) {
      EXPECT_EQ(body == last, row.connection == kSame) << row.name << ": " << body;
    }
    last = body;
  }
}

}  // namespace
