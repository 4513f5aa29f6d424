// A TCP server on a free loopback port whose every connection is handled by
// the test's own function, for faults a real server will not produce: a peer
// that never answers, a connection cut half-way, a malformed reply.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class RawServer {
 public:
  // Called on a thread of its own for each accepted connection; the
  // connection is closed when it returns. `fd` is a connected socket.
  using Handler = std::function<void(int fd)>;

  explicit RawServer(Handler handler);
  ~RawServer();  // closes the listener and every connection, joins threads
  RawServer(const RawServer&) = delete;
  RawServer& operator=(const RawServer&) = delete;

  int port() const { return port_; }
  std::string Url(const std::string& path) const;
  int connections() const { return connections_.load(); }

  // Helpers for handlers.
  // Reads up to the end of the request head ("\r\n\r\n"); empty on close.
  static std::string ReadRequestHead(int fd);
  // Reads one line ending in "\r\n" (without it); false on close.
  static bool ReadLine(int fd, std::string& line);
  static bool SendAll(int fd, const std::string& bytes);
  // Blocks until the server shuts down (a peer that never answers).
  void WaitForShutdown() const;

 private:
  void AcceptLoop();

  Handler handler_;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  std::thread acceptThread_;
  std::mutex mutex_;
  std::vector<std::thread> workers_;
  std::vector<int> openFds_;
};

}  // namespace testing_support
