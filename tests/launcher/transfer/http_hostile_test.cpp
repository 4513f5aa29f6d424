// The HTTP client against hostile_server: cuts right after the head, cuts
// that bring nothing new, 206 answers for the wrong range, bodies past what
// the caller or the response allows, heads that never end.
#include <gtest/gtest.h>

#include <string>

#include "launcher/transfer/http_download.h"
#include "platform/fs.h"
#include "tests/support/hostile_server.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::HostileServer;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

class HttpHostileTest : public ::testing::Test {
 protected:
  HttpHostileTest() {
    work_.Enter();
    http_.SetTimeouts(2000, 2000, 2000);
  }
  int Fetch(const HostileServer& server, uint32_t* size = nullptr) {
    return http_.Download(server.Url("/pack/file.bin").c_str(), "file.bin", size, 0, 0, 0, 0);
  }

  TempDir work_;
  CHttpDownload http_;
};

// With retry mode 0 (no retries) a single cut is resumed at once, whether
// it came right after the head or half-way through the body.
TEST_F(HttpHostileTest, OneCutIsResumedAtOnceWithoutRetries) {
  for (const char* mode : {"head-only", "short"}) {
    platform::fs::DeleteFile("file.bin");
    HostileServer server(mode, 1000, 1);
    uint32_t size = 0;
    ASSERT_EQ(Fetch(server, &size), CHttpDownload::kDownloaded) << mode << ": " << http_.LastErrorText();
    EXPECT_TRUE(ReadFile(work_ / "file.bin") == HostileServer::FileBytes(0, 1000)) << mode;
    EXPECT_EQ(server.Requests(), 2) << mode << "\n" << server.Log();
  }
}

// A server that announces 2000 bytes, sends 1000 and closes, answering every
// resume with the whole file again: the first break brings bytes, the later
// ones nothing new, so after the immediate resumes each counts as a retry.
TEST_F(HttpHostileTest, BreaksWithoutNewBytesCountAgainstTheRetries) {
  struct Row {
    int mode, delayMs, maximum;
    int requests;
  } rows[] = {
      {0, 0, 0, 2 + CHttpDownload::kImmediateResumes},
      {1, 10, 2, 2 + CHttpDownload::kImmediateResumes + 3},
  };
  for (const Row& row : rows) {
    HostileServer server("short", 2000);
    http_.SetRetry(row.mode, row.delayMs, row.maximum);
    EXPECT_EQ(Fetch(server), CHttpDownload::kFailed) << "retry mode " << row.mode;
    EXPECT_EQ(server.Requests(), row.requests) << "retry mode " << row.mode << "\n" << server.Log();
    EXPECT_EQ(http_.RequestCount(), row.requests) << "retry mode " << row.mode;
    EXPECT_FALSE(platform::fs::Exists("file.bin"));
    EXPECT_LE(platform::fs::FileSize("file.bin.temp"), 1000);
  }
}

// Resuming at byte 400, a 206 that starts at byte 0 is not appended: the
// held bytes are dropped and the whole file fetched again.
TEST_F(HttpHostileTest, PartialAnswerForTheWrongRangeStartsOver) {
  HostileServer server("wrong-range", 1000);
  WriteFile(work_ / "file.bin.temp", HostileServer::FileBytes(0, 400));
  uint32_t size = 0;
  ASSERT_EQ(Fetch(server, &size), CHttpDownload::kDownloaded) << http_.LastErrorText();
  EXPECT_EQ(size, 1000u);
  const std::string got = ReadFile(work_ / "file.bin");
  EXPECT_EQ(got.size(), 1000u);
  EXPECT_TRUE(got == HostileServer::FileBytes(0, 1000));
  EXPECT_EQ(server.Log(), "GET /pack/file.bin range=400\nGET /pack/file.bin range=-\n");
}

// Nothing past the response's length or the caller's limit reaches the disk.
TEST_F(HttpHostileTest, TransfersStopAtWhatIsAllowed) {
  struct Row {
    const char* mode;
    uint64_t length;
    uint64_t maxSize;  // 0: no limit set
    int result;
    const char* file;  // expected bytes of file.bin, or null when absent
  } rows[] = {
      {"overlong", 1000, 0, CHttpDownload::kDownloaded, "whole"},
      {"huge", 1000, 1000, CHttpDownload::kFailed, nullptr},
      {"good", 5000, 1000, CHttpDownload::kFailed, nullptr},
      {"good", 1000, 1000, CHttpDownload::kDownloaded, "whole"},
      {"endless-head", 1000, 0, CHttpDownload::kFailed, nullptr},
  };
  for (const Row& row : rows) {
    platform::fs::DeleteFile("file.bin");
    platform::fs::DeleteFile("file.bin.temp");
    HostileServer server(row.mode, row.length);
    CHttpDownload http;
    http.SetTimeouts(2000, 2000, 2000);
    if (row.maxSize) http.SetMaxSize(row.maxSize);
    EXPECT_EQ(http.Download(server.Url("/f.bin").c_str(), "file.bin", nullptr, 0, 0, 0, 0), row.result)
        << row.mode << " " << row.length << ": " << http.LastErrorText();
    if (row.file) {
      EXPECT_TRUE(ReadFile(work_ / "file.bin") == HostileServer::FileBytes(0, row.length)) << row.mode;
    } else {
      EXPECT_FALSE(platform::fs::Exists("file.bin")) << row.mode;
    }
    EXPECT_LE(platform::fs::FileSize("file.bin.temp"), 1000) << row.mode;
  }
}

}  // namespace
