// The launcher's diary "log\\launcher.l": one line per event, each run framed
// by an opening and a closing line.
#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "common/printf_format.h"
#include "platform/clock.h"
#include "platform/fs.h"

class CLauncherLog {
 public:
  using Clock = std::function<platform::LocalTime()>;

  // Opens (creating its folders) `path` for appending and writes the opening
  // frame. A file that cannot be opened leaves a log that drops every line.
  explicit CLauncherLog(const std::string& path = DefaultPath(), Clock clock = platform::LocalNow);
  ~CLauncherLog();
  CLauncherLog(const CLauncherLog&) = delete;
  CLauncherLog& operator=(const CLauncherLog&) = delete;

  // "[" time "]" ":" message CR LF, flushed at once. Lines from several
  // threads never interleave.
  void WriteLine(const std::string& message);
  bool IsOpen() const { return file_.IsOpen(); }

  static std::string DefaultPath() { return "log\\launcher.l"; }
  // The process-wide log, created on first use, closed at process exit.
  static CLauncherLog& Instance();

 private:
  void WriteRaw(const std::string& text);
  std::string FormatLine(const std::string& message) const;

  std::mutex mutex_;
  platform::fs::File file_;
  Clock clock_;
};

// printf-style: one line of at most 999 bytes into the process-wide log.
void LauncherLog(const char* format, ...) LAUNCHER_PRINTF(1, 2);
