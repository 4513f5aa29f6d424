// Winsock 2. The socket is non-blocking throughout; select() bounds every
// wait, so the time-outs behave as on POSIX.
#include <winsock2.h>
// windows.h only after winsock2.h
#include <windows.h>
#include <ws2tcpip.h>

#include <string>

#include "platform/socket.h"
#include "platform/text.h"

namespace platform::net {
namespace {

// Winsock needs WSAStartup before its first call; it stays up until exit.
bool StartWinsock() {
  // Initialized once on the first call, under C++ static initialization, which is thread-safe; a
  // failed start stays failed for the whole process, and nothing here calls WSACleanup.
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

// fd_ keeps the SOCKET as an intptr_t; -1 marks that no socket is open.
SOCKET Sock(intptr_t fd) { return static_cast<SOCKET>(fd); }

// Maps a Winsock code to the portable kinds: unreachable networks and hosts count as refused,
// resets, aborts and shutdowns count as closed, and any other code counts as failed.
SocketError Classify(int error) {
  switch (error) {
    case WSAETIMEDOUT:
      return SocketError::kTimedOut;
    case WSAECONNREFUSED:
    case WSAENETUNREACH:
    case WSAEHOSTUNREACH:
      return SocketError::kRefused;
    case WSAECONNRESET:
    case WSAECONNABORTED:
    case WSAESHUTDOWN:
      return SocketError::kClosed;
    default:
      return SocketError::kFailed;
  }
}

}  // namespace

bool ParseDottedIpv4(const std::string& text, Ipv4& address) {
  in_addr parsed{};
  if (text.empty() || inet_pton(AF_INET, text.c_str(), &parsed) != 1) return false;
  address = ntohl(parsed.s_addr);
  return true;
}

// A literal address skips both the resolver and the Winsock start-up; a name is resolved for IPv4
// stream use, and only the first answer is taken.
bool ResolveIpv4(const std::string& host, Ipv4& address) {
  if (ParseDottedIpv4(host, address)) return true;
  if (host.empty() || !StartWinsock()) return false;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
  address = ntohl(reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
  freeaddrinfo(found);
  return true;
}

// A second call finds fd_ already at -1 and does nothing.
void TcpSocket::Close() {
  if (fd_ >= 0) closesocket(Sock(fd_));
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
    default:
      break;
  }
  // Timed-out and closed return fixed texts; any other error uses the system's message for
  // systemError_ with trailing line breaks and spaces trimmed, or the bare number when the system
  // has no text for it.
  if (systemError_ == 0) return "socket failure";
  wchar_t* message = nullptr;
  DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(systemError_), 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::u16string wide;
  if (n > 0 && message) wide.assign(reinterpret_cast<const char16_t*>(message), n);
  if (message) LocalFree(message);
  while (!wide.empty() && (wide.back() == u'\n' || wide.back() == u'\r' || wide.back() == u' '))
    wide.pop_back();
  if (wide.empty()) return "socket error " + std::to_string(systemError_);
  return text::Utf16ToAnsi(wide);  // log lines are GBK
}

// Waits until the socket can be read or written; false on time-out or error.
// A failed connect shows in the exception set, not the write set.
bool TcpSocket::WaitFor(bool forWrite, uint32_t timeoutMs) {
  fd_set ready, failed;
  FD_ZERO(&ready);
  FD_ZERO(&failed);
  FD_SET(Sock(fd_), &ready);
  FD_SET(Sock(fd_), &failed);
  // For example, 2500 ms becomes 2 s and 500000 µs.
  timeval limit{static_cast<long>(timeoutMs / 1000), static_cast<long>(timeoutMs % 1000) * 1000};
  // Winsock ignores select's first argument; a write wait watches the write set and a read wait
  // the read set, and the exception set is watched both ways, so a failed connect also ends the
  // wait with true and leaves the outcome to SO_ERROR.
  int n = select(0, forWrite ? nullptr : &ready, forWrite ? &ready : nullptr, &failed, &limit);
  if (n > 0) return true;
  if (n == 0) {
    Fail(SocketError::kTimedOut, WSAETIMEDOUT);
    return false;
  }
  Fail(SocketError::kFailed, WSAGetLastError());
  return false;
}

bool TcpSocket::Connect(Ipv4 address, uint16_t port, uint32_t timeoutMs) {
  // Any earlier connection is closed and the last error cleared first, and every failure path
  // below closes the new socket again.
  Close();
  lastError_ = SocketError::kNone;
  if (!StartWinsock()) {
    Fail(SocketError::kFailed, WSASYSNOTREADY);
    return false;
  }
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) {
    Fail(SocketError::kFailed, WSAGetLastError());
    return false;
  }
  fd_ = static_cast<intptr_t>(s);
  // Programs we start must not hold our connections open.
  SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
  // From here on the socket is non-blocking, so connect, send and recv return WSAEWOULDBLOCK
  // instead of waiting, and every wait goes through WaitFor; TCP_NODELAY sends small writes at
  // once.
  u_long nonBlocking = 1;
  ioctlsocket(s, FIONBIO, &nonBlocking);
  BOOL one = TRUE;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(address);
  to.sin_port = htons(port);
  if (connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    int error = WSAGetLastError();
    // WSAEWOULDBLOCK means the connect is still in progress; any other code fails at once.
    if (error != WSAEWOULDBLOCK) {
      Fail(Classify(error), error);
      Close();
      return false;
    }
    if (!WaitFor(true, timeoutMs)) {
      Close();
      return false;
    }
    // Once the wait ends, SO_ERROR holds the connect's outcome: 0 when connected, otherwise the
    // refusal or failure code.
    error = 0;
    int len = sizeof error;
    getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &len);
    if (error != 0) {
      Fail(Classify(error), error);
      Close();
      return false;
    }
  }
  return true;
}

