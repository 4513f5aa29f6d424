/*
 * Implements the platform file layer on POSIX: path queries, attribute changes, copies, moves,
 * deletions, folder listings, containment checks, whole-file reads and writes, and a File type
 * over a descriptor. Functions that take a path first turn it into a system path with ToNativePath
 * and report failure as false or -1, usually with errno set. A regular file with no write bit at
 * all is treated as carrying a read-only attribute, and writes, deletes and opens for writing
 * refuse it with EACCES. Most calls that create, rename or remove an entry keep an
 * internal::FolderEntryChange alive across the system call so the folder memory behind
 * ToNativePath stays current. Files that this layer creates are given execute bits when their
 * content starts like a program.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/fs.h"
#include "platform/path.h"
#include "platform/posix/path_cache_posix.h"

namespace platform::fs {
namespace {

// A regular file with none of these bits set counts as read-only everywhere below; folders are
// never treated that way.
constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

// File keeps its descriptor in a field wide enough for a Windows handle.
int Fd(intptr_t handle) { return static_cast<int>(handle); }

// stat follows links, so a link reports on its target, and a dangling link gives false as a
// missing entry would.
bool StatNative(const std::string& native, struct stat& st) { return ::stat(native.c_str(), &st) == 0; }

// Only a regular file can be read-only here; a folder or a missing path gives false, so callers go
// on and let the following system call report its own error.
bool IsReadOnlyNative(const std::string& native) {
  struct stat st {};
  return StatNative(native, st) && S_ISREG(st.st_mode) && (st.st_mode & kWriteBits) == 0;
}

// The umask can only be read by setting it, so it is set to 0 and the old mask is put straight
// back.
mode_t CurrentUmask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// A new file that holds a program or a script gets execute bits wherever it
// has read bits (limited by the umask), as an installed program would.
void MakeExecutableIfProgram(int fd) {
  unsigned char head[4] = {};
  // pread reads at offset 0 without moving the descriptor's position; a file shorter than the
  // header gives a small n.
  ssize_t n = pread(fd, head, sizeof head, 0);
  bool elf = n >= 4 && head[0] == 0x7f && head[1] == 'E' && head[2] == 'L' && head[3] == 'F';
  bool script = n >= 2 && head[0] == '#' && head[1] == '!';
  // Files that are empty, shorter than the signature, unreadable or without either header are left
  // unchanged.
  if (!elf && !script) return;
  struct stat st {};
  if (fstat(fd, &st) != 0) return;
  mode_t exec = 0;
  if (st.st_mode & S_IRUSR) exec |= S_IXUSR;
  if (st.st_mode & S_IRGRP) exec |= S_IXGRP;
  if (st.st_mode & S_IROTH) exec |= S_IXOTH;
  // Masking with 07777 drops the file-type bits of st_mode. Example: mode 0644 with umask 022
  // gives exec 0111, which the mask keeps, so the result is 0755; with umask 077 only 0100
  // survives and the result is 0744.
  fchmod(fd, (st.st_mode | (exec & ~CurrentUmask())) & 07777);
}

}  // namespace

bool Exists(const std::string& path) {
  struct stat st {};
  return StatNative(ToNativePath(path), st);
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return StatNative(ToNativePath(path), st) && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path) {
  struct stat st {};
  return StatNative(ToNativePath(path), st) && S_ISREG(st.st_mode);
}

bool IsLink(const std::string& path) {
  struct stat st {};
  // lstat looks at the entry itself, so this is true even for a link whose target is gone.
  return ::lstat(ToNativePath(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

int64_t FileSize(const std::string& path) {
  struct stat st {};
  if (!StatNative(ToNativePath(path), st)) return -1;
  // Anything that is not a regular file, a device included, is reported with EISDIR.
  if (!S_ISREG(st.st_mode)) {
    errno = EISDIR;
    return -1;
  }
  return static_cast<int64_t>(st.st_size);
}

bool IsReadOnly(const std::string& path) { return IsReadOnlyNative(ToNativePath(path)); }

bool SetReadOnly(const std::string& path, bool readOnly) {
  std::string native = ToNativePath(path);
  struct stat st {};
  if (!StatNative(native, st)) return false;
  mode_t mode = st.st_mode & 07777;
  // Clearing removes all three write bits, but setting adds only the owner's: 0444 becomes 0644,
  // not 0666. Folders are changed too, since there is no regular-file check.
  mode = readOnly ? (mode & ~kWriteBits) : (mode | S_IWUSR);
  return ::chmod(native.c_str(), mode) == 0;
}

bool SetNormal(const std::string& path) { return SetReadOnly(path, false); }

// Only whole seconds are kept; the nanosecond part of the time is dropped.
bool GetModifiedTime(const std::string& path, int64_t& unixSeconds) {
  struct stat st {};
  if (!StatNative(ToNativePath(path), st)) return false;
  unixSeconds = static_cast<int64_t>(st.st_mtime);
  return true;
}

bool SetModifiedTime(const std::string& path, int64_t unixSeconds) {
  // UTIME_OMIT leaves the access time as it is; flag 0 makes utimensat follow a link to its
  // target.
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(unixSeconds);
  times[1].tv_nsec = 0;
  return utimensat(AT_FDCWD, ToNativePath(path).c_str(), times, 0) == 0;
}

bool CreateDir(const std::string& path) {
  const std::string native = ToNativePath(path);
  internal::FolderEntryChange change(native);
  // The mode 0777 is narrowed by the umask; an existing entry fails with EEXIST, and a missing
  // parent fails as well.
  return ::mkdir(native.c_str(), 0777) == 0;
}

bool CreateDirs(const std::string& path) {
  std::string native = ToNativePath(path);
  if (native.empty()) return true;
  // Creates each prefix that ends before a slash, and then the whole path: "a/b/c" gives "a",
  // "a/b", "a/b/c". Starting at 1 keeps a leading "/" from producing an empty prefix.
  for (size_t i = 1; i <= native.size(); ++i) {
    if (i == native.size() || native[i] == '/') {
      std::string prefix = native.substr(0, i);
      internal::FolderEntryChange change(prefix);
      if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
  }
  struct stat st {};
  // EEXIST is accepted at every level, even when a file has the name, so only this final stat
  // shows whether the whole path is a folder.
  if (StatNative(native, st) && S_ISDIR(st.st_mode)) return true;
  errno = ENOTDIR;
  return false;
}

bool CopyFile(const std::string& from, const std::string& to, bool failIfExists) {
  File in;
  // The source is opened first, so a missing source fails before the target is touched.
  if (!in.Open(from, File::Mode::Read)) return false;
  std::string nativeTo = ToNativePath(to);
  struct stat st {};
  bool targetExists = StatNative(nativeTo, st);
  if (targetExists && failIfExists) {
    errno = EEXIST;
    return false;
  }
  // A read-only target is refused even when failIfExists is false.
  if (targetExists && IsReadOnlyNative(nativeTo)) {
    errno = EACCES;
    return false;
  }
  File out;
  // Write mode truncates an existing target and keeps its permissions; a new target gets 0666
  // narrowed by the umask, not the source's mode.
  if (!out.Open(to, File::Mode::Write)) return false;
  static constexpr size_t kChunk = 1 << 20;
  std::string buffer(kChunk, '\0');
  for (;;) {
    int64_t n = in.Read(buffer.data(), kChunk);
    // A read or write failure returns at once and leaves whatever was already written in the
    // target.
    if (n < 0) return false;
    if (n == 0) break;
    if (!out.Write(buffer.data(), static_cast<uint64_t>(n))) return false;
  }
  // The result of Close is the result of the copy, so an error reported at close still counts as
  // failure.
  return out.Close();
}

bool MoveFile(const std::string& from, const std::string& to) {
  std::string nativeFrom = ToNativePath(from);
  std::string nativeTo = ToNativePath(to);
  internal::FolderEntryChange leaving(nativeFrom), arriving(nativeTo);
  struct stat target {};
  // A read-only regular target is refused. Otherwise the moving file first takes the target's
  // permission bits.
  if (StatNative(nativeTo, target) && S_ISREG(target.st_mode)) {
    if ((target.st_mode & kWriteBits) == 0) {
      errno = EACCES;
      return false;
    }
    // The file that takes another's place keeps that file's permissions.
    ::chmod(nativeFrom.c_str(), target.st_mode & 07777);
  }
  if (::rename(nativeFrom.c_str(), nativeTo.c_str()) == 0) return true;
  // rename reports EXDEV when the two names are on different file systems; only then are the
  // contents copied and the source unlinked. If that unlink fails, both files remain and false is
  // returned.
  if (errno != EXDEV) return false;
  if (!CopyFile(from, to, false)) return false;
  return ::unlink(nativeFrom.c_str()) == 0;
}

bool ReplaceWith(const std::string& from, const std::string& to) {
  std::string nativeTo = ToNativePath(to);
  // Unlike MoveFile, the replacing file keeps its own permissions and there is no fallback across
  // file systems.
  if (IsReadOnlyNative(nativeTo)) {
    errno = EACCES;
    return false;
  }
  const std::string nativeFrom = ToNativePath(from);
  internal::FolderEntryChange leaving(nativeFrom), arriving(nativeTo);
  return ::rename(nativeFrom.c_str(), nativeTo.c_str()) == 0;
}

bool HardLink(const std::string& existing, const std::string& link) {
  // link fails with EEXIST when the new name is taken, and the two names must be on one file
  // system.
  return ::link(ToNativePath(existing).c_str(), ToNativePath(link).c_str()) == 0;
}

bool DeleteFile(const std::string& path) {
  std::string native = ToNativePath(path);
  internal::FolderEntryChange change(native);
  // A link is removed whatever the file it names allows.
  struct stat own {};
  // lstat sees the link itself, and unlink removes the link, not its target.
  if (::lstat(native.c_str(), &own) == 0 && S_ISLNK(own.st_mode)) return ::unlink(native.c_str()) == 0;
  if (IsReadOnlyNative(native)) {
    errno = EACCES;
    return false;
  }
  // unlink does not remove folders; RemoveDir and DeleteTree do.
  return ::unlink(native.c_str()) == 0;
}

bool DeleteTree(const std::string& path) {
  std::error_code ec;
  const std::string native = ToNativePath(path);
  internal::FolderEntryChange change(native);
  // remove_all removes links without following them, reports no error for a missing path, and does
  // not look at the read-only attribute.
  std::filesystem::remove_all(native, ec);
  if (ec) errno = ec.value();
  return !ec;
}

bool RemoveDir(const std::string& path) {
  const std::string native = ToNativePath(path);
  internal::FolderEntryChange change(native);
  // rmdir removes only an empty folder.
  return ::rmdir(native.c_str()) == 0;
}

bool ListDir(const std::string& path, std::vector<DirEntry>& entries) {
  entries.clear();
  std::string native = ToNativePath(path);
  // An empty path lists the current folder.
  if (native.empty()) native = ".";
  DIR* d = opendir(native.c_str());
  if (!d) return false;
  while (struct dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    std::string full = native + "/" + e->d_name;
    struct stat st {};
    if (::stat(full.c_str(), &st) != 0) continue;  // dangling link or gone meanwhile
    struct stat own {};
    DirEntry entry;
    // The other fields come from stat and describe the link's target, so a link to a folder has
    // both isLink and isDirectory set.
    entry.isLink = ::lstat(full.c_str(), &own) == 0 && S_ISLNK(own.st_mode);
    entry.name = FromNativePath(e->d_name);
    entry.isDirectory = S_ISDIR(st.st_mode);
    // Only regular files report a size; folders and other kinds report 0.
    entry.size = S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
    entry.modified = static_cast<int64_t>(st.st_mtime);
    // Entries come in the order readdir returns them, unsorted.
    entries.push_back(std::move(entry));
  }
  closedir(d);
  return true;
}

namespace {

// The real path of an existing entry, links resolved; empty when it cannot be.
std::string RealPath(const std::string& native) {
  char buffer[PATH_MAX];
  return ::realpath(native.c_str(), buffer) ? std::string(buffer) : std::string();
}

}  // namespace

// Resolves the root and the existing part of `path` to real paths, links included, and applies the
// missing levels by text. Example: path "/data/new/../x" where only "/data" exists and is really
// "/srv/data": missing holds "x", "..", "new"; replayed in reverse they give "/srv/data/new",
// "/srv/data", "/srv/data/x".
bool StaysInside(const std::string& path, const std::string& root) {
  std::string nativeRoot = ToNativePath(root);
  const std::string realRoot = RealPath(nativeRoot.empty() ? "." : nativeRoot);
  std::string existing = ToNativePath(path);
  // A root that cannot be resolved, or an empty path, is never inside.
  if (realRoot.empty() || existing.empty()) return false;
  // Split off the levels that do not exist yet: only the rest can be a link.
  std::vector<std::string> missing;
  struct stat st {};
  // lstat, not stat, so a dangling link counts as existing; RealPath then fails on it below.
  while (::lstat(existing.c_str(), &st) != 0) {
    // Errors other than a missing level, such as EACCES, give false.
    if (errno != ENOENT && errno != ENOTDIR) return false;
    const size_t slash = existing.find_last_of('/');
    // A relative name with no slash left is itself missing, and resolution starts from the current
    // folder.
    if (slash == std::string::npos) {
      missing.push_back(existing);
      existing = ".";
      break;
    }
    missing.push_back(existing.substr(slash + 1));
    // A slash at index 0 means the parent is the root "/".
    existing = slash == 0 ? std::string("/") : existing.substr(0, slash);
  }
  // A dangling link leads nobody knows where.
  std::string resolved = RealPath(existing);
  if (resolved.empty()) return false;
  for (auto level = missing.rbegin(); level != missing.rend(); ++level) {
    // Empty levels come from doubled or trailing slashes; "." changes nothing.
    if (level->empty() || *level == ".") continue;
    if (*level == "..") {
      const size_t slash = resolved.find_last_of('/');
      // ".." climbs by text; from "/srv" or "/" the result is "/".
      resolved = slash == 0 ? std::string("/") : resolved.substr(0, slash);
      continue;
    }
    if (resolved.back() != '/') resolved += '/';
    resolved += *level;
  }
  // Every resolved absolute path lies under "/".
  if (realRoot == "/") return true;
  // The character after the prefix must be '/', so "/srv/data2" is not inside "/srv/data".
  return resolved == realRoot ||
         (resolved.size() > realRoot.size() && resolved.compare(0, realRoot.size(), realRoot) == 0 &&
          resolved[realRoot.size()] == '/');
}

std::string CurrentDir() {
  char buffer[PATH_MAX];
  // A failing getcwd, for instance on a path longer than PATH_MAX, gives an empty string.
  if (!getcwd(buffer, sizeof buffer)) return {};
  return FromNativePath(buffer);
}

bool SetCurrentDir(const std::string& path) { return ::chdir(ToNativePath(path).c_str()) == 0; }

std::string ProgramPath() {
  char buffer[PATH_MAX];
  // readlink does not add a terminator, so the returned length n bounds the string.
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  return FromNativePath(std::string(buffer, static_cast<size_t>(n)));
}

bool ReadWholeFile(const std::string& path, std::string& data, uint64_t maxBytes) {
  data.clear();
  File file;
  if (!file.Open(path, File::Mode::Read)) return false;
  // The size is taken once from the open file; a file that shrinks afterwards makes ReadExact fail
  // with EIO, and one that grows is read only up to this size.
  int64_t size = file.Size();
  if (size < 0) return false;
  if (static_cast<uint64_t>(size) > maxBytes) {
    errno = EFBIG;
    return false;
  }
  data.resize(static_cast<size_t>(size));
  if (!file.ReadExact(data.data(), data.size())) {
    // data is empty after every failure.
    data.clear();
    return false;
  }
  return true;
}

namespace {

// Writes all of `data` at the descriptor's position.
bool WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    // EINTR retries the same write; a partial write goes on from `done`, and a zero count counts
    // as failure so the loop cannot spin.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

// Writes into "<path>.writing", syncs it and renames it over the target, so a reader sees either
// the old content or the whole new content.
bool WriteFileAtomic(const std::string& path, const std::string& data) {
  std::string native = ToNativePath(path);
  struct stat target {};
  bool targetExists = StatNative(native, target);
  if (targetExists && S_ISREG(target.st_mode) && (target.st_mode & kWriteBits) == 0) {
    errno = EACCES;
    return false;
  }
  // A fixed name: a write cut short by a kill leaves this file, and the next
  // write of the same target takes it over instead of adding another.
  std::string tmpl = native + ".writing";
  internal::FolderEntryChange change(native), passing(tmpl);
  ::unlink(tmpl.c_str());
  // O_EXCL with O_NOFOLLOW after the unlink makes a fresh file and never follows a link at that
  // name; 0600 keeps the partial file to the owner until fchmod sets its final mode.
  int fd = ::open(tmpl.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, data);
  if (ok) {
    if (targetExists) {
      // A new file keeps the existing target's permission bits; a fresh one gets 0666 narrowed by
      // the umask and execute bits if it holds a program.
      fchmod(fd, target.st_mode & 07777);
    } else {
      fchmod(fd, 0666 & ~CurrentUmask());
      MakeExecutableIfProgram(fd);
    }
    // The data reaches the disk before the name points at it.
    ok = fsync(fd) == 0;
  }
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(tmpl.c_str(), native.c_str()) == 0) return true;
  // unlink may overwrite errno, so the error of the failed step is restored for the caller; the
  // temporary file is removed on every failure.
  int saved = errno;
  ::unlink(tmpl.c_str());
  errno = saved;
  return false;
}

// Creates `path` with mode 0600 narrowed by the umask and the data already in place, and fails
// with EEXIST when `path` exists, so an existing file is never replaced.
bool WritePrivateFile(const std::string& path, const std::string& data) {
  const std::string native = ToNativePath(path);
  const std::string tmpl = native + ".writing";
  internal::FolderEntryChange change(native), passing(tmpl);
  ::unlink(tmpl.c_str());
  // The umask cannot widen what open() is asked for, only narrow it.
  int fd = ::open(tmpl.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, data);
  if (ok) ok = fsync(fd) == 0;
  if (::close(fd) != 0) ok = false;
  // link() refuses an existing target, where rename() would replace it.
  if (ok) ok = ::link(tmpl.c_str(), native.c_str()) == 0;
  int saved = errno;
  ::unlink(tmpl.c_str());
  errno = saved;
  // The temporary name is removed in every case; after a successful link the data lives on under
  // `path` alone.
  return ok;
}

bool FreeBytes(const std::string& path, uint64_t& bytes) {
  struct statvfs st {};
  const std::string native = ToNativePath(path);
  if (::statvfs(native.empty() ? "." : native.c_str(), &st) != 0) return false;
  // f_bavail counts blocks available to unprivileged users: 1000 blocks of 4096 bytes give
  // 4,096,000.
  bytes = static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
  return true;
}

bool OthersHaveAccess(const std::string& path) {
  struct stat st {};
  // Any read, write or execute bit for group or others counts; the check follows links, and a
  // missing path gives false.
  return StatNative(ToNativePath(path), st) && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0;
}

std::FILE* OpenStdioFile(const std::string& path, const char* mode) {
  std::string native = ToNativePath(path);
  // Only the first character of the mode decides; a null mode counts as reading.
  bool writing = mode && mode[0] != 'r';
  if (writing && IsReadOnlyNative(native)) {
    errno = EACCES;
    return nullptr;
  }
  std::optional<internal::FolderEntryChange> change;
  if (writing) change.emplace(native);
  // The optional change is destroyed on return, after fopen, so the folder note covers the
  // creation.
  return std::fopen(native.c_str(), mode);
}

File::~File() { Close(); }

// The moved-from File gets -1, so its destructor's Close does nothing.
File::File(File&& other) noexcept : handle_(other.handle_), created_(other.created_) { other.handle_ = -1; }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    // The File's own descriptor is closed before the other's is taken.
    Close();
    handle_ = other.handle_;
    created_ = other.created_;
    other.handle_ = -1;
  }
  return *this;
}

bool File::Open(const std::string& path, Mode mode) {
  // An earlier file is closed first, so a failed Open leaves this File closed.
  Close();
  std::string native = ToNativePath(path);
  int flags = O_CLOEXEC;
  switch (mode) {
    case Mode::Read:
      flags |= O_RDONLY;
      break;
    case Mode::Write:
      flags |= O_RDWR | O_CREAT | O_TRUNC;
      break;  // read back by Close
    case Mode::Append:
      flags |= O_RDWR | O_CREAT | O_APPEND;
      break;
    case Mode::ReadWrite:
      flags |= O_RDWR;
      break;
    // Create opens an existing file without truncating it, or makes a new one.
    case Mode::Create:
      flags |= O_RDWR | O_CREAT;
      break;
  }
  struct stat st {};
  bool existed = StatNative(native, st);
  // Folders are refused in every mode, reading included.
  if (existed && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  if (existed && mode != Mode::Read && (st.st_mode & kWriteBits) == 0) {
    errno = EACCES;  // read-only attribute
    return false;
  }
  std::optional<internal::FolderEntryChange> change;
  if (!existed && mode != Mode::Read) change.emplace(native);
  // 0666 narrowed by the umask applies only when the file is created.
  handle_ = ::open(native.c_str(), flags, 0666);
  if (handle_ < 0) {
    handle_ = -1;
    return false;
  }
  // Close considers execute bits only for files this File created.
  created_ = !existed && mode != Mode::Read;
  return true;
}

int64_t File::Read(void* buffer, uint64_t size) {
  for (;;) {
    // Returns the bytes read, 0 at end of file and -1 on error, retrying after EINTR.
    ssize_t n = ::read(Fd(handle_), buffer, static_cast<size_t>(size));
    if (n < 0 && errno == EINTR) continue;
    return static_cast<int64_t>(n);
  }
}

bool File::ReadExact(void* buffer, uint64_t size) {
  char* p = static_cast<char*>(buffer);
  uint64_t done = 0;
  while (done < size) {
    int64_t n = Read(p + done, size - done);
    if (n <= 0) {
      // End of file before `size` bytes is reported as EIO.
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<uint64_t>(n);
  }
  return true;
}

bool File::Write(const void* data, uint64_t size) {
  const char* p = static_cast<const char*>(data);
  uint64_t done = 0;
  // Same retry rules as WriteAll.
  while (done < size) {
    ssize_t n = ::write(Fd(handle_), p + done, static_cast<size_t>(size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<uint64_t>(n);
  }
  return true;
}

// The offset counts from the start of the file; Tell gives -1 when lseek fails.
bool File::Seek(int64_t offset) { return ::lseek(Fd(handle_), static_cast<off_t>(offset), SEEK_SET) >= 0; }

bool File::SeekToEnd() { return ::lseek(Fd(handle_), 0, SEEK_END) >= 0; }

int64_t File::Tell() const { return static_cast<int64_t>(::lseek(Fd(handle_), 0, SEEK_CUR)); }

int64_t File::Size() const {
  struct stat st {};
  if (fstat(Fd(handle_), &st) != 0) return -1;
  // fstat reports the current size, writes made through this File included.
  return static_cast<int64_t>(st.st_size);
}

bool File::Truncate(int64_t size) { return ::ftruncate(Fd(handle_), static_cast<off_t>(size)) == 0; }

bool File::Flush() { return handle_ >= 0; }  // writes go straight to the system

bool File::Close() {
  if (handle_ < 0) return true;
  // Execute bits are set before close because fchmod needs the descriptor. The handle is reset
  // even when close fails.
  if (created_) MakeExecutableIfProgram(Fd(handle_));
  int rc = ::close(Fd(handle_));
  handle_ = -1;
  created_ = false;
  return rc == 0;
}

}  // namespace platform::fs
