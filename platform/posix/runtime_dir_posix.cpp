#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/error.h"
#include "platform/runtime_dir.h"

namespace platform {
namespace {

// Makes the folder when missing; true when it is ours and closed to others.
bool EnsurePrivateFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 0022) != 0) {
    std::fprintf(stderr, "runtime folder %s is not a private folder of this user; not used\n", path.c_str());
    errno = EACCES;
    return false;
  }
  return true;
}

}  // namespace

std::string RuntimeFolder() {
  // Looked up on every call: cheap, and tests move it between cases.
  const char* xdg = getenv("XDG_RUNTIME_DIR");
  std::string folder;
  if (xdg && *xdg) {
    folder = std::string(xdg) + "/vesk-launcher";
  } else {
    const char* tmp = getenv("TMPDIR");
    folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/vesk-launcher-" + std::to_string(geteuid());
  }
  return EnsurePrivateFolder(folder) ? folder : std::string();
}

}  // namespace platform
