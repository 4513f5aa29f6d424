/*
 * Runs the hostile_server program as a child process and reads back what it logged. The
 * constructor forks and execs it with its standard output on a pipe, then reads the "port <n>"
 * line to learn the port. If none arrives, it stops the child. Log, Requests and MostOpen parse
 * the request log the server writes into the object's temporary folder; Stop or the destructor end
 * the child.
 */
#include "tests/support/hostile_server.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace testing_support {

HostileServer::HostileServer(const std::string& mode, uint64_t length, int faults) : mode_(mode) {
  const std::string program = testing_support::BinDir() + "/hostile_server";
  const std::string log = dir_ / "requests.log";
  const std::string lengthText = std::to_string(length);
  const std::string faultsText = std::to_string(faults);
  int out[2];
  // On a failed pipe pid_ stays -1 and port_ 0, so running() is false and Stop does nothing.
  if (pipe(out) != 0) {
    ADD_FAILURE() << "no pipe for hostile_server";
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    // A test killed by its time-out takes its server with it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // Only standard output goes to the pipe; the child closes both pipe ends so the server holds
    // just the duplicated descriptor.
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    execl(program.c_str(), "hostile_server", mode.c_str(), "--length", lengthText.c_str(), "--faults",
          faultsText.c_str(), "--log", log.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent closes its write end so that read returns 0 once the child exits, instead of
  // blocking.
  close(out[1]);
  // The first line is "port <n>".
  std::string line;
  // Reads one byte at a time up to the first newline, waiting at most five seconds for each byte.
  pollfd p{out[0], POLLIN, 0};
  char c;
  while (line.find('\n') == std::string::npos && poll(&p, 1, 5000) > 0 && read(out[0], &c, 1) == 1) line += c;
  close(out[0]);
  // atoi stops at the newline; a missing or garbled line leaves port_ at 0, which counts as a
  // failed start.
  if (line.compare(0, 5, "port ") == 0) port_ = std::atoi(line.c_str() + 5);
  if (port_ <= 0) {
    ADD_FAILURE() << "hostile_server " << mode << " did not start (" << program << ")";
    Stop();
  }
}

HostileServer::~HostileServer() { Stop(); }

void HostileServer::Stop() {
  // pid_ is set to -1 after reaping, so a second Stop and the destructor do nothing.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

std::string HostileServer::Url(const std::string& path) const {
  // Modes whose names begin with "ftp-" get an ftp address; all others get http.
  const char* scheme = mode_.compare(0, 4, "ftp-") == 0 ? "ftp" : "http";
  return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + path;
}

std::string HostileServer::Log() const { return ReadFile(dir_ / "requests.log"); }

int HostileServer::Requests() const {
  std::istringstream lines(Log());
  std::string line;
  // Counts log lines that begin with an HTTP GET or HEAD or an FTP RETR; other lines are skipped.
  int count = 0;
  while (std::getline(lines, line))
    if (line.compare(0, 4, "GET ") == 0 || line.compare(0, 5, "HEAD ") == 0 ||
        line.compare(0, 5, "RETR ") == 0)
      ++count;
  return count;
}

int HostileServer::MostOpen() const {
  std::istringstream lines(Log());
  std::string line;
  int most = 0;
  while (std::getline(lines, line)) {
    const size_t at = line.find(" open=");
    // at + 6 skips " open=" to the number; the largest value on any line wins, 0 when none.
    if (at != std::string::npos) most = std::max(most, std::atoi(line.c_str() + at + 6));
  }
  return most;
}

std::string HostileServer::FileBytes(uint64_t from, uint64_t to) {
  std::string bytes;
  // Byte i is (i * 7 + i / 256) & 0xff, so byte 1 is 7 and byte 256 is (1792 + 1) & 0xff = 1.
  for (uint64_t i = from; i < to; ++i) bytes += static_cast<char>((i * 7 + i / 256) & 0xff);
  return bytes;
}

}  // namespace testing_support
