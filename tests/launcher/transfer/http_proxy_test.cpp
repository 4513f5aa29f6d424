// The HTTP client through tinyproxy to a real nginx, with and without the
// proxy's Basic authorisation.
#include <gtest/gtest.h>

#include <string>

#include "launcher/transfer/http_download.h"
#include "tests/support/nginx_server.h"
#include "tests/support/proxy_servers.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::NginxServer;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::TinyproxyServer;

TEST(HttpProxyTest, DownloadsThroughTinyproxy) {
  NginxServer nginx;
  TinyproxyServer open;
  TinyproxyServer guarded("studio", "proxy-pw");
  ASSERT_TRUE(open.running() && guarded.running());
  TempDir work;
  work.Enter();
  std::string body(40000, 'h');
  nginx.Put("pack/h.bin", body);
  // Resuming goes through the proxy as well.
  testing_support::WriteFile(work / "file.bin.temp", body.substr(0, 1000));

  struct Row {
    const char* name;
    int port;
    int authorization;
    const char* user;
    const char* password;
    int expected;
  } rows[] = {
      {"open proxy", open.port(), 0, "", "", CHttpDownload::kDownloaded},
      {"no credentials: 407", guarded.port(), 0, "", "", CHttpDownload::kFailed},
      {"credentials", guarded.port(), 1, "studio", "proxy-pw", CHttpDownload::kDownloaded},
  };
  CHttpDownload http;
  http.SetTimeouts(2000, 2000, 2000);
  for (const Row& row : rows) {
    http.SetProxy("127.0.0.1", static_cast<uint16_t>(row.port), 1, row.authorization, row.user, row.password,
                  CHttpDownload::kHttpProxy);
    platform::fs::DeleteFile("file.bin");
    EXPECT_EQ(http.Download(nginx.Url("/pack/h.bin").c_str(), "file.bin", nullptr, 0, 0, 0, 0), row.expected)
        << row.name << ": " << http.LastErrorText();
    if (row.expected == CHttpDownload::kDownloaded) {
      EXPECT_EQ(ReadFile(work / "file.bin"), body) << row.name;
    }
  }
  EXPECT_NE(nginx.AccessLog().find("\"GET /pack/h.bin HTTP/1.1\" 206 39000 "), std::string::npos)
      << nginx.AccessLog();
}

}  // namespace
