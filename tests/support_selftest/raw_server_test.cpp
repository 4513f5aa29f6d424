/*
 * Checks the scripted server through curl: one handler answers after reading the request head,
 * another holds the connection until shutdown, so curl's one-second limit ends it.
 */
#include "tests/support/raw_server.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

using testing_support::RawServer;

std::string Curl(const std::string& args) {
  // The echo adds curl's exit status; 28 is curl's time-out code.
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(("curl -s " + args + "; echo \" rc=$?\"").c_str(), "r"),
                                          pclose);
  std::string out;
  char buf[256];
  while (size_t n = fread(buf, 1, sizeof buf, p.get())) out.append(buf, n);
  return out;
}

TEST(RawServer, ScriptedRepliesAndSilentPeers) {
  RawServer answering([](int fd) {
    RawServer::ReadRequestHead(fd);
    RawServer::SendAll(fd, "HTTP/1.1 200\r\nContent-Length: 2\r\n\r\nok");
  });
  EXPECT_EQ(Curl(answering.Url("/x")), "ok rc=0\n");

  RawServer* self = nullptr;
  RawServer silent([&self](int) { self->WaitForShutdown(); });  // never answers
  // Set before curl connects, so the handler finds it set.
  self = &silent;
  EXPECT_NE(Curl("-m 1 " + silent.Url("/x")).find("rc=28"), std::string::npos);
  EXPECT_EQ(silent.connections(), 1);
}

}  // namespace
