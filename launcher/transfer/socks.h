// Opening a tunnel through a SOCKS proxy on an already connected socket:
// SOCKS4, SOCKS4A and SOCKS5 (RFC 1928) with user name and password
// (RFC 1929).
#pragma once

#include <cstdint>
#include <string>

#include "platform/socket.h"

enum class SocksVersion { kSocks4, kSocks4a, kSocks5 };

struct SocksRequest {
  SocksVersion version = SocksVersion::kSocks5;
  std::string host;  // the target, a name or a dotted address
  uint16_t port = 0;
  bool authorization = false;  // SOCKS5: offer user name/password too
  std::string user;            // also the SOCKS4 user id
  std::string password;
};

enum class SocksResult {
  kOk,
  kFailed,   // the proxy refused or broke off; worth another attempt
  kRefused,  // the proxy wants a method we cannot or may not use
};

// `socket` is connected to the proxy; each wait is bounded by timeoutMs.
SocksResult SocksHandshake(platform::net::TcpSocket& socket, const SocksRequest& request, uint32_t timeoutMs);
