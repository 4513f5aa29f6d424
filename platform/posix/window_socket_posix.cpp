// Windows reached from other processes: each findable window listens on a
// Unix socket in the user's runtime folder. One server thread per process
// accepts connections, refuses peers of other users, reads each request and
// queues it for the window's owner thread, which answers on the connection.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <thread>

#include "platform/posix/window_internal.h"
#include "platform/runtime_dir.h"

namespace platform::detail {
namespace {

// DropStalled closes an accepted connection once this long has passed since it was accepted
// without a complete request.
constexpr uint64_t kRequestTimeoutMs = 10000;  // a peer that connects and stalls
// conns_ holds listeners as well as accepted connections, so listeners count toward this limit
// too.
constexpr size_t kMaxConnections = 256;

// A listener entry carries the window it publishes. An accepted entry inherits that window,
// collects the request bytes in data, and records its accept time in opened.
struct Connection {
  bool listener = false;
  WindowHandle window = 0;
  std::string data;
  uint64_t opened = 0;
};

// One epoll set, served by one detached thread. mutex_ guards conns_ and is held for a whole round
// of events, so AddListener and RemoveListener called from window threads wait until a round ends.
class Server {
 public:
  Server() {
    epollFd_ = epoll_create1(EPOLL_CLOEXEC);
    if (epollFd_ < 0) {
      std::fprintf(stderr, "window: no message server (errno %d)\n", errno);
      return;  // AddListener fails, so no window becomes findable
    }
    // The Server is made once by TheServer and never destroyed, so the detached thread's this
    // pointer stays valid.
    std::thread([this] { Run(); }).detach();
  }

  bool AddListener(int fd, WindowHandle window) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (epollFd_ < 0) return false;
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = fd;
    if (epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &ev) != 0) return false;
    conns_[fd] = Connection{true, window, {}, 0};
    return true;
  }

