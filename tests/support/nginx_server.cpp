/*
 * Starts a real nginx in the foreground on a loopback port chosen just before launch, inside a
 * temporary folder that serves as nginx's prefix. The constructor prepares the document root and
 * temp folder, then retries Launch on fresh ports, because a port found free can be taken before
 * nginx binds it. Launch writes the whole configuration around the caller's server block, forks
 * and execs nginx, and waits for the port to accept connections. Stop, the destructor and Start
 * reuse the stored pid and port.
 */
#include "tests/support/nginx_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace testing_support {

int FreeLoopbackPort() {
  // Binding port 0 lets the kernel pick a port; the socket is closed before returning, so the port
  // is free only at that moment, and 0 is returned if bind or getsockname fails.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
  close(fd);
  return port;
}

bool WaitForPort(int port, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // Tries a fresh socket every 10 ms until the deadline; returns true at the first accepted
  // connection.
  while (std::chrono::steady_clock::now() < deadline) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    if (ok) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

NginxServer::NginxServer(const std::string& serverBlock) : serverBlock_(serverBlock) {
  // Workers run as nobody unless told otherwise; the temporary folder is
  // private, so as root they run as root.
  chmod(dir_.path().c_str(), 0755);
  // Writing a file under www creates the document root.
  WriteFile(dir_ / "www/.keep", "");
  // tmp holds the temp paths the configuration names.
  mkdir((dir_ / "tmp").c_str(), 0755);
  // Stops after five tries, or as soon as a launch leaves pid_ set.
  for (int attempt = 0; attempt < 5 && pid_ < 0; ++attempt) {
    port_ = FreeLoopbackPort();
    Launch();  // a failure means the port was taken meanwhile: try another
  }
  if (pid_ < 0) ADD_FAILURE() << "nginx did not start; error.log:\n" << ReadFile(dir_ / "error.log");
}

bool NginxServer::Start() {
  // An already running server is left alone; otherwise the last port_ is reused.
  if (pid_ > 0) return true;
  Launch();
  return pid_ > 0;
}

void NginxServer::Launch() {
  // Paths in the configuration are relative and resolve against the prefix given with -p. "daemon
  // off" keeps the master as the forked child, so pid_ is the process that SIGTERM and waitpid
  // reach.
  std::string conf = std::string(geteuid() == 0 ? "user root;\n" : "") +
                     "worker_processes 1;\n"
                     "pid nginx.pid;\n"
                     "error_log error.log info;\n"
                     "daemon off;\n"
                     "events { worker_connections 256; }\n"
                     "http {\n"
                     "  access_log access.log;\n"
                     "  client_body_temp_path tmp/body;\n"
                     "  proxy_temp_path tmp/proxy;\n"
                     "  fastcgi_temp_path tmp/fastcgi;\n"
                     "  uwsgi_temp_path tmp/uwsgi;\n"
                     "  scgi_temp_path tmp/scgi;\n"
                     "  default_type application/octet-stream;\n"
                     "  sendfile on;\n"
                     "  keepalive_timeout 65;\n"
                     "  server {\n"
                     "    listen 127.0.0.1:" +
                     std::to_string(port_) +
                     ";\n"
                     "    root www;\n" +
                     serverBlock_ +
                     "\n  }\n"
                     "}\n";
  WriteFile(dir_ / "nginx.conf", conf);
  pid_t pid = fork();
  if (pid == 0) {
    std::string prefix = dir_.path() + "/";
    std::string errorLog = dir_ / "error.log";
    std::string confPath = dir_ / "nginx.conf";
    execl("/usr/sbin/nginx", "nginx", "-p", prefix.c_str(), "-e", errorLog.c_str(), "-c", confPath.c_str(),
          static_cast<char*>(nullptr));
    // A failed exec exits with 127; nothing then listens, so WaitForPort times out and Stop reaps
    // the child.
    _exit(127);
  }
  pid_ = pid;
  // Stop resets pid_ to -1, which the constructor's loop and Start read as a failed launch.
  if (!WaitForPort(port_)) Stop();
}

NginxServer::~NginxServer() { Stop(); }

void NginxServer::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

std::string NginxServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void NginxServer::Put(const std::string& relativePath, const std::string& bytes) const {
  // The path is joined after a slash, so relativePath should not begin with one.
  WriteFile(DocRoot() + "/" + relativePath, bytes);
}

std::string NginxServer::AccessLog() const { return ReadFile(dir_ / "access.log"); }

}  // namespace testing_support
