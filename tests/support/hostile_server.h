// The hostile_server program (tools/hostile_server) on a free loopback port:
// a real HTTP or FTP server that misbehaves in a chosen way. Started by the
// test and stopped by it.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/temp_dir.h"

namespace testing_support {

class HostileServer {
 public:
  // `mode` as listed at the top of tools/hostile_server/hostile_server_main.cpp;
  // `faults` > 0: only the first that many requests misbehave.
  explicit HostileServer(const std::string& mode, uint64_t length = 1000, int faults = 0);
  ~HostileServer();
  HostileServer(const HostileServer&) = delete;
  HostileServer& operator=(const HostileServer&) = delete;

  bool running() const { return pid_ > 0; }
  int port() const { return port_; }
  // "http://127.0.0.1:<port>" + path, or "ftp://..." for the FTP modes.
  std::string Url(const std::string& path) const;
  // One line per request the server saw.
  std::string Log() const;
  // How many requests (HTTP requests, FTP RETRs) the server saw.
  int Requests() const;
  // The most connections the silent mode saw open at once.
  int MostOpen() const;
  void Stop();

  // Bytes [from, to) of the file the server serves.
  static std::string FileBytes(uint64_t from, uint64_t to);

 private:
  std::string mode_;
  TempDir dir_;
  int port_ = 0;
  int pid_ = -1;
};

}  // namespace testing_support
