/*
 * Resolves a program name to an executable file and starts it with posix_spawn. Start keeps the
 * process id and, where the kernel offers pidfd_open, a descriptor that becomes readable when the
 * child exits. WaitForExit reaps the child with non-blocking waitpid calls, waits between them on
 * that descriptor or in short sleeps, and caches the exit code. Close runs from the destructor,
 * from a move and from each Start; it hands any unreaped child to a detached thread that collects
 * it.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/path.h"
#include "platform/process.h"

namespace platform {
namespace {

bool IsExecutableFile(const std::string& native) {
  struct stat st {};
  return stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(native.c_str(), X_OK) == 0;
}

bool EndsWithExe(const std::string& name) {
  return name.size() > 4 && NamesEqualNoCase(std::string_view(name).substr(name.size() - 4), ".exe");
}

std::string BaseName(const std::string& launcherPath) {
  size_t cut = launcherPath.find_last_of("\\/");
  return cut == std::string::npos ? launcherPath : launcherPath.substr(cut + 1);
}

// Returns the first PATH entry that holds a regular executable file of that name. Empty entries
// are skipped, and an unset or empty PATH falls back to the three standard folders.
std::string SearchPath(const std::string& name) {
  const char* path = getenv("PATH");
  std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t pos = 0;
  while (pos <= dirs.size()) {
    size_t end = dirs.find(':', pos);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(pos, end - pos);
    if (!dir.empty() && IsExecutableFile(dir + "/" + name)) return dir + "/" + name;
    pos = end + 1;
  }
  return {};
}

// Gives -1 when the syscall number is unknown at build time or the call fails, and WaitForExit
// then falls back to sleeping.
int PidfdOpen(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

}  // namespace

// Tries the name as given, then without a trailing ".exe", so "tools/pack.exe" finds "tools/pack".
// For one specific base name only, the listed native names are also searched on PATH in that
// order.
std::string ResolveProgram(const std::string& program) {
  if (program.empty()) return {};
  std::string native = ToNativePath(program);
  if (IsExecutableFile(native)) return native;
  if (EndsWithExe(program)) {
    std::string bare = ToNativePath(program.substr(0, program.size() - 4));
    if (IsExecutableFile(bare)) return bare;
    if (NamesEqualNoCase(BaseName(program), "7z.exe")) {
      for (const char* name : {"7z", "7za", "7zz"}) {
        std::string found = SearchPath(name);
        if (!found.empty()) return found;
      }
    }
  }
  return {};
}

Process::~Process() { Close(); }

Process::Process(Process&& other) noexcept { *this = std::move(other); }

Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    Close();
    pid_ = other.pid_;
    handle_ = other.handle_;
    reaped_ = other.reaped_;
    exitCode_ = other.exitCode_;
    // The moved-from object is left with no process and no descriptor, so its own Close does
    // nothing: the child is not reaped twice and its descriptor is not closed twice.
    other.pid_ = -1;
    other.handle_ = -1;
  }
  return *this;
}

void Process::Close() {
  if (pid_ > 0 && !reaped_) {
    // Nobody waits for it any more: collect its exit in the background, so
    // that no finished program lingers as a zombie.
    pid_t pid = pid_;
    try {
      std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    } catch (const std::system_error&) {
    }
  }
  if (handle_ >= 0) close(static_cast<int>(handle_));
  handle_ = -1;
  pid_ = -1;
  reaped_ = false;
}

bool Process::Start(const std::string& program, const std::vector<std::string>& args, bool hidden) {
  (void)hidden;  // programs here open no window unless asked to
  Close();
  std::string path = ResolveProgram(program);
  if (path.empty()) {
    errno = ENOENT;
    return false;
  }
  // argv points into these strings, so they must outlive the posix_spawn call; argv[0] is the
  // resolved path, not the name the caller gave.
  std::vector<std::string> argStore;
  argStore.push_back(path);
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  // posix_spawn starts the child without copying this process's address
  // space (a fork of the launcher, with Qt loaded, costs a millisecond or
  // more) and reports a failed exec as its result. The child gets standard
  // input from /dev/null, no descriptor but the standard three, and no
  // blocked signals.
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return false;
  }
  sigset_t none;
  sigemptyset(&none);
  int result = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (result == 0) result = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  if (result == 0) result = posix_spawnattr_setsigmask(&attributes, &none);
  if (result == 0) result = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  if (result == 0) result = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn and the setup calls return an error number instead of setting errno, so the number
  // is copied to errno for the caller.
  if (result != 0) {
    errno = result;
    return false;
  }
  pid_ = pid;
  handle_ = PidfdOpen(pid);
  return true;
}

Process::Wait Process::WaitForExit(uint32_t timeoutMs, int* exitCode) {
  if (pid_ <= 0) return Wait::Failed;
  if (!reaped_) {
    uint32_t waited = 0;
    for (;;) {
      int status = 0;
      pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        reaped_ = true;
        // A child killed by a signal reports 128 plus the signal number, so SIGKILL (9) gives 137.
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      if (r < 0 && errno != EINTR) return Wait::Failed;
      // A timeout of 0 makes exactly one check. Without a descriptor, a 50 ms timeout sleeps 20,
      // 20 and 10 ms, then checks once more before reporting TimedOut.
      if (waited >= timeoutMs) return Wait::TimedOut;
      uint32_t step = timeoutMs - waited < 20 ? timeoutMs - waited : 20;
      if (handle_ >= 0) {
        pollfd p{static_cast<int>(handle_), POLLIN, 0};
        uint32_t start = TickCount();
        int ready = poll(&p, 1, static_cast<int>(timeoutMs - waited));
        waited += TickCount() - start;
        if (ready == 0) waited = timeoutMs;
      } else {
        SleepMs(step);
        waited += step;
      }
    }
  }
  if (exitCode) *exitCode = exitCode_;
  return Wait::Exited;
}

bool Process::Kill() {
  // A reaped process id may already belong to another program, so no signal is sent then. A killed
  // child still needs WaitForExit to yield its exit code.
  if (pid_ <= 0 || reaped_) return false;
  return kill(pid_, SIGKILL) == 0;
}

}  // namespace platform
