// A real nginx on a free loopback port, serving a temporary document root,
// started in the foreground by the test and stopped by it.
#pragma once

#include <string>

#include "tests/support/temp_dir.h"

namespace testing_support {

// Finds a loopback TCP port that is free right now.
int FreeLoopbackPort();
// Waits until something accepts connections on 127.0.0.1:port.
bool WaitForPort(int port, int timeoutMs = 5000);

class NginxServer {
 public:
  // `serverBlock` is added inside the server { } block, for locations such as
  //   location = /error503 { return 503; }
  //   location /slow/ { alias www/; limit_rate 10k; }
  // The document root is <dir>/www; paths in `serverBlock` are relative to <dir>.
  explicit NginxServer(const std::string& serverBlock = "");
  ~NginxServer();
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  bool running() const { return pid_ > 0; }
  int port() const { return port_; }
  // "http://127.0.0.1:<port>" + path (path starts with '/').
  std::string Url(const std::string& path) const;
  // Native path of the document root.
  std::string DocRoot() const { return dir_.path() + "/www"; }
  // Writes a file under the document root (folders created).
  void Put(const std::string& relativePath, const std::string& bytes) const;
  // nginx's access log, for checking which requests were made.
  std::string AccessLog() const;
  // Stops at once: open transfers are cut off.
  void Stop();
  // Starts again after Stop, on the same port with the same configuration.
  bool Start();

 private:
  void Launch();

  std::string serverBlock_;
  TempDir dir_;
  int port_ = 0;
  int pid_ = -1;
};

}  // namespace testing_support
