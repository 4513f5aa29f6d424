// Registered message numbers: a table of names in the runtime folder, one a
// line, shared by the user's processes under a file lock; a name's number is
// kFirstRegisteredMessage plus its line.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/posix/window_internal.h"
#include "platform/runtime_dir.h"
#include "platform/window.h"

namespace platform {
namespace {

// Keeps every number at or below 0xFFFF: the last allowed line index is 0xFFFF minus
// kFirstRegisteredMessage.
constexpr size_t kMaxNames = 0x10000 - kFirstRegisteredMessage;

std::string Lower(const std::string& s) {
  std::string out = s;
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

// Under an exclusive flock, the whole table is read and its complete lines are counted and
// compared without ASCII case; a missing name is written over any torn tail. Example: with
// "Alpha\nBeta\nGa" in the file, "beta" gets kFirstRegisteredMessage + 1, while "delta" truncates
// the file at offset 11 and becomes + 2. Returns 0 on any failure.
uint32_t LookUpOrAdd(const std::string& tablePath, const std::string& name) {
  int fd = open(tablePath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return 0;
  uint32_t number = 0;
  if (flock(fd, LOCK_EX) == 0) {
    std::string body;
    char buffer[8192];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) body.append(buffer, static_cast<size_t>(n));
    std::string wanted = Lower(name);
    size_t index = 0, pos = 0;
    while (pos < body.size()) {
      size_t end = body.find('\n', pos);
      if (end == std::string::npos) break;  // a torn last line is ignored
      if (Lower(body.substr(pos, end - pos)) == wanted) {
        number = static_cast<uint32_t>(kFirstRegisteredMessage + index);
        break;
      }
      ++index;
      pos = end + 1;
    }
    if (number == 0 && index < kMaxNames) {
      std::string line = name + '\n';
      if (ftruncate(fd, static_cast<off_t>(pos)) == 0 &&
          pwrite(fd, line.data(), line.size(), static_cast<off_t>(pos)) ==
              static_cast<ssize_t>(line.size())) {
        number = static_cast<uint32_t>(kFirstRegisteredMessage + index);
      }
    }
  }
  close(fd);  // also releases the lock
  return number;
}

}  // namespace

uint32_t RegisterWindowMessage(const std::string& name) {
  // The table holds one name per line, so a name containing a newline or a NUL is refused.
  if (name.empty() || name.find('\n') != std::string::npos || name.find('\0') != std::string::npos) {
    errno = EINVAL;
    return 0;
  }
  std::string folder = RuntimeFolder();
  if (folder.empty()) return 0;
  static std::mutex mutex;
  static std::map<std::string, uint32_t>* cache = new std::map<std::string, uint32_t>;
  // The folder is part of the key because RuntimeFolder is read anew on each call and may change.
  // Failures are not cached, so a later call tries the file again.
  std::string key = folder + '\n' + Lower(name);
  std::lock_guard<std::mutex> lock(mutex);
  auto it = cache->find(key);
  if (it != cache->end()) return it->second;
  uint32_t number = LookUpOrAdd(folder + "/messages", name);
  if (number == 0) {
    std::fprintf(stderr, "RegisterWindowMessage(%s) failed (errno %d)\n", name.c_str(), errno);
  } else {
    (*cache)[key] = number;
  }
  return number;
}

}  // namespace platform
