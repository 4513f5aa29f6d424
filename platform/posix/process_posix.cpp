#include <fcntl.h>
#include <poll.h>
#include <signal.h>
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

int PidfdOpen(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

void CloseDescriptorsFrom(int first) {
#ifdef SYS_close_range
  if (syscall(SYS_close_range, first, ~0U, 0) == 0) return;
#endif
  long max = sysconf(_SC_OPEN_MAX);
  for (int fd = first; fd < (max > 0 ? max : 1024); ++fd) close(fd);
}

}  // namespace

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
  // Everything the child needs is built before fork: after it only
  // async-signal-safe calls are allowed.
  std::vector<std::string> argStore;
  argStore.push_back(path);
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  int errorPipe[2];
  if (pipe2(errorPipe, O_CLOEXEC) != 0) return false;

  pid_t pid = fork();
  if (pid < 0) {
    int err = errno;
    close(errorPipe[0]);
    close(errorPipe[1]);
    errno = err;
    return false;
  }
  if (pid == 0) {
    int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0) dup2(devNull, 0);
    // No descriptor but the standard three and the error pipe reaches it.
    if (errorPipe[1] != 3) {
      dup2(errorPipe[1], 3);
    }
    fcntl(3, F_SETFD, FD_CLOEXEC);
    CloseDescriptorsFrom(4);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execv(path.c_str(), argv.data());
    int err = errno;
    ssize_t ignored = write(3, &err, sizeof err);
    (void)ignored;
    _exit(127);
  }
  close(errorPipe[1]);
  int childErr = 0;
  ssize_t n;
  do {
    n = read(errorPipe[0], &childErr, sizeof childErr);
  } while (n < 0 && errno == EINTR);
  close(errorPipe[0]);
  if (n == static_cast<ssize_t>(sizeof childErr)) {
    waitpid(pid, nullptr, 0);
    errno = childErr;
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
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      if (r < 0 && errno != EINTR) return Wait::Failed;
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
  if (pid_ <= 0 || reaped_) return false;
  return kill(pid_, SIGKILL) == 0;
}

}  // namespace platform
