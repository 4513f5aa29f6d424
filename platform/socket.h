// TCP connections over IPv4 for the launcher's own HTTP and FTP clients.
// Every wait (connect, send, receive) is bounded by a time-out in
// milliseconds, so a silent peer ends in an error instead of a hang.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::net {

// Why the last operation of a socket failed.
enum class SocketError {
  kNone,
  kTimedOut,  // the wait ran out (the target system's WSAETIMEDOUT, 10060)
  kClosed,    // the peer closed the connection
  kRefused,   // nothing listens there, or the host cannot be reached
  kFailed,    // any other failure of the system call
};

// An IPv4 address in host byte order.
using Ipv4 = uint32_t;

// Parses a dotted quad ("127.0.0.1") and nothing else.
bool ParseDottedIpv4(const std::string& text, Ipv4& address);
std::string FormatIpv4(Ipv4 address);
// A dotted quad as is, otherwise the first IPv4 address the name resolves to.
bool ResolveIpv4(const std::string& host, Ipv4& address);

class TcpSocket {
 public:
  TcpSocket() = default;
  ~TcpSocket();
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;
  TcpSocket(TcpSocket&& other) noexcept;
  TcpSocket& operator=(TcpSocket&& other) noexcept;

  // Closes any open connection first.
  bool Connect(Ipv4 address, uint16_t port, uint32_t timeoutMs);
  bool IsOpen() const { return fd_ >= 0; }
  void Close();

  // Sends every byte, each blocked write waiting at most timeoutMs.
  bool SendAll(const void* data, size_t size, uint32_t timeoutMs);
  // Bytes received (> 0); 0 when the peer closed, the wait ran out or an
  // error happened (see LastError()).
  size_t Receive(void* buffer, size_t size, uint32_t timeoutMs);
  // Exactly size bytes, or false.
  bool ReceiveExact(void* buffer, size_t size, uint32_t timeoutMs);

  Ipv4 PeerAddress() const;
  SocketError LastError() const { return lastError_; }
  // The system's own text for the last failure, for log lines.
  std::string LastErrorText() const;

 private:
  bool WaitFor(bool forWrite, uint32_t timeoutMs);
  void Fail(SocketError error, int systemError);

  intptr_t fd_ = -1;  // a descriptor (POSIX) or a SOCKET (Windows); -1 when closed
  SocketError lastError_ = SocketError::kNone;
  int systemError_ = 0;
};

}  // namespace platform::net