  void RemoveListener(int fd) {
    std::lock_guard<std::mutex> lock(mutex_);
    epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd, nullptr);
    conns_.erase(fd);
    // The listener is closed under the lock. An event already returned for it then finds no entry
    // in Handle and is ignored.
    close(fd);
  }

 private:
  void Run() {
    epoll_event events[16];
    for (;;) {
      // The one-second timeout makes DropStalled run about once a second even when no events
      // arrive.
      int n = epoll_wait(epollFd_, events, 16, 1000);
      std::lock_guard<std::mutex> lock(mutex_);
      for (int i = 0; i < n; ++i) Handle(events[i].data.fd);
      DropStalled();
    }
  }

  void Handle(int fd) {
    auto it = conns_.find(fd);
    if (it == conns_.end()) return;  // closed since the event
    if (it->second.listener) {
      Accept(fd, it->second.window);
    } else {
      Read(fd, it->second);
    }
  }

  // Accepts until accept4 fails, usually with EAGAIN on the non-blocking listener. Accepted
  // sockets are non-blocking as well, so Read never blocks the server thread.
  void Accept(int listenFd, WindowHandle window) {
    for (;;) {
      int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) return;
      ucred cred{};
      socklen_t len = sizeof cred;
      // A peer whose effective user id differs from this process's is closed without being read.
      if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != geteuid()) {
        std::fprintf(stderr, "window: refused a connection from user %u (process %d)\n",
                     static_cast<unsigned>(cred.uid), static_cast<int>(cred.pid));
        close(fd);
        continue;
      }
      if (conns_.size() >= kMaxConnections) {
        std::fprintf(stderr, "window: too many pending messages; connection refused\n");
        close(fd);
        continue;
      }
      epoll_event ev{};
      ev.events = EPOLLIN;
      ev.data.fd = fd;
      if (epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &ev) != 0) {
        close(fd);
        continue;
      }
      conns_[fd] = Connection{false, window, {}, SteadyMs()};
    }
  }

  void Drop(int fd) {
    epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd, nullptr);
    conns_.erase(fd);
    close(fd);
  }

  // Reads until EAGAIN, appending to the connection's buffer. It stops early once the buffer
  // exceeds the largest valid request, so the size check below drops the connection.
  void Read(int fd, Connection& conn) {
    char buffer[65536];
    for (;;) {
      ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n > 0) {
        conn.data.append(buffer, static_cast<size_t>(n));
        // The limit is the 56-byte header plus 64 MiB of copy data.
        if (conn.data.size() > sizeof(WireRequest) + kMaxCopyBytes) break;
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) break;
      Drop(fd);  // closed (a liveness probe) or failed
      return;
    }
    // With less than a full header, nothing is checked yet; the next readiness event continues the
    // read.
    if (conn.data.size() < sizeof(WireRequest)) return;
    WireRequest request;
    std::memcpy(&request, conn.data.data(), sizeof request);
    bool valid = request.magic == kWireMagic && (request.kind == kWireSend || request.kind == kWirePost) &&
                 request.copySize <= kMaxCopyBytes && (request.hasCopy || request.copySize == 0) &&
                 !(request.kind == kWirePost && request.hasCopy) &&
                 // WM_COPYDATA's lParam is made here from the bytes; a bare
                 // number from a peer would be taken for a pointer.
                 (request.message == WM_COPYDATA) == (request.hasCopy != 0);
    // Bytes beyond the header plus copySize mean the peer sent more than one request, so the
    // connection is dropped.
    if (!valid || conn.data.size() > sizeof request + request.copySize) {
      std::fprintf(stderr, "window: malformed message request dropped\n");
      Drop(fd);
      return;
    }
    if (conn.data.size() < sizeof request + request.copySize) return;  // more to come

    WindowHandle window = conn.window;
    // The socket leaves the epoll set but stays open, because a sent message's answer is written
    // on it later.
    epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd, nullptr);
    QueueItem item;
    item.window = window;
    item.message = request.message;
    item.wParam = static_cast<WParam>(request.wParam);
    item.lParam = static_cast<LParam>(request.lParam);
    item.hasCopy = request.hasCopy != 0;
    item.copyKind = static_cast<uintptr_t>(request.copyKind);
    // The copy bytes are everything after the 56-byte header; their length already equals
    // copySize.
    item.copyBytes = conn.data.substr(sizeof request);
    // Erasing the entry keeps DropStalled from closing the socket while the owner thread handles
    // the item.
    conns_.erase(fd);

    // The handle named in the request must equal the window whose socket received it; otherwise
    // the request is treated as having no window.
    std::shared_ptr<WindowRecord> record = request.window == window ? LocalWindow(window) : nullptr;
    if (request.kind == kWireSend) {
      item.sent = true;
      item.replyFd = fd;  // the owner thread answers and closes
      if (record) {
        record->owner->Enqueue(std::move(item));
      } else {
        // No such window: the sender is answered as not handled on replyFd.
        CompleteItem(item, false, 0);
      }
      return;
    }
    // A post is acknowledged once queued, so a sender's posts keep their order.
    WireReply reply;
    // Enqueue fails when the owner thread has ended, and the post is then reported as having no
    // window.
    reply.status = record && record->owner->Enqueue(std::move(item)) ? kWireHandled : kWireNoWindow;
    send(fd, &reply, sizeof reply, MSG_NOSIGNAL);
    close(fd);
  }

  // Collects first and drops afterwards, because Drop erases from conns_. Example: opened at 1000
  // and now at 11001 gives 10001, which exceeds 10000, so the connection is dropped.
  void DropStalled() {
    uint64_t now = SteadyMs();
    std::vector<int> stalled;
    for (auto& [fd, conn] : conns_) {
      if (!conn.listener && now - conn.opened > kRequestTimeoutMs) stalled.push_back(fd);
    }
    for (int fd : stalled) Drop(fd);
  }

  int epollFd_ = -1;
  std::mutex mutex_;
  std::map<int, Connection> conns_;
};

Server& TheServer() {
  static Server* server = new Server;  // lives as long as the process
  return *server;
}

// The path must fit in sun_path together with its terminating NUL, so a path of sun_path's full
// size is refused.
bool FillAddress(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

bool WriteEntry(const std::string& infoPath, const std::string& className, const std::string& title) {
  std::string body = className + '\0' + title + '\0';
  std::string tmp = infoPath + ".tmp";
  // Writes to a .tmp file and then renames it, so a reader sees either the old entry or the new
  // one in full. O_NOFOLLOW refuses a symbolic link at the temporary path.
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  bool ok = write(fd, body.data(), body.size()) == static_cast<ssize_t>(body.size());
  // A failing close also counts as a failed write.
  ok = close(fd) == 0 && ok;
  if (ok && rename(tmp.c_str(), infoPath.c_str()) == 0) return true;
  unlink(tmp.c_str());
  return false;
}

// The owner of the peer's socket must be this user (a planted socket of
// another user never receives our messages).
bool PeerIsSameUser(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == geteuid();
}

// Connects to the window's socket; -1 when it is gone (errno ENOENT /
// ECONNREFUSED) or belongs to another user.
int ConnectTo(const std::string& socketPath, uint64_t deadline) {
  sockaddr_un addr;
  if (!FillAddress(socketPath, addr)) return -1;
  for (;;) {
    // A fresh socket is made for each attempt, since the failed one is closed. On a non-blocking
    // Unix socket, a full backlog shows up as EAGAIN.
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      if (PeerIsSameUser(fd)) return fd;
      std::fprintf(stderr, "window: %s belongs to another user; not used\n", socketPath.c_str());
      close(fd);
      errno = EACCES;
      return -1;
    }
    int err = errno;
    close(fd);
    // A full backlog: the owner is busy accepting; try again shortly.
    if (err != EAGAIN || (deadline && SteadyMs() >= deadline)) {
      errno = err;
      return -1;
    }
    // Sleeps two milliseconds before the next attempt.
    poll(nullptr, 0, 2);
  }
}

