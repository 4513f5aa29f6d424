// Proxies on loopback for the HTTP client's proxy settings: microsocks
// (SOCKS5, optionally with user name and password), tinyproxy (HTTP proxy,
// optionally with Basic authorisation), and a SOCKS server of the tests' own
// for SOCKS4 and SOCKS4A, which neither packaged server speaks.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/raw_server.h"
#include "tests/support/temp_dir.h"

namespace testing_support {

// A program started in the foreground and stopped by pid.
class ProxyProcess {
 public:
  ~ProxyProcess() { Stop(); }
  bool running() const { return pid_ > 0; }
  int port() const { return port_; }
  void Stop();

 protected:
  // Runs argv on a free port (argv may hold "{port}"); waits until it listens.
  void Start(std::vector<std::string> argv, const std::string& name);

  int pid_ = -1;
  int port_ = 0;
};

class MicrosocksServer : public ProxyProcess {
 public:
  explicit MicrosocksServer(const std::string& user = "", const std::string& password = "");
};

class TinyproxyServer : public ProxyProcess {
 public:
  explicit TinyproxyServer(const std::string& user = "", const std::string& password = "");

 private:
  TempDir dir_;
};

// SOCKS4, SOCKS4A and SOCKS5 without authentication. It resolves kOwnName
// itself (the client cannot) and connects to loopback addresses only.
class OwnSocksServer {
 public:
  static constexpr const char* kOwnName = "proxy-only.test";
  OwnSocksServer();
  int port() const { return server_->port(); }
  // One line per tunnel: "4 127.0.0.1:80", "4a proxy-only.test:80", "5 ...".
  std::vector<std::string> requests() const;

 private:
  void Serve(int fd);
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::unique_ptr<RawServer> server_;
};

}  // namespace testing_support