bool TcpSocket::SendAll(const void* data, size_t size, uint32_t timeoutMs) {
  if (fd_ < 0) {
    Fail(SocketError::kFailed, WSAENOTSOCK);
    return false;
  }
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    // send takes an int length, so at most 2^30 bytes go in each call; a 1.5 GiB buffer goes as 1
    // GiB, then 0.5 GiB.
    int chunk = size > (1u << 30) ? (1 << 30) : static_cast<int>(size);
    int n = send(Sock(fd_), bytes, chunk, 0);
    if (n > 0) {
      bytes += n;
      size -= static_cast<size_t>(n);
      continue;
    }
    int error = WSAGetLastError();
    // A full send buffer waits up to timeoutMs for room and then retries; the limit applies to
    // each wait, not to the whole transfer.
    if (n < 0 && error == WSAEWOULDBLOCK) {
      if (!WaitFor(true, timeoutMs)) return false;
      continue;
    }
    Fail(Classify(error), error);
    return false;
  }
  return true;
}

size_t TcpSocket::Receive(void* buffer, size_t size, uint32_t timeoutMs) {
  if (fd_ < 0) {
    Fail(SocketError::kFailed, WSAENOTSOCK);
    return 0;
  }
  // A zero-size request returns 0 without calling Fail, so a 0 result alone does not mean a
  // failure.
  if (size == 0) return 0;
  int chunk = size > (1u << 30) ? (1 << 30) : static_cast<int>(size);
  for (;;) {
    int n = recv(Sock(fd_), static_cast<char*>(buffer), chunk, 0);
    if (n > 0) return static_cast<size_t>(n);
    // recv returning 0 means the peer shut down its side.
    if (n == 0) {
      Fail(SocketError::kClosed, 0);
      return 0;
    }
    int error = WSAGetLastError();
    if (error == WSAEWOULDBLOCK) {
      if (!WaitFor(false, timeoutMs)) return 0;
      continue;
    }
    Fail(Classify(error), error);
    return 0;
  }
}

// Loops over Receive until size bytes have arrived; any 0 from Receive (close, time-out or error)
// ends it with false, and the bytes already read stay in the buffer.
bool TcpSocket::ReceiveExact(void* buffer, size_t size, uint32_t timeoutMs) {
  char* bytes = static_cast<char*>(buffer);
  while (size > 0) {
    size_t n = Receive(bytes, size, timeoutMs);
    if (n == 0) return false;
    bytes += n;
    size -= n;
  }
  return true;
}

Ipv4 TcpSocket::PeerAddress() const {
  sockaddr_in peer{};
  int len = sizeof peer;
  // Returns 0 when there is no socket or the query fails; otherwise returns the peer's address in
  // host byte order.
  if (fd_ < 0 || getpeername(Sock(fd_), reinterpret_cast<sockaddr*>(&peer), &len) != 0) return 0;
  return ntohl(peer.sin_addr.s_addr);
}

}  // namespace platform::net
