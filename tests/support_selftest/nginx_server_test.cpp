/*
 * Starts nginx with an extra location answering 503, puts a file under its root, and checks curl's
 * answers for both and the file's line in the access log.
 */
#include "tests/support/nginx_server.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

std::string Fetch(const std::string& url) {
  // -w appends a space and the status code after the body, so "hello" served with 200 reads "hello
  // 200".
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(("curl -s -w ' %{http_code}' " + url).c_str(), "r"), pclose);
  std::string out;
  char buf[256];
  while (size_t n = fread(buf, 1, sizeof buf, p.get())) out.append(buf, n);
  return out;
}

TEST(NginxServer, ServesItsRootAndExtraLocations) {
  testing_support::NginxServer server("location = /error503 { return 503; }");
  ASSERT_TRUE(server.running());
  server.Put("sub/hello.txt", "hello");
  EXPECT_EQ(Fetch(server.Url("/sub/hello.txt")), "hello 200");
  EXPECT_NE(Fetch(server.Url("/error503")).find(" 503"), std::string::npos);
  EXPECT_NE(server.AccessLog().find("GET /sub/hello.txt"), std::string::npos);
}

}  // namespace