std::string SocketPathOf(WindowHandle handle) {
  std::string folder = RuntimeFolder();
  // Empty when there is no runtime folder. Callers then report failure.
  return folder.empty() ? std::string() : WindowFileBase(folder, handle) + ".sock";
}

}  // namespace

std::string WindowFileBase(const std::string& folder, WindowHandle handle) {
  char name[32];
  // The handle is written as 16 zero-padded hex digits. Example: 0x000004d200000010 gives
  // "/w000004d200000010", so every entry name has 21 characters.
  std::snprintf(name, sizeof name, "/w%016llx", static_cast<unsigned long long>(handle));
  return folder + name;
}

bool PublishWindow(WindowRecord& record) {
  std::string folder = RuntimeFolder();
  if (folder.empty()) return false;
  std::string base = WindowFileBase(folder, record.handle);
  record.socketPath = base + ".sock";
  record.infoPath = base + ".win";
  sockaddr_un addr;
  if (!FillAddress(record.socketPath, addr)) {
    std::fprintf(stderr, "window: socket path too long: %s\n", record.socketPath.c_str());
    return false;
  }
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // A leftover socket file at this path would make bind fail, so it is removed first.
  unlink(record.socketPath.c_str());
  // The socket file is limited to owner read and write, and up to 64 connections may wait to be
  // accepted.
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      chmod(record.socketPath.c_str(), 0600) != 0 || listen(fd, 64) != 0) {
    std::fprintf(stderr, "window: cannot listen on %s (errno %d)\n", record.socketPath.c_str(), errno);
    close(fd);
    unlink(record.socketPath.c_str());
    return false;
  }
  // The entry appears only once the socket listens, so a found window answers.
  if (!TheServer().AddListener(fd, record.handle) ||
      !WriteEntry(record.infoPath, record.className, record.title)) {
    std::fprintf(stderr, "window: cannot register %s (errno %d)\n", record.infoPath.c_str(), errno);
    TheServer().RemoveListener(fd);
    unlink(record.socketPath.c_str());
    return false;
  }
  // listenFd is set only on success. UnpublishWindow and RewriteWindowEntry read it as the
  // published flag.
  record.listenFd = fd;
  return true;
}

void UnpublishWindow(WindowRecord& record) {
  // The entry is removed first, so searches stop finding the window; then the listener is closed
  // and the socket file removed.
  if (record.listenFd < 0) return;
  unlink(record.infoPath.c_str());
  TheServer().RemoveListener(record.listenFd);
  unlink(record.socketPath.c_str());
  record.listenFd = -1;
}

bool RewriteWindowEntry(const WindowRecord& record) {
  return record.listenFd >= 0 && WriteEntry(record.infoPath, record.className, record.title);
}

