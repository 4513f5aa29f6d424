/*
 * Runs a loopback TCP listener whose accept thread starts one worker thread per connection to run
 * the test's handler. The constructor binds port 0 so the kernel picks the port, which getsockname
 * reads back. The destructor sets stopping_, then shuts down the listener and every socket still
 * in openFds_ under mutex_, and joins all threads. Each worker removes its fd from openFds_ and
 * closes it under the same lock, so the destructor only shuts down sockets that are still open.
 */
#include "tests/support/raw_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace testing_support {

RawServer::RawServer(Handler handler) : handler_(std::move(handler)) {
  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // If bind, listen or getsockname fails, port_ stays 0.
  if (bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && listen(listenFd_, 64) == 0 &&
      getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port_ = ntohs(addr.sin_port);
  // The thread starts last, once listenFd_ and port_ are set, since AcceptLoop reads them.
  acceptThread_ = std::thread([this] { AcceptLoop(); });
}

RawServer::~RawServer() {
  stopping_ = true;
  // shutdown wakes handlers blocked in recv, so the joins below do not wait on a silent peer.
  shutdown(listenFd_, SHUT_RDWR);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (int fd : openFds_) shutdown(fd, SHUT_RDWR);
  }
  acceptThread_.join();
  for (auto& t : workers_) t.join();
  close(listenFd_);
}

std::string RawServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void RawServer::AcceptLoop() {
  while (!stopping_) {
    pollfd p{listenFd_, POLLIN, 0};
    // The 50 ms timeout lets the loop see stopping_ even when no connection arrives.
    if (poll(&p, 1, 50) <= 0) continue;
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ++connections_;
    std::lock_guard<std::mutex> lock(mutex_);
    // This check is repeated under the lock, so no worker is added after the destructor has shut
    // down the listed sockets.
    if (stopping_) {
      close(fd);
      break;
    }
    openFds_.push_back(fd);
    workers_.emplace_back([this, fd] {
      handler_(fd);
      std::lock_guard<std::mutex> inner(mutex_);
      openFds_.erase(std::remove(openFds_.begin(), openFds_.end(), fd), openFds_.end());
      close(fd);
    });
  }
}

std::string RawServer::ReadRequestHead(int fd) {
  std::string head;
  char c;
  while (head.size() < 65536) {
    ssize_t n = recv(fd, &c, 1, 0);
    if (n <= 0) return {};
    head += c;
    // The head is read one byte at a time so nothing past the blank line is consumed; at 65536
    // bytes the partial head is returned.
    if (head.size() >= 4 && head.compare(head.size() - 4, 4, "\r\n\r\n") == 0) return head;
  }
  return head;
}

bool RawServer::ReadLine(int fd, std::string& line) {
  line.clear();
  char c;
  while (line.size() < 65536) {
    ssize_t n = recv(fd, &c, 1, 0);
    if (n <= 0) return false;
    line += c;
    if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) {
      line.resize(line.size() - 2);
      return true;
    }
  }
  return false;
}

bool RawServer::SendAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE.
    ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Checks stopping_ every 10 ms; the destructor sets it before joining, so a handler waiting here
// lets the join finish.
void RawServer::WaitForShutdown() const {
  while (!stopping_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace testing_support
