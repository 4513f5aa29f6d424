// The engine's module log: one ".log" file in "PatchTemp" per run, written
// line by line from the window thread and the stage threads. A run that
// ends before reaching the network stages leaves it renamed to ".err".
#pragma once

#include <mutex>
#include <string>

#include "platform/clock.h"
#include "platform/fs.h"

// "2016.5.3 9_7_0": names the log and the run in the download list.
std::string ModuleLogStamp(const platform::LocalTime& t);
// "2016.5.3 9:7:0": the time in the log's header line.
std::string ModuleLogHeaderTime(const platform::LocalTime& t);
// "2016.5.3_9h7m0s": the time in an error log's name.
std::string ModuleLogErrorStamp(const platform::LocalTime& t);
// The string-table key of a run's mode: 0 line check, 1 automatic update,
// 2 manual package.
const char* ModeTextKey(int mode);

class CModuleLog {
 public:
  CModuleLog() = default;
  CModuleLog(const CModuleLog&) = delete;
  CModuleLog& operator=(const CModuleLog&) = delete;

  // Creates `path` anew (clearing a read-only attribute first).
  bool Open(const std::string& path);
  bool IsOpen();
  // Writes the bytes as one piece: writes of several threads never mix.
  // Dropped when the log is closed.
  void Write(const std::string& bytes);
  // Flushes and closes; false when nothing was open.
  bool Close();

 private:
  std::mutex mutex_;
  platform::fs::File file_;
};