bool RemoteDeliver(WindowHandle window, WireKind kind, uint32_t message, WParam wParam, LParam lParam,
                   const CopyDataStruct* copy, uint64_t deadline, LResult* result) {
  *result = 0;
  // The socket path is derived from the handle alone, so any handle whose process published it can
  // be reached.
  std::string path = SocketPathOf(window);
  if (path.empty()) return false;
  // Sizes are checked before anything is sent. Null data with a nonzero size is refused.
  if (copy && (copy->cbData > kMaxCopyBytes || (copy->cbData && !copy->lpData))) {
    errno = EINVAL;
    return false;
  }
  WireRequest request;
  request.kind = kind;
  request.window = window;
  request.message = message;
  request.wParam = wParam;
  request.lParam = copy ? 0 : lParam;  // a pointer means nothing over there
  if (copy) {
    request.hasCopy = 1;
    request.copyKind = copy->dwData;
    request.copySize = copy->cbData;
  }
  // Header bytes followed by the copy bytes, the layout the server's Read expects.
  std::string out(reinterpret_cast<const char*>(&request), sizeof request);
  if (copy && copy->cbData) out.append(static_cast<const char*>(copy->lpData), copy->cbData);

  int fd = ConnectTo(path, deadline);
  if (fd < 0) return false;
  size_t sent = 0;
  std::string in;
  bool closed = false;
  // Writes the request and reads the answer; while it waits for the answer
  // to a sent message this thread keeps handling what is sent to its own
  // windows.
  auto finished = [&] { return closed || in.size() >= sizeof(WireReply); };
  while (!finished()) {
    // All of the request is written before any reading, one direction per round.
    short events = sent < out.size() ? POLLOUT : POLLIN;
    short ready = 0;
    if (kind == kWireSend) {
      // WaitServingSent returns false at the deadline. Otherwise ready holds this socket's
      // readiness, unless finished already turned true while it served sent messages.
      if (!WaitServingSent(finished, deadline, fd, events, &ready)) break;
      if (finished()) break;
    } else {
      // A post handles nothing meanwhile: the answer comes from the peer's
      // server thread, which never waits for anyone.
      pollfd p{fd, events, 0};
      uint64_t now = SteadyMs();
      // Posts always carry a nonzero deadline: PostMessage passes now plus 5000.
      if (now >= deadline || poll(&p, 1, static_cast<int>(deadline - now)) <= 0) break;
      ready = p.revents;
    }
    if (ready & POLLOUT) {
      ssize_t n = send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
      if (n > 0) sent += static_cast<size_t>(n);
      if (n < 0 && errno != EAGAIN && errno != EINTR) closed = true;
    } else if (ready & (POLLIN | POLLHUP | POLLERR)) {
      char buffer[64];
      ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n > 0) in.append(buffer, static_cast<size_t>(n));
      // recv returning 0 means the peer closed.
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) closed = true;
    }
  }
  close(fd);
  // Example: 10 reply bytes and then a close gives ECONNRESET; no full reply by the deadline gives
  // ETIMEDOUT.
  if (in.size() < sizeof(WireReply)) {
    errno = closed ? ECONNRESET : ETIMEDOUT;
    return false;
  }
  WireReply reply;
  std::memcpy(&reply, in.data(), sizeof reply);
  // kWireNoWindow, or a reply without the magic value, is reported as ENOENT.
  if (reply.magic != kWireMagic || reply.status != kWireHandled) {
    errno = ENOENT;
    return false;
  }
  *result = static_cast<LResult>(reply.result);
  return true;
}

bool RemoteWindowAlive(WindowHandle handle) {
  std::string path = SocketPathOf(handle);
  if (path.empty()) return false;
  // Connecting alone proves the window listens. The server sees this close with no data and drops
  // the connection.
  int fd = ConnectTo(path, SteadyMs() + 1000);
  if (fd < 0) return false;
  close(fd);
  return true;
}

WindowHandle FindRemoteWindow(const char* className, const char* title) {
  std::string folder = RuntimeFolder();
  if (folder.empty()) return 0;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return 0;
  std::vector<std::string> names;
  while (dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    // Keeps only names of the form 'w', 16 hex digits, ".win": 21 characters.
    if (name.size() == 21 && name[0] == 'w' && name.compare(17, 4, ".win") == 0) names.push_back(name);
  }
  closedir(dir);
  // The hex fields all have the same width, so sorted order is handle order and the lowest
  // matching handle wins.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    WindowHandle handle = std::strtoull(name.substr(1, 16).c_str(), nullptr, 16);
    if (handle == 0 || IsLocalHandle(handle)) continue;  // ours are in the registry
    std::string infoPath = folder + "/" + name;
    int fd = open(infoPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    struct stat st {};
    char buffer[4096];
    // Only a regular file owned by this user is read, and only its first 4096 bytes.
    ssize_t n = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid()
                    ? read(fd, buffer, sizeof buffer)
                    : -1;
    close(fd);
    if (n <= 0) continue;
    std::string body(buffer, static_cast<size_t>(n));
    size_t first = body.find('\0');
    // Example: "Cls\0Ttl\0" has its first NUL at 3, giving cls "Cls" and ttl from 4 with length 8
    // - 3 - 2 = 3, which is "Ttl".
    if (first == std::string::npos || body.back() != '\0') continue;
    std::string cls = body.substr(0, first);
    std::string ttl = body.substr(first + 1, body.size() - first - 2);
    if (!MatchesNoCase(className, cls) || !MatchesNoCase(title, ttl)) continue;
    std::string socketPath = WindowFileBase(folder, handle) + ".sock";
    // Probed before it is returned, so a found window is one that was listening.
    int probe = ConnectTo(socketPath, SteadyMs() + 1000);
    if (probe >= 0) {
      close(probe);
      return handle;
    }
    if (errno == ECONNREFUSED || errno == ENOENT) {
      // Its process died without taking the entry away.
      unlink(infoPath.c_str());
      unlink(socketPath.c_str());
    }
  }
  return 0;
}

}  // namespace platform::detail
