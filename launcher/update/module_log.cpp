/*
 * Formats a run's time stamps for the log's name, its header line and an error log's name, and
 * maps a run mode to its string-table key. CModuleLog keeps one file behind a mutex, so Open,
 * Write and Close called from several threads take turns on the same handle.
 */
#include "launcher/update/module_log.h"

#include <cstdio>

namespace {

// No zero padding: year 2016, month 5 and day 3 give "2016.5.3".
std::string Date(const platform::LocalTime& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%d.%d.%d", t.year, t.month, t.day);
  return text;
}

// Each separator follows its field, so "h", "m", "s" with 9, 7 and 0 give "9h7m0s", and an empty
// `third` leaves no trailing mark.
std::string Time(const platform::LocalTime& t, const char* first, const char* second, const char* third) {
  char text[64];
  std::snprintf(text, sizeof text, "%d%s%d%s%d%s", t.hour, first, t.minute, second, t.second, third);
  return text;
}

}  // namespace

std::string ModuleLogStamp(const platform::LocalTime& t) { return Date(t) + " " + Time(t, "_", "_", ""); }

std::string ModuleLogHeaderTime(const platform::LocalTime& t) {
  return Date(t) + " " + Time(t, ":", ":", "");
}

std::string ModuleLogErrorStamp(const platform::LocalTime& t) {
  return Date(t) + "_" + Time(t, "h", "m", "s");
}

// Any mode other than 0, 1 or 2 gets an empty key.
const char* ModeTextKey(int mode) {
  switch (mode) {
    case 0:
      return "GET_ALL_UPDATEINFO";
    case 1:
      return "AUTO_PATCH";
    case 2:
      return "MANUAL_PATCH";
    default:
      return "";
  }
}

bool CModuleLog::Open(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Opening again closes the earlier file first, so only one handle is ever held.
  if (file_.IsOpen()) file_.Close();
  if (platform::fs::Exists(path)) platform::fs::SetNormal(path);
  return file_.Open(path, platform::fs::File::Mode::Write);
}

bool CModuleLog::IsOpen() {
  std::lock_guard<std::mutex> lock(mutex_);
  return file_.IsOpen();
}

void CModuleLog::Write(const std::string& bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (file_.IsOpen()) file_.Write(bytes.data(), bytes.size());
}

bool CModuleLog::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!file_.IsOpen()) return false;
  // Flushing before closing makes buffered lines reach the file.
  file_.Flush();
  file_.Close();
  return true;
}
