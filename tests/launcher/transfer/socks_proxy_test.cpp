// The HTTP client through SOCKS proxies to a real nginx: microsocks for
// SOCKS5 with and without user name and password, the tests' own server for
// SOCKS4, SOCKS4A and SOCKS5 with a name only the proxy can resolve.
#include <gtest/gtest.h>

#include <string>

#include "launcher/transfer/http_download.h"
#include "tests/support/nginx_server.h"
#include "tests/support/proxy_servers.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::MicrosocksServer;
using testing_support::NginxServer;
using testing_support::OwnSocksServer;
using testing_support::ReadFile;
using testing_support::TempDir;

class SocksProxyTest : public ::testing::Test {
 protected:
  SocksProxyTest() {
    work_.Enter();
    nginx_.Put("pack/p.bin", kBody);
    http_.SetTimeouts(2000, 2000, 2000);
  }
  int Fetch(const std::string& url) {
    platform::fs::DeleteFile("file.bin");
    return http_.Download(url.c_str(), "file.bin", nullptr, 0, 0, 0, 0);
  }
  // The same file, addressed by a name only the proxy resolves.
  std::string NamedUrl() const {
    return "http://" + std::string(OwnSocksServer::kOwnName) + ":" + std::to_string(nginx_.port()) +
           "/pack/p.bin";
  }

  const std::string kBody = std::string(30000, 'p') + "end";
  NginxServer nginx_;
  TempDir work_;
  CHttpDownload http_;
};

TEST_F(SocksProxyTest, Socks5ThroughMicrosocks) {
  MicrosocksServer open;
  MicrosocksServer guarded("studio", "socks-pw");
  ASSERT_TRUE(open.running() && guarded.running());
  struct Row {
    const char* name;
    int port;
    int authorization;
    const char* user;
    const char* password;
    int expected;
  } rows[] = {
      {"no authentication", open.port(), 0, "", "", CHttpDownload::kDownloaded},
      {"user name and password", guarded.port(), 1, "studio", "socks-pw", CHttpDownload::kDownloaded},
      {"wrong password", guarded.port(), 1, "studio", "wrong", CHttpDownload::kFailed},
      {"proxy wants a password we do not have", guarded.port(), 0, "", "", CHttpDownload::kFailed},
  };
  for (const Row& row : rows) {
    http_.SetProxy("127.0.0.1", static_cast<uint16_t>(row.port), 1, row.authorization, row.user, row.password,
                   CHttpDownload::kSocks5);
    EXPECT_EQ(Fetch(nginx_.Url("/pack/p.bin")), row.expected) << row.name << ": " << http_.LastErrorText();
    if (row.expected == CHttpDownload::kDownloaded) {
      EXPECT_EQ(ReadFile(work_ / "file.bin"), kBody) << row.name;
    }
  }
}

TEST_F(SocksProxyTest, Socks4And4aAndNamesOnlyTheProxyKnows) {
  OwnSocksServer socks;
  struct Row {
    const char* name;
    int type;
    std::string url;
    int expected;
    std::string request;  // what the proxy was asked for
  } rows[] = {
      {"SOCKS4 by address", CHttpDownload::kSocks4, nginx_.Url("/pack/p.bin"), CHttpDownload::kDownloaded,
       "4 127.0.0.1:" + std::to_string(nginx_.port())},
      {"SOCKS4A with a local address stays SOCKS4", CHttpDownload::kSocks4a, nginx_.Url("/pack/p.bin"),
       CHttpDownload::kDownloaded, "4 127.0.0.1:" + std::to_string(nginx_.port())},
      {"SOCKS4A sends the name", CHttpDownload::kSocks4a, NamedUrl(), CHttpDownload::kDownloaded,
       std::string("4a ") + OwnSocksServer::kOwnName + ":" + std::to_string(nginx_.port())},
      {"SOCKS4 cannot send a name", CHttpDownload::kSocks4, NamedUrl(), CHttpDownload::kFailed, ""},
      {"SOCKS5 sends the name", CHttpDownload::kSocks5, NamedUrl(), CHttpDownload::kDownloaded,
       std::string("5 ") + OwnSocksServer::kOwnName + ":" + std::to_string(nginx_.port())},
      {"unknown proxy type", 2, nginx_.Url("/pack/p.bin"), CHttpDownload::kFailed, ""},
  };
  for (const Row& row : rows) {
    size_t before = socks.requests().size();
    http_.SetProxy("127.0.0.1", static_cast<uint16_t>(socks.port()), 1, 0, nullptr, nullptr, row.type);
    EXPECT_EQ(Fetch(row.url), row.expected) << row.name << ": " << http_.LastErrorText();
    std::vector<std::string> requests = socks.requests();
    if (row.expected == CHttpDownload::kDownloaded) {
      EXPECT_EQ(ReadFile(work_ / "file.bin"), kBody) << row.name;
      ASSERT_EQ(requests.size(), before + 1) << row.name;
      EXPECT_EQ(requests.back(), row.request) << row.name;
    } else {
      EXPECT_EQ(requests.size(), before) << row.name;
    }
  }
}

}  // namespace
