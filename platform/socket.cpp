// What every system's sockets share: the parts that make no system call.
#include "platform/socket.h"

namespace platform::net {

std::string FormatIpv4(Ipv4 address) {
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 255) + "." +
         std::to_string((address >> 8) & 255) + "." + std::to_string(address & 255);
}

TcpSocket::~TcpSocket() { Close(); }

TcpSocket::TcpSocket(TcpSocket&& other) noexcept
    : fd_(other.fd_), lastError_(other.lastError_), systemError_(other.systemError_) {
  // Setting -1 marks the moved-from socket closed, so only this one holds the descriptor.
  other.fd_ = -1;
}

TcpSocket& TcpSocket::operator=(TcpSocket&& other) noexcept {
  // On a self-move, Close would also act on the descriptor being kept.
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    lastError_ = other.lastError_;
    systemError_ = other.systemError_;
    other.fd_ = -1;
  }
  return *this;
}

// Records the failure for LastError and LastErrorText; the descriptor is left as it is.
void TcpSocket::Fail(SocketError error, int systemError) {
  lastError_ = error;
  systemError_ = systemError;
}

}  // namespace platform::net
