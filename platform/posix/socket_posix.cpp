// Only code valid on every POSIX system belongs here.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/socket.h"

namespace platform::net {
namespace {

// Descriptors are kept as intptr_t and narrowed here for the system calls.
int Fd(intptr_t fd) { return static_cast<int>(fd); }

}  // namespace

bool ParseDottedIpv4(const std::string& text, Ipv4& address) {
  in_addr parsed{};
  if (text.empty() || inet_pton(AF_INET, text.c_str(), &parsed) != 1) return false;
  address = ntohl(parsed.s_addr);
  return true;
}

// A literal address skips the lookup; otherwise only IPv4 results are requested and the first one
// is taken.
bool ResolveIpv4(const std::string& host, Ipv4& address) {
  if (ParseDottedIpv4(host, address)) return true;
  if (host.empty()) return false;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
  address = ntohl(reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
  freeaddrinfo(found);
  return true;
}

void TcpSocket::Close() {
  if (fd_ >= 0) close(Fd(fd_));
  fd_ = -1;
}

std::string TcpSocket::LastErrorText() const {
  switch (lastError_) {
    case SocketError::kNone:
      return "no error";
    case SocketError::kTimedOut:
      return "timed out";
    case SocketError::kClosed:
      return "connection closed by peer";
    // kRefused and kFailed both land here and are described by the saved system error when there
    // is one.
    default:
      return systemError_ ? std::strerror(systemError_) : "socket failure";
  }
}

// Waits until the socket can be read or written; false on time-out or error.
bool TcpSocket::WaitFor(bool forWrite, uint32_t timeoutMs) {
  pollfd p{Fd(fd_), static_cast<short>(forWrite ? POLLOUT : POLLIN), 0};
  for (;;) {
    // After an interruption, poll restarts with the full timeout, so a wait can last longer than
    // timeoutMs.
    int n = poll(&p, 1, static_cast<int>(timeoutMs));
    if (n > 0) return true;
    if (n == 0) {
      Fail(SocketError::kTimedOut, ETIMEDOUT);
      return false;
    }
    if (errno != EINTR) {
      Fail(SocketError::kFailed, errno);
      return false;
    }
  }
}

bool TcpSocket::Connect(Ipv4 address, uint16_t port, uint32_t timeoutMs) {
  Close();
  lastError_ = SocketError::kNone;
  // The socket stays non-blocking after connecting. SendAll and Receive rely on this: they wait
  // only when a call reports EAGAIN.
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd_ < 0) {
    Fail(SocketError::kFailed, errno);
    return false;
  }
  int one = 1;
  setsockopt(Fd(fd_), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  setsockopt(Fd(fd_), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(address);
  to.sin_port = htons(port);
  // A non-blocking connect usually reports EINPROGRESS, and the outcome is read from SO_ERROR once
  // the socket turns writable. An immediate success returns true at once.
  if (connect(Fd(fd_), reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    if (errno != EINPROGRESS) {
      Fail(errno == ECONNREFUSED || errno == ENETUNREACH || errno == EHOSTUNREACH ? SocketError::kRefused
                                                                                  : SocketError::kFailed,
           errno);
      Close();
      return false;
    }
    if (!WaitFor(true, timeoutMs)) {
      Close();
      return false;
    }
    int error = 0;
    socklen_t len = sizeof error;
    getsockopt(Fd(fd_), SOL_SOCKET, SO_ERROR, &error, &len);
    if (error != 0) {
      Fail(error == ECONNREFUSED ? SocketError::kRefused : SocketError::kFailed, error);
      Close();
      return false;
    }
  }
  return true;
}

bool TcpSocket::SendAll(const void* data, size_t size, uint32_t timeoutMs) {
  if (fd_ < 0) {
    Fail(SocketError::kFailed, EBADF);
    return false;
  }
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    // MSG_NOSIGNAL turns a write to a closed peer into EPIPE instead of a SIGPIPE that would end
    // the process.
    ssize_t n = send(Fd(fd_), bytes, size, MSG_NOSIGNAL);
    if (n > 0) {
      bytes += n;
      size -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // timeoutMs bounds each wait, not the whole send.
      if (!WaitFor(true, timeoutMs)) return false;
      continue;
    }
    Fail(errno == EPIPE || errno == ECONNRESET ? SocketError::kClosed : SocketError::kFailed, errno);
    return false;
  }
  return true;
}

size_t TcpSocket::Receive(void* buffer, size_t size, uint32_t timeoutMs) {
  if (fd_ < 0) {
    Fail(SocketError::kFailed, EBADF);
    return 0;
  }
  // An empty request returns 0 without touching the error state. Every other 0 means a timeout, a
  // close or a failure, told apart by the recorded error.
  if (size == 0) return 0;
  for (;;) {
    ssize_t n = recv(Fd(fd_), buffer, size, 0);
    if (n > 0) return static_cast<size_t>(n);
    if (n == 0) {
      Fail(SocketError::kClosed, 0);
      return 0;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!WaitFor(false, timeoutMs)) return 0;
      continue;
    }
    Fail(errno == ECONNRESET ? SocketError::kClosed : SocketError::kFailed, errno);
    return 0;
  }
}

bool TcpSocket::ReceiveExact(void* buffer, size_t size, uint32_t timeoutMs) {
  char* bytes = static_cast<char*>(buffer);
  while (size > 0) {
    size_t n = Receive(bytes, size, timeoutMs);
    // On failure, the bytes already read are consumed from the stream but not reported to the
    // caller.
    if (n == 0) return false;
    bytes += n;
    size -= n;
  }
  return true;
}

Ipv4 TcpSocket::PeerAddress() const {
  sockaddr_in peer{};
  socklen_t len = sizeof peer;
  // 0 stands for no peer: the socket is not connected, or it is closed.
  if (fd_ < 0 || getpeername(Fd(fd_), reinterpret_cast<sockaddr*>(&peer), &len) != 0) return 0;
  return ntohl(peer.sin_addr.s_addr);
}

}  // namespace platform::net
