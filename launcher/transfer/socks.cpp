#include "launcher/transfer/socks.h"

namespace {

using platform::net::Ipv4;
using platform::net::TcpSocket;

void PutPort(std::string& out, uint16_t port) {
  out += static_cast<char>(port >> 8);
  out += static_cast<char>(port & 255);
}

void PutIpv4(std::string& out, Ipv4 address) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((address >> shift) & 255);
}

bool Send(TcpSocket& s, const std::string& bytes, uint32_t timeoutMs) {
  return s.SendAll(bytes.data(), bytes.size(), timeoutMs);
}

SocksResult Socks4(TcpSocket& s, const SocksRequest& r, uint32_t timeoutMs) {
  Ipv4 address = 0;
  bool resolved = platform::net::ResolveIpv4(r.host, address);
  bool byName = !resolved && r.version == SocksVersion::kSocks4a;
  if (!resolved && !byName) return SocksResult::kFailed;
  std::string out("\x04\x01", 2);
  PutPort(out, r.port);
  PutIpv4(out, byName ? 1 : address);  // 0.0.0.1: the proxy resolves the name
  out += r.user;
  out += '\0';
  if (byName) {
    out += r.host;
    out += '\0';
  }
  unsigned char reply[8];
  if (!Send(s, out, timeoutMs) || !s.ReceiveExact(reply, sizeof reply, timeoutMs))
    return SocksResult::kFailed;
  return reply[1] == 90 ? SocksResult::kOk : SocksResult::kFailed;
}

SocksResult Socks5(TcpSocket& s, const SocksRequest& r, uint32_t timeoutMs) {
  std::string greeting =
      r.authorization ? std::string("\x05\x02\x00\x02", 4) : std::string("\x05\x01\x00", 3);
  unsigned char choice[2];
  if (!Send(s, greeting, timeoutMs) || !s.ReceiveExact(choice, 2, timeoutMs)) return SocksResult::kFailed;
  if (choice[0] != 5) return SocksResult::kFailed;
  if (choice[1] == 2 && r.authorization) {
    if (r.user.size() > 255 || r.password.size() > 255) return SocksResult::kRefused;
    std::string auth(1, '\x01');
    auth += static_cast<char>(r.user.size());
    auth += r.user;
    auth += static_cast<char>(r.password.size());
    auth += r.password;
    unsigned char status[2];
    if (!Send(s, auth, timeoutMs) || !s.ReceiveExact(status, 2, timeoutMs)) return SocksResult::kFailed;
    if (status[1] != 0) return SocksResult::kFailed;
  } else if (choice[1] != 0) {
    return SocksResult::kRefused;
  }

  std::string connect("\x05\x01\x00", 3);
  Ipv4 address = 0;
  if (platform::net::ResolveIpv4(r.host, address)) {
    connect += '\x01';
    PutIpv4(connect, address);
  } else {
    if (r.host.size() > 255) return SocksResult::kRefused;
    connect += '\x03';
    connect += static_cast<char>(r.host.size());
    connect += r.host;
  }
  PutPort(connect, r.port);
  unsigned char head[4];
  if (!Send(s, connect, timeoutMs) || !s.ReceiveExact(head, 4, timeoutMs)) return SocksResult::kFailed;
  if (head[0] != 5 || head[1] != 0) return SocksResult::kFailed;
  // Skip the bound address and port that close the reply.
  size_t rest = 0;
  if (head[3] == 1) {
    rest = 4 + 2;
  } else if (head[3] == 4) {
    rest = 16 + 2;
  } else if (head[3] == 3) {
    unsigned char length = 0;
    if (!s.ReceiveExact(&length, 1, timeoutMs)) return SocksResult::kFailed;
    rest = length + 2u;
  } else {
    return SocksResult::kFailed;
  }
  unsigned char skip[260];
  return s.ReceiveExact(skip, rest, timeoutMs) ? SocksResult::kOk : SocksResult::kFailed;
}

}  // namespace

SocksResult SocksHandshake(TcpSocket& socket, const SocksRequest& request, uint32_t timeoutMs) {
  if (request.version == SocksVersion::kSocks5) return Socks5(socket, request, timeoutMs);
  return Socks4(socket, request, timeoutMs);
}
