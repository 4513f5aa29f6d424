// The FTP side: one control connection, passive data connections.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "tools/hostile_server/connection.h"

namespace hostile {

namespace {

const uint64_t kChunk = 64 * 1024;

// One reply; in ftp-multiline mode spread over three lines, the text that
// matters (PASV address, announced length) on the last one.
bool Reply(int fd, int code, const std::string& text) {
  std::string number = std::to_string(code);
  if (GetSettings().mode == "ftp-multiline")
    return SendAll(fd, number + "-Here it comes\r\n" + number +
                           "1 a continuation line that looks like a code\r\n" + number + " " + text + "\r\n");
  return SendAll(fd, number + " " + text + "\r\n");
}

int OpenDataListener(int& port) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    close(listener);
    return -1;
  }
  port = ntohs(addr.sin_port);
  return listener;
}

int AcceptData(int listener) {
  pollfd p{listener, POLLIN, 0};
  if (listener < 0 || poll(&p, 1, 5000) <= 0) return -1;
  return accept(listener, nullptr, nullptr);
}

}  // namespace

void ServeFtp(int fd) {
  const std::string& mode = GetSettings().mode;
  const uint64_t length = GetSettings().length;
  if (!Reply(fd, 220, "hostile FTP ready")) return;
  int listener = -1;
  uint64_t restart = 0;
  std::string line;
  while (ReadLine(fd, line)) {
    LogRequest(line);
    std::string verb = line.substr(0, line.find(' '));
    if (verb == "USER" || verb == "PASS") {
      Reply(fd, 230, "logged in");
    } else if (verb == "TYPE") {
      Reply(fd, 200, "binary");
    } else if (verb == "SIZE" && mode != "ftp-remainder") {
      Reply(fd, 213, std::to_string(length));
    } else if (verb == "PASV") {
      if (listener >= 0) close(listener);
      int port = 0;
      listener = OpenDataListener(port);
      Reply(fd, 227,
            "Entering Passive Mode (127,0,0,1," + std::to_string(port / 256) + "," +
                std::to_string(port % 256) + ").");
    } else if (verb == "REST") {
      restart = std::strtoull(line.c_str() + 5, nullptr, 10);
      Reply(fd, 350, "Restart position accepted");
    } else if (verb == "RETR") {
      bool misbehave = NextRequestMisbehaves() && mode != "ftp-good";
      uint64_t from = restart < length ? restart : length;
      restart = 0;
      uint64_t announced = misbehave && mode == "ftp-remainder" ? length - from : length;
      Reply(fd, 150, "Opening BINARY mode data connection (" + std::to_string(announced) + " bytes).");
      int data = AcceptData(listener);
      close(listener);
      listener = -1;
      if (data < 0) return;
      if (misbehave && mode == "ftp-overlong") {
        for (uint64_t at = from; SendAll(data, FileBytes(at, at + kChunk)); at += kChunk) {
        }
      } else if (misbehave && mode == "ftp-drip") {
        for (uint64_t at = from; at < length && SendAll(data, FileBytes(at, at + 1)); ++at) SleepMs(100);
      } else {
        // In pieces: a length of terabytes is announced, not held.
        const uint64_t to = misbehave && mode == "ftp-short" ? from + (length - from) / 2 : length;
        for (uint64_t at = from; at < to && SendAll(data, FileBytes(at, std::min(to, at + kChunk)));
             at += kChunk) {
        }
      }
      close(data);
      Reply(fd, 226, "Transfer complete");
    } else if (verb == "QUIT") {
      Reply(fd, 221, "bye");
      break;
    } else {
      Reply(fd, 502, "not implemented");
    }
  }
  if (listener >= 0) close(listener);
}

}  // namespace hostile
