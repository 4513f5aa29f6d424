// The FTP client against hostile_server: replies spread over several lines,
// a 150 reply that announces only the rest after a REST, data past the
// announced length.
#include <gtest/gtest.h>

#include <string>

#include "launcher/transfer/ftp_download.h"
#include "launcher/transfer/ftp_texts.h"
#include "platform/fs.h"
#include "platform/path.h"
#include "tests/support/hostile_server.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::HostileServer;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

class FtpHostileTest : public ::testing::Test {
 protected:
  FtpHostileTest() {
    work_.Enter();
    ftp_.SetTimeout(2000);
    ftp_.SetRetry(0, 10);
  }
  int Fetch(const HostileServer& server, uint32_t* size = nullptr) {
    return ftp_.Download(server.Url("/dir/f.bin").c_str(), "file.bin", size, 0);
  }

  TempDir work_;
  FTP::CFtpDownLoad ftp_;
};

// Fresh and resumed downloads from servers whose replies are multi-line or
// whose 150 reply counts only what follows the REST.
TEST_F(FtpHostileTest, DownloadsThroughMultiLineAndRemainderReplies) {
  struct Row {
    const char* mode;
    uint64_t held;  // bytes already in file.bin.temp
  } rows[] = {
      {"ftp-multiline", 0}, {"ftp-multiline", 300}, {"ftp-remainder", 400},
      {"ftp-remainder", 0}, {"ftp-good", 400},
  };
  for (const Row& row : rows) {
    ftp_.QuitAndClose();
    platform::fs::DeleteFile("file.bin");
    if (row.held) WriteFile(work_ / "file.bin.temp", HostileServer::FileBytes(0, row.held));
    HostileServer server(row.mode, 1000);
    uint32_t size = 0;
    ASSERT_EQ(Fetch(server, &size), 0) << row.mode << " " << row.held << ": " << ftp_.GetLastError();
    EXPECT_EQ(size, 1000u) << row.mode << " " << row.held;
    EXPECT_TRUE(ReadFile(work_ / "file.bin") == HostileServer::FileBytes(0, 1000))
        << row.mode << " " << row.held;
    if (row.held) {
      EXPECT_NE(server.Log().find("REST " + std::to_string(row.held)), std::string::npos) << server.Log();
    }
  }
}

// A resumed transfer cut short fails and keeps what arrived for the next
// attempt.
TEST_F(FtpHostileTest, ShortResumedTransferStillFails) {
  HostileServer server("ftp-short", 1000);
  WriteFile(work_ / "file.bin.temp", HostileServer::FileBytes(0, 400));
  EXPECT_EQ(Fetch(server), FTP::CFtpDownLoad::kLengthMismatch);
  EXPECT_EQ(ftp_.GetLastError(), ftp_text::kLengthMismatch);
  EXPECT_TRUE(ReadFile(work_ / "file.bin.temp") == HostileServer::FileBytes(0, 700));
  EXPECT_FALSE(platform::fs::Exists("file.bin"));
}

// Data past what the 150 reply allows is not written on: the transfer fails
// and the bytes already taken are dropped, so the next attempt starts over.
TEST_F(FtpHostileTest, DataPastTheAnnouncedLengthFails) {
  for (uint64_t held : {0, 400}) {
    ftp_.QuitAndClose();
    if (held) WriteFile(work_ / "file.bin.temp", HostileServer::FileBytes(0, held));
    HostileServer server("ftp-overlong", 1000);
    EXPECT_EQ(Fetch(server), FTP::CFtpDownLoad::kLengthMismatch) << held;
    EXPECT_FALSE(platform::fs::Exists("file.bin.temp")) << held;
    EXPECT_FALSE(platform::fs::Exists("file.bin")) << held;
  }
}

// A document fetched over FTP is bounded like one fetched over HTTP: a
// server announcing a terabyte has nothing written, and one that drips its
// bytes fails at the transfer's time limit, not when the server pleases.
TEST_F(FtpHostileTest, AnnouncedSizeAndPaceAreBounded) {
  {
    HostileServer server("ftp-good", 1ull << 40);
    ftp_.SetLimits(1 << 20, 0);
    EXPECT_EQ(Fetch(server), FTP::CFtpDownLoad::kTooLarge);
    EXPECT_LE(platform::fs::FileSize(platform::FromNativePath(work_ / "file.bin.temp")), 0);
  }
  {
    HostileServer server("ftp-drip", 1000);
    ftp_.SetLimits(1 << 20, 500);
    EXPECT_EQ(Fetch(server), FTP::CFtpDownLoad::kTooSlow);
    EXPECT_FALSE(platform::fs::Exists(platform::FromNativePath(work_ / "file.bin")));
  }
}

}  // namespace
