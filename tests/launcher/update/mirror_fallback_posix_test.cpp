// Which failed fetches move the probe on to the next mirror, decided on what
// real servers answer the library downloader.
#include <gtest/gtest.h>

#include <string>

#include "launcher/transfer/inet_download.h"
#include "launcher/update/mirror_fallback.h"
#include "tests/support/nginx_server.h"
#include "tests/support/raw_server.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::NginxServer;
using testing_support::RawServer;

TEST(MirrorIsDown, NoAnswerAndServerErrorsMoveOnAMissingFileDoesNot) {
  testing_support::TempDir dir;
  dir.Enter();
  NginxServer server("location = /e500 { return 500; }\nlocation = /e503 { return 503; }");
  ASSERT_TRUE(server.running());
  server.Put("empty.xml", "");  // the probe takes an empty copy for a missing one
  RawServer* self = nullptr;
  RawServer silent([&self](int fd) {
    RawServer::ReadRequestHead(fd);
    self->WaitForShutdown();
  });
  self = &silent;
  const std::string closed = "http://127.0.0.1:" + std::to_string(testing_support::FreeLoopbackPort()) + "/a";

  struct Row {
    const char* name;
    std::string url;
    uint32_t answer;
    bool down;
  } rows[] = {
      {"connection refused", closed, 0, true},
      {"time-out", silent.Url("/a"), 0, true},
      {"500", server.Url("/e500"), 500, true},
      {"503", server.Url("/e503"), 503, true},
      {"404", server.Url("/missing.xml"), 404, false},
      {"200 with an empty body", server.Url("/empty.xml"), 200, false},
  };
  CINetDownLoad downloader;
  downloader.Init();
  downloader.SetTimeLimits(500, 20000);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    uint32_t size = 0;
    downloader.Download(row.url.c_str(), "out.xml", &size, 0, 0, 0, 0);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(downloader.LastAnswer(), row.answer);
    EXPECT_EQ(MirrorIsDown(row.url, downloader.LastAnswer()), row.down);
  }
  // The FTP client keeps no reason: an FTP server is never left.
  EXPECT_FALSE(MirrorIsDown("FTP://127.0.0.1:21/a", 0));
}

}  // namespace
