// The FTP client against a scripted FTP server for what vsftpd will not do:
// stay silent, cut a transfer short, send malformed replies.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "launcher/transfer/ftp_download.h"
#include "launcher/transfer/ftp_texts.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "tests/support/raw_server.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::RawServer;
using testing_support::ReadFile;
using testing_support::TempDir;

// How the scripted server misbehaves.
struct Script {
  // When set, the handler sends no greeting and holds the connection until the server shuts down,
  // so only the client's own timeout can end the attempt.
  bool silent = false;       // never greets
  // Applies to the first RETR only. SIZE_MAX never cuts, because the end is taken as min(cutAt,
  // kFile.size()).
  size_t cutAt = SIZE_MAX;   // first transfer ends after this many bytes
  bool silentData = false;   // data connection opened but never fed
  std::string pasvReply;     // replaces the real 227 reply when set
  std::string openingReply;  // replaces the real 150 reply when set
};

// Holds 100 bytes of a..z repeating: byte i is 'a' + i % 26, so byte 27 is 'b'. The periodic
// content lets a misplaced resume show up.
const std::string kFile = [] {
  std::string bytes(100, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
  return bytes;
}();

// Accepts one data connection on a loopback listener; -1 after 3 s.
int AcceptData(int listener) {
  // Waits up to 3000 ms for the client to connect. A timeout or poll error gives -1, and a failing
  // accept also returns -1.
  pollfd p{listener, POLLIN, 0};
  if (poll(&p, 1, 3000) <= 0) return -1;
  return accept(listener, nullptr, nullptr);
}

// Serves one control connection by its verb. PASV opens a fresh listener that the next RETR
// accepts on, and REST stores an offset for that RETR. USER is answered with 230, so no PASS is
// needed, and every other verb (SIZE, PASS, ...) gets 502. The shared transfers counter lets only
// the first transfer be cut.
void ServeFtp(int fd, const Script& script, std::atomic<int>& transfers, const RawServer& server) {
  if (script.silent) {
    server.WaitForShutdown();
    return;
  }
  RawServer::SendAll(fd, "220 scripted\r\n");
  int listener = -1;
  size_t restart = 0;
  std::string line;
  while (RawServer::ReadLine(fd, line)) {
    // The verb is the text before the first space, or the whole line when there is none.
    std::string verb = line.substr(0, line.find(' '));
    if (verb == "USER") {
      RawServer::SendAll(fd, "230 in\r\n");
    } else if (verb == "TYPE") {
      RawServer::SendAll(fd, "200 binary\r\n");
    } else if (verb == "PASV") {
      // The address is zeroed, so port 0 lets the kernel pick a free port, and getsockname reads
      // it back. The port goes out as two numbers: 5001 becomes 19,137.
      listener = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      socklen_t len = sizeof addr;
      bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
      listen(listener, 1);
      getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
      int port = ntohs(addr.sin_port);
      RawServer::SendAll(fd, script.pasvReply.empty()
                                 ? "227 Entering Passive Mode (127,0,0,1," + std::to_string(port / 256) +
                                       "," + std::to_string(port % 256) + ").\r\n"
                                 : script.pasvReply + "\r\n");
    } else if (verb == "REST") {
      // The stored offset applies to the next RETR. It stays in force for the rest of the
      // connection.
      restart = std::stoul(line.substr(5));
      RawServer::SendAll(fd, "350 Restart position accepted\r\n");
    } else if (verb == "RETR") {
      RawServer::SendAll(fd, script.openingReply.empty() ? "150 Opening BINARY mode data connection (" +
                                                               std::to_string(kFile.size()) + " bytes).\r\n"
                                                         : script.openingReply + "\r\n");
      // If the client never opens the data connection within 3 s, the handler returns without
      // sending 226.
      int data = AcceptData(listener);
      if (data < 0) return;
      // The counter is bumped before sending. Only the very first transfer across all connections
      // can be cut, so a retry gets everything else.
      bool first = transfers++ == 0;
      if (script.silentData) {
        server.WaitForShutdown();
      } else {
        // With cutAt 40 and no REST, bytes 0..39 are sent. A retry with REST 40 then gets bytes
        // 40..99. The end > restart check sends nothing rather than wrapping when the offset is
        // past the end.
        size_t end = first ? std::min(script.cutAt, kFile.size()) : kFile.size();
        RawServer::SendAll(data, kFile.substr(restart, end > restart ? end - restart : 0));
      }
      // The data connection is closed before 226, so the client sees the end of the data before
      // the completion reply.
      close(data);
      RawServer::SendAll(fd, "226 done\r\n");
    } else if (verb == "QUIT") {
      RawServer::SendAll(fd, "221 bye\r\n");
      break;
    } else {
      RawServer::SendAll(fd, "502 no\r\n");
    }
  }
  if (listener >= 0) close(listener);
}

class FtpFaultTest : public ::testing::Test {
 protected:
  // The 400 ms timeout keeps the silent-server cases short while still ending every wait.
  FtpFaultTest() {
    work_.Enter();
    ftp_.SetTimeout(400);
    ftp_.SetRetry(0, 10);
  }
  // The script is copied into a member that the handler reads through this. The handler reads
  // server_ only when a connection arrives, after make_unique has assigned it.
  void Start(const Script& script) {
    script_ = script;
    server_ = std::make_unique<RawServer>([this](int fd) { ServeFtp(fd, script_, transfers_, *server_); });
  }
  int Fetch() {
    // The scripted server ignores the path, so any path works here.
    std::string url = "ftp://127.0.0.1:" + std::to_string(server_->port()) + "/dir/f.bin";
    return ftp_.Download(url.c_str(), "file.bin", nullptr, 0);
  }

  TempDir work_;
  Script script_;
  std::atomic<int> transfers_{0};
  std::unique_ptr<RawServer> server_;
  FTP::CFtpDownLoad ftp_;
};

// With one retry, two connections are made and each ends at the 400 ms timeout. Both together must
// stay well under 5 s, and the error text is the login failure.
TEST_F(FtpFaultTest, SilentServerEndsAtTheTimeOutAndIsRetried) {
  Script script;
  script.silent = true;
  Start(script);
  ftp_.SetRetry(1, 10);
  uint32_t started = platform::TickCount();
  EXPECT_EQ(Fetch(), FTP::CFtpDownLoad::kNoReply);
  EXPECT_LT(platform::TickCount() - started, 5000u);
  EXPECT_EQ(ftp_.GetLastError(), ftp_text::kLoginFailedShort);
  EXPECT_EQ(server_->connections(), 2);
}

// Without retries, the cut transfer fails, and its 40 bytes stay in the temporary file with no
// final file.
TEST_F(FtpFaultTest, ShortTransferIsRetriedFromWhereItStopped) {
  Script script;
  script.cutAt = 40;
  Start(script);
  EXPECT_EQ(Fetch(), FTP::CFtpDownLoad::kLengthMismatch);
  EXPECT_EQ(ftp_.GetLastError(), ftp_text::kLengthMismatch);
  EXPECT_EQ(ReadFile(work_ / "file.bin.temp"), kFile.substr(0, 40));
  EXPECT_FALSE(platform::fs::Exists("file.bin"));

  // Deleting the temporary file and zeroing the counter make the second download start at 0 and be
  // cut at 40 again. Its single retry must resume the rest, which gives 2 transfers and the full
  // 100 bytes.
  platform::fs::DeleteFile("file.bin.temp");
  transfers_ = 0;
  ftp_.SetRetry(1, 10);
  uint32_t size = 0;
  ASSERT_EQ(ftp_.Download(("ftp://127.0.0.1:" + std::to_string(server_->port()) + "/f.bin").c_str(),
                          "file.bin", &size, 0),
            0)
      << ftp_.GetLastError();
  EXPECT_EQ(transfers_.load(), 2);
  EXPECT_EQ(size, kFile.size());
  EXPECT_EQ(ReadFile(work_ / "file.bin"), kFile);
}

// The script initialisers follow the field order: silent, cutAt, silentData, pasvReply,
// openingReply. Each row breaks exactly one step.
TEST_F(FtpFaultTest, MalformedRepliesAndSilentDataFail) {
  struct Row {
    const char* name;
    Script script;
    int code;
    const char* text;
  } rows[] = {
      {"PASV without parenthesis",
       {false, SIZE_MAX, false, "227 Entering Passive Mode 1,2,3,4,5,6", ""},
       FTP::CFtpDownLoad::kBadReply,
       ftp_text::kBadPasv},
      {"150 without length",
       {false, SIZE_MAX, false, "", "150 Opening BINARY mode data connection"},
       FTP::CFtpDownLoad::kBadReply,
       ftp_text::kNoLength},
      {"data never comes",
       {false, SIZE_MAX, true, "", ""},
       FTP::CFtpDownLoad::kConnectionBroken,
       ftp_text::kConnectionBroken},
  };
  for (const Row& row : rows) {
    // The old server is destroyed before Start overwrites script_, since its handler reads script_
    // through this.
    server_.reset();
    Start(row.script);
    EXPECT_EQ(Fetch(), row.code) << row.name;
    EXPECT_EQ(ftp_.GetLastError(), std::string(row.text)) << row.name;
  }
}

}  // namespace
