// hostile_server: an HTTP or FTP server on loopback that misbehaves on
// purpose, for testing download clients against servers they cannot trust.
//
//   hostile_server MODE [--length N] [--faults N] [--port N] [--log FILE]
//
// It listens on 127.0.0.1 (port 0 = any free port, the default), prints
// "port <n>" as the first line of its standard output, and serves every
// connection until it is killed. The served file has --length bytes
// (default 1000); byte i is (i * 7 + i / 256) % 256, whatever the path.
// With --faults N only the first N requests (HTTP requests, FTP RETRs)
// misbehave and later ones are served correctly; 0 (the default) means all.
// With --log FILE every request is appended to FILE as one line:
// "GET <path> range=<from>|-" or the FTP command as sent.
//
// HTTP modes (a correct server honours "Range: bytes=N-" with 206):
//   good          correct answers
//   short         200 announcing the whole length, half of it, then close
//                 (ignores Range)
//   head-only     a correct head, then close without a body
//   overlong      200 announcing the length, then bytes for ever
//   huge          200 announcing 1 TiB, then bytes for ever
//   wrong-range   answers a Range with 206 "Content-Range: bytes 0-(L-1)/L"
//                 and the whole file
//   drip          200 announcing the length, then one byte a second
//   endless-head  a status line, then header lines for ever
//   silent        reads the request, then never answers; the connection
//                 stays open until the client closes it. Its log line ends in
//                 " open=<n>": the connections open at that moment, this one
//                 included
// FTP modes (USER answers 230; PASV, REST, SIZE, RETR, TYPE, QUIT):
//   ftp-good       correct replies; 150 announces the whole length
//   ftp-multiline  every reply spread over several lines ("227-..." up to
//                  "227 ..."), the PASV address on the last line
//   ftp-remainder  after REST, 150 announces only the bytes still to come;
//                  SIZE is refused (502)
//   ftp-short      half of what RETR should send, then close
//   ftp-overlong   150 announces the length, then bytes for ever
//   ftp-drip       the file one byte every 100 ms
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "tools/hostile_server/connection.h"

namespace hostile {

namespace {
Settings g_settings;

const char* const kModes[] = {"good",          "short",         "head-only",    "overlong",     "huge",
                              "wrong-range",   "drip",          "endless-head", "silent",       "ftp-good",
                              "ftp-multiline", "ftp-remainder", "ftp-short",    "ftp-overlong", "ftp-drip"};

bool KnownMode(const std::string& mode) {
  for (const char* known : kModes)
    if (mode == known) return true;
  return false;
}

int Usage() {
  std::fprintf(stderr, "usage: hostile_server MODE [--length N] [--faults N] [--port N] [--log FILE]\n");
  return 2;
}
}  // namespace

const Settings& GetSettings() { return g_settings; }

}  // namespace hostile

int main(int argc, char** argv) {
  using hostile::g_settings;
  if (argc < 2 || !hostile::KnownMode(argv[1])) return hostile::Usage();
  g_settings.mode = argv[1];
  int port = 0;
  for (int i = 2; i + 1 < argc; i += 2) {
    std::string option = argv[i];
    const char* value = argv[i + 1];
    if (option == "--length")
      g_settings.length = std::strtoull(value, nullptr, 10);
    else if (option == "--faults")
      g_settings.faults = std::atoi(value);
    else if (option == "--port")
      port = std::atoi(value);
    else if (option == "--log")
      g_settings.logPath = value;
    else
      return hostile::Usage();
  }
  if ((argc - 2) % 2 != 0) return hostile::Usage();
  signal(SIGPIPE, SIG_IGN);

  int listener = socket(AF_INET, SOCK_STREAM, 0);
  int on = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  socklen_t len = sizeof addr;
  if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listener, 64) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    std::fprintf(stderr, "hostile_server: cannot listen: %s\n", std::strerror(errno));
    return 1;
  }
  std::printf("port %d\n", ntohs(addr.sin_port));
  std::fflush(stdout);

  const bool ftp = g_settings.mode.compare(0, 4, "ftp-") == 0;
  for (;;) {
    int fd = accept(listener, nullptr, nullptr);
    if (fd < 0) continue;
    hostile::ConnectionOpened();
    std::thread([fd, ftp] {
      if (ftp)
        hostile::ServeFtp(fd);
      else
        hostile::ServeHttp(fd);
      close(fd);
      hostile::ConnectionClosed();
    }).detach();
  }
}
