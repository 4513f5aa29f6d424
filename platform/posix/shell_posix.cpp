/*
 * Opens documents and addresses through an xdg-open found on PATH, and starts programs, waiting
 * for neither. Each start goes through a Process that is destroyed at once; its Close hands the
 * child to a background reaper.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/path.h"
#include "platform/process.h"
#include "platform/shell.h"

namespace platform {
namespace {

// The shell does not wait for what it starts.
bool StartDetached(const std::string& program, const std::vector<std::string>& args) {
  Process process;
  return process.Start(program, args);
}

// An unset PATH finds nothing, and empty entries are skipped rather than meaning the working
// folder.
std::string FindOnPath(const char* name) {
  const char* path = getenv("PATH");
  std::string dirs = path ? path : "";
  size_t pos = 0;
  while (pos <= dirs.size()) {
    size_t end = dirs.find(':', pos);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(pos, end - pos) + "/" + name;
    if (end > pos && access(candidate.c_str(), X_OK) == 0) return candidate;
    pos = end + 1;
  }
  return {};
}

}  // namespace

bool ShellOpen(const std::string& target) {
  std::string opener = FindOnPath("xdg-open");
  if (opener.empty()) {
    std::fprintf(stderr, "shell: no xdg-open to open %s\n", target.c_str());
    errno = ENOENT;
    return false;
  }
  // A document is handed over as a system path; an address as it is.
  bool address = target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0;
  // The opener is turned back into program-path form because Start resolves its program through
  // ToNativePath again.
  return StartDetached(FromNativePath(opener), {address ? target : ToNativePath(target)});
}

bool ShellExecuteOpen(const std::string& file, const std::string& parameters, bool hidden) {
  (void)hidden;
  std::string program = ResolveProgram(file);
  if (!program.empty()) return StartDetached(FromNativePath(program), SplitCommandLine(parameters));
  struct stat st {};
  // A file that exists but does not resolve as a program is passed to ShellOpen; anything else
  // fails with ENOENT.
  if (stat(ToNativePath(file).c_str(), &st) == 0) return ShellOpen(file);
  errno = ENOENT;
  return false;
}

}  // namespace platform
