/*
 * Starts Xvfb on a display number not in use and stops it on destruction; Screenshot captures the
 * root window by running import on that display.
 */
#include "tests/support/xvfb_display.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace testing_support {
namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

}  // namespace

XvfbDisplay::XvfbDisplay(int width, int height) {
  // A number nobody holds: neither its lock file nor its socket exists. Two
  // tests racing for one are told apart by Xvfb refusing the second.
  for (int number = 90 + static_cast<int>(getpid() % 50); number < 400 && pid_ < 0; ++number) {
    const std::string n = std::to_string(number);
    if (Exists("/tmp/.X" + n + "-lock") || Exists("/tmp/.X11-unix/X" + n)) continue;
    const std::string display = ":" + n,
                      screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    pid_t pid = fork();
    if (pid == 0) {
      execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    // A failed fork ends the search, and pid_ stays -1.
    if (pid < 0) return;
    bool ended = false;
    // Waits up to 100 × 50 ms = 5 s; the display counts as up once its socket file appears.
    for (int waited = 0; waited < 100 && !ended; ++waited) {
      if (Exists("/tmp/.X11-unix/X" + n)) {
        number_ = number;
        pid_ = pid;
        break;
      }
      int status = 0;
      ended = waitpid(pid, &status, WNOHANG) == pid;  // refused: try the next number
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // A server that neither made its socket nor exited within the wait is killed and reaped before
    // the next number is tried.
    if (pid_ < 0 && !ended) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
}

XvfbDisplay::~XvfbDisplay() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

bool XvfbDisplay::Screenshot(const std::string& nativePath) const {
  if (pid_ <= 0) return false;
  // DISPLAY is set for this command only, and the path is single-quoted; an exit status of 0
  // counts as success.
  const std::string command = "DISPLAY=" + Name() + " import -window root '" + nativePath + "' 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

}  // namespace testing_support
