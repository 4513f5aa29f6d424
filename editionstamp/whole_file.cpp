/*
 * POSIX versions of the tool's two file operations. ReadWholeFile opens without blocking, accepts
 * only a regular file within maxBytes, and reads it to the end in 64 KiB chunks. ReplaceFile
 * writes a temporary beside the resolved target, carries over its permission bits and, where
 * allowed, its owner, then syncs it, renames it over the target and syncs the folder.
 * FileDescriptor closes whatever descriptor is still held when its scope ends.
 */
#include "editionstamp/whole_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace editionstamp {
namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Sets fd_ to -1 before closing so the destructor cannot close the same descriptor twice;
  // reports whether close succeeded.
  bool Close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// Loops because write may store fewer bytes than asked; a zero-byte write counts as failure so the
// loop cannot spin.
bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// "a/b" gives "a", "/b" gives "/", and a bare "b" gives ".".
std::string Folder(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t maxBytes) {
  // Non-blocking, so that a pipe put in the file's place cannot stall the run.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat st;
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) return std::nullopt;
  std::string bytes;
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    bytes.append(buffer.data(), static_cast<std::size_t>(n));
    if (bytes.size() > maxBytes) return std::nullopt;  // grew while being read
  }
  return bytes;
}

bool ReplaceFile(const std::string& path, const std::string& bytes) {
  std::string target = path;
  // realpath fails for a missing target, which is then created under the name as given.
  if (char* resolved = ::realpath(path.c_str(), nullptr)) {
    target = resolved;
    std::free(resolved);
  }
  std::string folder = Folder(target);
  std::string temp = target + ".XXXXXX";
  FileDescriptor fd(::mkstemp(temp.data()));
  if (fd.get() < 0) return false;
  struct stat st;
  bool ok = WriteAll(fd.get(), bytes);
  if (ok && ::stat(target.c_str(), &st) == 0) {
    ok = ::fchmod(fd.get(), st.st_mode & 07777) == 0;
    if (::fchown(fd.get(), st.st_uid, st.st_gid) != 0) {
      // Only root may give the file away; the content matters more.
    }
  }
  ok = ok && ::fsync(fd.get()) == 0;
  // Close runs even after an earlier failure, and a failed close fails the replacement because it
  // can report lost writes.
  ok = fd.Close() && ok;
  ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());  // makes the rename itself durable
  return true;
}

}  // namespace editionstamp
