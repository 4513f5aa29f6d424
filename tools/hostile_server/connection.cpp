#include "tools/hostile_server/connection.h"

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

namespace hostile {

namespace {
std::atomic<int> g_requests{0};
std::atomic<int> g_open{0};
std::mutex g_logMutex;
}  // namespace

bool NextRequestMisbehaves() {
  int index = g_requests++;
  return GetSettings().faults == 0 || index < GetSettings().faults;
}

std::string FileBytes(uint64_t from, uint64_t to) {
  std::string bytes;
  for (uint64_t i = from; i < to; ++i) bytes += FileByte(i);
  return bytes;
}

bool SendAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

bool ReadLine(int fd, std::string& line) {
  line.clear();
  char c;
  while (recv(fd, &c, 1, 0) == 1) {
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
    if (line.size() > 65536) return false;
    line += c;
  }
  return false;
}

std::string ReadHead(int fd) {
  std::string head;
  char c;
  while (head.size() < 65536 && recv(fd, &c, 1, 0) == 1) {
    head += c;
    if (head.size() >= 4 && head.compare(head.size() - 4, 4, "\r\n\r\n") == 0) return head;
  }
  return std::string();
}

void LogRequest(const std::string& line) {
  const std::string& path = GetSettings().logPath;
  if (path.empty()) return;
  std::lock_guard<std::mutex> lock(g_logMutex);
  if (FILE* log = std::fopen(path.c_str(), "a")) {
    std::fprintf(log, "%s\n", line.c_str());
    std::fclose(log);
  }
}

int OpenConnections() { return g_open.load(); }
void ConnectionOpened() { ++g_open; }
void ConnectionClosed() { --g_open; }

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace hostile
