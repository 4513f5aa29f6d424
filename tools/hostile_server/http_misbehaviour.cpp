// The HTTP side: one request per connection ("Connection: close" is what
// the clients under test send).
#include <sys/socket.h>

#include <cctype>
#include <cstdlib>
#include <string>

#include "tools/hostile_server/connection.h"

namespace hostile {

namespace {

const uint64_t kHugeLength = 1ull << 40;
const size_t kChunk = 64 * 1024;

// The start of "Range: bytes=N-", or -1 when the request has none.
int64_t RangeStart(const std::string& head) {
  std::string lower = head;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  size_t at = lower.find("\r\nrange: bytes=");
  if (at == std::string::npos) return -1;
  return std::strtoll(lower.c_str() + at + 15, nullptr, 10);
}

std::string Head(const std::string& status, uint64_t length, const std::string& extra = "") {
  return "HTTP/1.1 " + status + "\r\nServer: hostile\r\nContent-Length: " + std::to_string(length) + "\r\n" +
         extra + "Connection: close\r\n\r\n";
}

// Sends file bytes from `from` on until the peer goes away.
void StreamForever(int fd, uint64_t from) {
  for (uint64_t at = from;; at += kChunk)
    if (!SendAll(fd, FileBytes(at, at + kChunk))) return;
}

// A correct answer's head, honouring a range.
std::string CorrectHead(int64_t range, uint64_t length, uint64_t& from) {
  from = 0;
  if (range < 0 || length == 0) return Head("200 OK", length);
  if (static_cast<uint64_t>(range) >= length)
    return "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  from = static_cast<uint64_t>(range);
  return Head("206 Partial Content", length - from,
              "Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(length - 1) + "/" +
                  std::to_string(length) + "\r\n");
}

}  // namespace

void ServeHttp(int fd) {
  std::string head = ReadHead(fd);
  if (head.empty()) return;
  const uint64_t length = GetSettings().length;
  int64_t range = RangeStart(head);
  std::string requestLine = head.substr(0, head.find("\r\n"));
  size_t pathStart = requestLine.find(' ');
  std::string path = requestLine.substr(pathStart + 1, requestLine.rfind(' ') - pathStart - 1);
  const std::string& mode = GetSettings().mode;
  LogRequest(requestLine.substr(0, pathStart) + " " + path +
             " range=" + (range < 0 ? std::string("-") : std::to_string(range)) +
             (mode == "silent" ? " open=" + std::to_string(OpenConnections()) : std::string()));

  uint64_t from = 0;
  if (mode == "good" || !NextRequestMisbehaves()) {
    std::string answer = CorrectHead(range, length, from);
    if (answer.compare(9, 3, "416") != 0) answer += FileBytes(from, length);
    SendAll(fd, answer);
  } else if (mode == "short") {
    SendAll(fd, Head("200 OK", length) + FileBytes(0, length / 2));
  } else if (mode == "head-only") {
    SendAll(fd, CorrectHead(range, length, from));
  } else if (mode == "overlong") {
    if (SendAll(fd, Head("200 OK", length))) StreamForever(fd, 0);
  } else if (mode == "huge") {
    if (SendAll(fd, Head("200 OK", kHugeLength))) StreamForever(fd, 0);
  } else if (mode == "wrong-range") {
    std::string extra = range < 0 ? std::string()
                                  : "Content-Range: bytes 0-" + std::to_string(length - 1) + "/" +
                                        std::to_string(length) + "\r\n";
    SendAll(fd, Head(range < 0 ? "200 OK" : "206 Partial Content", length, extra) + FileBytes(0, length));
  } else if (mode == "drip") {
    if (!SendAll(fd, Head("200 OK", length))) return;
    for (uint64_t i = 0; i < length; ++i) {
      if (!SendAll(fd, FileBytes(i, i + 1))) return;
      SleepMs(1000);
    }
  } else if (mode == "silent") {
    // Until the client gives up and closes.
    char c;
    while (recv(fd, &c, 1, 0) > 0) {
    }
  } else if (mode == "endless-head") {
    if (!SendAll(fd, "HTTP/1.1 200 OK\r\n")) return;
    while (SendAll(fd, "X-Filler: " + std::string(100, 'x') + "\r\n")) {
    }
  }
}

}  // namespace hostile
