#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/named_mutex.h"
#include "platform/runtime_dir.h"

namespace platform {
namespace {

// Any name becomes a safe file name: other bytes are written as %XX.
std::string LockFileName(const std::string& name) {
  std::string out = "mutex-";
  for (unsigned char c : name) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                 c == '_' || c == '.' || c == '{' || c == '}';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out + ".lock";
}

}  // namespace

NamedMutex::~NamedMutex() { Release(); }

NamedMutex::Result NamedMutex::Create(const std::string& name) {
  Release();
  std::string folder = RuntimeFolder();
  if (folder.empty()) return Result::Failed;
  std::string path = folder + "/" + LockFileName(name);
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    std::fprintf(stderr, "named mutex %s: cannot open %s (errno %d)\n", name.c_str(), path.c_str(), errno);
    return Result::Failed;
  }
  // flock locks belong to the open file, so a second open in this process
  // conflicts as well, and the kernel drops the lock when the holder dies.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    close(fd);
    errno = err;
    return err == EWOULDBLOCK ? Result::AlreadyExists : Result::Failed;
  }
  handle_ = fd;
  return Result::Created;
}

void NamedMutex::Release() {
  if (handle_ == kNone) return;
  int fd = static_cast<int>(handle_);
  flock(fd, LOCK_UN);
  close(fd);
  handle_ = kNone;
}

}  // namespace platform
