#include <fcntl.h>
#include <unistd.h>

#include "platform/elevation.h"
#include "platform/fs.h"
#include "platform/path.h"

namespace platform {

bool CanWriteFolder(const std::string& folder) {
  std::string native = ToNativePath(folder.empty() ? "." : folder);
  // The effective user decides, as the process writes with it.
  return faccessat(AT_FDCWD, native.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool IsElevated() {
  std::string program = fs::ProgramPath();
  size_t slash = program.find_last_of('\\');
  return CanWriteFolder(slash == std::string::npos ? std::string(".") : program.substr(0, slash + 1));
}

}  // namespace platform
