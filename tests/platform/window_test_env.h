// Helpers of the window and process tests: a private runtime folder per
// test, the test peers in the build's program folder, and waiting for what a
// peer writes while this thread keeps handling its own messages.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/message_loop.h"
#include "platform/path.h"
#include "tests/support/temp_dir.h"

namespace window_test {

// Sets (or with nullptr removes) a variable of this process's environment,
// which programs it starts inherit.
inline void SetEnv(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value ? value : "");  // an empty value removes it
#else
  if (value) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
#endif
}

// Points XDG_RUNTIME_DIR at a fresh folder for the lifetime of the object,
// so that tests running side by side never see each other's windows. On
// Windows the system keeps the windows and nothing reads the variable.
class RuntimeFolderScope {
 public:
  RuntimeFolderScope() {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    hadOld_ = old != nullptr;
    if (old) old_ = old;
    SetEnv("XDG_RUNTIME_DIR", dir_.path().c_str());
  }
  ~RuntimeFolderScope() { SetEnv("XDG_RUNTIME_DIR", hadOld_ ? old_.c_str() : nullptr); }
  const std::string& path() const { return dir_.path(); }

 private:
  testing_support::TempDir dir_;
  std::string old_;
  bool hadOld_ = false;
};

// This test program, as a native path.
inline std::string SelfPath() { return platform::ToNativePath(platform::fs::ProgramPath()); }

// A test peer beside this test program. Its folder, not the build's, so that
// it holds on Windows, where the build folder's name is a Unix path.
inline std::string BinPath(const std::string& program) {
  std::string self = SelfPath();
  std::string folder = self.substr(0, self.find_last_of("/\\") + 1);
#ifdef _WIN32
  return folder + program + ".exe";
#else
  return folder + program;
#endif
}

inline std::vector<std::string> ReadLines(const std::string& path) {
  std::string text = testing_support::ReadFile(path);
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return lines;
}

// The arguments a test peer recorded ("arg ..." lines), in order.
inline std::vector<std::string> RecordedArguments(const std::string& path) {
  std::vector<std::string> args;
  for (const std::string& line : ReadLines(path)) {
    if (line.rfind("arg ", 0) == 0) args.push_back(line.substr(4));
  }
  return args;
}

inline bool HasLine(const std::string& path, const std::string& line) {
  for (auto& l : ReadLines(path)) {
    if (l == line) return true;
  }
  return false;
}

inline bool HasLineStarting(const std::string& path, const std::string& prefix) {
  for (auto& l : ReadLines(path)) {
    if (l.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

// Handles messages until the file holds a line starting with prefix (10 s at most).
inline bool WaitForLineStarting(const std::string& path, const std::string& prefix) {
  return platform::PumpMessagesUntil([&] { return HasLineStarting(path, prefix); }, 10000);
}

}  // namespace window_test
