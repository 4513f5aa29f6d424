/*
 * Starts the packaged proxies as child processes on loopback and runs an in-process SOCKS4,
 * SOCKS4A and SOCKS5 server. ProxyProcess::Start and the TinyproxyServer constructor follow one
 * pattern: pick a free port, fork, point the child's standard streams at /dev/null, exec the
 * program and wait for the port to listen. They retry with a new port up to five times until pid_
 * stays set. OwnSocksServer hands each connection accepted by its RawServer to Serve. Serve parses
 * one handshake, connects to a loopback target, records the tunnel under mutex_ and relays bytes
 * until either side stops.
 */
#include "tests/support/proxy_servers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/nginx_server.h"

namespace testing_support {

void ProxyProcess::Start(std::vector<std::string> argv, const std::string& name) {
  // A failed WaitForPort calls Stop, which puts pid_ back to -1, so the loop runs again with a
  // fresh port; it ends after the first success or after five tries.
  for (int attempt = 0; attempt < 5 && pid_ < 0; ++attempt) {
    port_ = FreeLoopbackPort();
    // argv is copied afresh on each try, because the replacement below rewrites the placeholder in
    // place and every try draws a new port.
    std::vector<std::string> args = argv;
    for (std::string& a : args) {
      size_t at = a.find("{port}");
      // Only the first "{port}" in each argument is replaced, and 6 is that placeholder's length;
      // with port 40123, "{port}" becomes "40123".
      if (at != std::string::npos) a.replace(at, 6, std::to_string(port_));
    }
    pid_t pid = fork();
    if (pid == 0) {
      int devnull = open("/dev/null", O_RDWR);
      dup2(devnull, 0);
      dup2(devnull, 1);
      dup2(devnull, 2);
      std::vector<char*> raw;
      // execv takes mutable char* pointers into these strings, which stay alive in the child until
      // exec. raw[0] serves both as the program path and as its argv[0].
      for (std::string& a : args) raw.push_back(&a[0]);
      raw.push_back(nullptr);
      execv(raw[0], raw.data());
      // Reached only when exec failed; _exit leaves with status 127 without running the exit
      // handlers the child inherited from the test process.
      _exit(127);
    }
    pid_ = pid;
    if (!WaitForPort(port_, 3000)) Stop();
  }
  if (pid_ < 0) ADD_FAILURE() << name << " did not start";
}

void ProxyProcess::Stop() {
  // pid_ is -1 before a start and after a stop, so a second Stop, such as the one in the
  // destructor, does nothing.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  // Reaping blocks until the child has exited, so no zombie is left behind and the next try may
  // start at once.
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

MicrosocksServer::MicrosocksServer(const std::string& user, const std::string& password) {
  std::vector<std::string> argv = {"/usr/bin/microsocks", "-i", "127.0.0.1", "-p", "{port}"};
  // The -u and -P flags are added only for a non-empty user name.
  if (!user.empty()) argv.insert(argv.end(), {"-u", user, "-P", password});
  Start(argv, "microsocks");
}

TinyproxyServer::TinyproxyServer(const std::string& user, const std::string& password) {
  // tinyproxy opens its log after dropping to nobody.
  chmod(dir_.path().c_str(), 0755);
  // Only root can hand the folder to nobody; the configuration below adds the User and Group lines
  // under the same condition.
  if (geteuid() == 0) {
    if (passwd* nobody = getpwnam("nobody")) {
      if (chown(dir_.path().c_str(), nobody->pw_uid, nobody->pw_gid) != 0) ADD_FAILURE() << "chown";
    }
  }
  std::string common =
      "Listen 127.0.0.1\nAllow 127.0.0.1\nTimeout 60\nMaxClients 20\nDisableViaHeader Yes\n" +
      std::string(geteuid() == 0 ? "User nobody\nGroup nogroup\n" : "") + "LogFile \"" +
      (dir_ / "tinyproxy.log") + "\"\nLogLevel Info\nPidFile \"" + (dir_ / "tinyproxy.pid") + "\"\n" +
      (user.empty() ? "" : "BasicAuth " + user + " " + password + "\n");
  // The port is only known inside Start, so the config is written per port.
  for (int attempt = 0; attempt < 5 && pid_ < 0; ++attempt) {
    int port = FreeLoopbackPort();
    // The file is rewritten on every try with the new Port line first, followed by the shared
    // settings.
    WriteFile(dir_ / "tinyproxy.conf", "Port " + std::to_string(port) + "\n" + common);
    pid_t pid = fork();
    if (pid == 0) {
      int devnull = open("/dev/null", O_RDWR);
      dup2(devnull, 0);
      dup2(devnull, 1);
      dup2(devnull, 2);
      std::string conf = dir_ / "tinyproxy.conf";
      // -d keeps tinyproxy in the foreground, so pid_ is the process that Stop signals and reaps.
      execl("/usr/bin/tinyproxy", "tinyproxy", "-d", "-c", conf.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    pid_ = pid;
    port_ = port;
    if (!WaitForPort(port_, 3000)) Stop();
  }
  if (pid_ < 0) ADD_FAILURE() << "tinyproxy did not start";
}

namespace {

// recv may return fewer bytes than asked for, so it loops; a closed peer (0) or an error returns
// false and leaves a partial buffer.
bool ReadExact(int fd, void* buffer, size_t size) {
  char* bytes = static_cast<char*>(buffer);
  while (size > 0) {
    ssize_t n = recv(fd, bytes, size, 0);
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Stops at the NUL, which is consumed but not stored, or at 256 characters, or when the peer
// closes; it returns whatever was read.
std::string ReadUntilNul(int fd) {
  std::string text;
  char c;
  while (text.size() < 256 && ReadExact(fd, &c, 1) && c != '\0') text += c;
  return text;
}

int ConnectLoopback(uint32_t address, int port) {
  // address is in host order, so its top byte is the first octet. Any address outside 127.x.x.x is
  // refused, including the 0 that Resolve returns for an unknown name.
  if ((address >> 24) != 127) return -1;  // loopback only
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(address);
  to.sin_port = htons(static_cast<uint16_t>(port));
  if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

void Relay(int a, int b) {
  char buffer[16384];
  // Both sockets are polled together, and whatever arrives on one is sent whole to the other. The
  // relay ends after 10 s of silence, a poll error, or a side that closes or fails to take the
  // data.
  pollfd p[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
  for (;;) {
    if (poll(p, 2, 10000) <= 0) return;
    for (int i = 0; i < 2; ++i) {
      // POLLHUP and POLLERR also lead to recv, whose 0 or -1 result ends the relay.
      if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = recv(p[i].fd, buffer, sizeof buffer, 0);
      if (n <= 0 || !RawServer::SendAll(p[1 - i].fd, std::string(buffer, static_cast<size_t>(n)))) return;
    }
  }
}

uint32_t Resolve(const std::string& name) {
  if (name == OwnSocksServer::kOwnName) return 0x7F000001;
  in_addr parsed{};
  return inet_pton(AF_INET, name.c_str(), &parsed) == 1 ? ntohl(parsed.s_addr) : 0;
}

}  // namespace

// server_ is declared after mutex_ and requests_. Those two are therefore built before the accept
// thread can call Serve, and are destroyed only after server_ has joined its workers.
OwnSocksServer::OwnSocksServer() : server_(std::make_unique<RawServer>([this](int fd) { Serve(fd); })) {}

std::vector<std::string> OwnSocksServer::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Handler threads may append at any time, so a copy is taken under the lock.
  return requests_;
}

// The first byte selects the dialect: 4 or 5. Any other value closes the connection without a
// reply.
void OwnSocksServer::Serve(int fd) {
  unsigned char version = 0;
  if (!ReadExact(fd, &version, 1)) return;
  uint32_t address = 0;
  int port = 0;
  std::string record;
  if (version == 4) {
    unsigned char head[7];
    // head holds the command, two port bytes and four address bytes; only command 1 (CONNECT) is
    // served.
    if (!ReadExact(fd, head, sizeof head) || head[0] != 1) return;
    port = head[1] << 8 | head[2];
    // The first octet is widened to uint32_t before the 24-bit shift so values of 128 and up do
    // not reach int's sign bit; bytes 127,0,0,1 give 0x7F000001.
    address = uint32_t(head[3]) << 24 | head[4] << 16 | head[5] << 8 | head[6];
    ReadUntilNul(fd);  // user id
    std::string target;
    if (address > 0 && address < 256) {  // 0.0.0.x: a name follows
      target = ReadUntilNul(fd);
      address = Resolve(target);
      record = "4a " + target;
    } else {
      record = "4 " + std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 255) + "." +
               std::to_string((address >> 8) & 255) + "." + std::to_string(address & 255);
    }
    int out = ConnectLoopback(address, port);
    std::string reply("\x00\x5A\x00\x00\x00\x00\x00\x00", 8);
    // reply[1] is the status byte; it is changed to a failure code when no outbound connection was
    // made, and the reply is sent in both cases.
    if (out < 0) reply[1] = '\x5B';
    RawServer::SendAll(fd, reply);
    if (out < 0) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Only tunnels that connected are recorded, as "4 a.b.c.d:port" or "4a name:port".
      requests_.push_back(record + ":" + std::to_string(port));
    }
    Relay(fd, out);
    // The handler owns out; fd itself is closed by RawServer once Serve returns.
    close(out);
    return;
  }
  if (version != 5) return;
  unsigned char count = 0;
  unsigned char methods[255];
  // count ranges from 0 to 255, which methods can always hold; the offered methods are read and
  // ignored.
  if (!ReadExact(fd, &count, 1) || !ReadExact(fd, methods, count)) return;
  // Method 0 (no authentication) is chosen whatever the client offered.
  RawServer::SendAll(fd, std::string("\x05\x00", 2));
  unsigned char head[4];
  // head is version, command, reserved byte and address type; only command 1 continues.
  if (!ReadExact(fd, head, 4) || head[1] != 1) return;
  std::string target;
  // Address type 1 is IPv4 and type 3 a length-prefixed name; any other type ends the connection
  // with no reply.
  if (head[3] == 1) {
    unsigned char ip[4];
    if (!ReadExact(fd, ip, 4)) return;
    address = uint32_t(ip[0]) << 24 | ip[1] << 16 | ip[2] << 8 | ip[3];
    target = std::to_string(ip[0]) + "." + std::to_string(ip[1]) + "." + std::to_string(ip[2]) + "." +
             std::to_string(ip[3]);
  } else if (head[3] == 3) {
    unsigned char length = 0;
    if (!ReadExact(fd, &length, 1)) return;
    // A zero length leaves the name empty: ReadExact of 0 bytes succeeds, Resolve returns 0, and
    // the connect is refused.
    target.resize(length);
    if (!ReadExact(fd, &target[0], length)) return;
    address = Resolve(target);
  } else {
    return;
  }
  unsigned char portBytes[2];
  if (!ReadExact(fd, portBytes, 2)) return;
  port = portBytes[0] << 8 | portBytes[1];
  int out = ConnectLoopback(address, port);
  std::string reply("\x05\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10);
  if (out < 0) reply[1] = '\x04';
  RawServer::SendAll(fd, reply);
  if (out < 0) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The target is recorded as the client sent it, either a name or a dotted address.
    requests_.push_back("5 " + target + ":" + std::to_string(port));
  }
  Relay(fd, out);
  close(out);
}

}  // namespace testing_support
