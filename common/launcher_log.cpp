#include "common/launcher_log.h"

#include <cstdarg>
#include <cstdio>

#include "common/gbk_texts.h"

namespace {

constexpr char kRule[] = "--------------------------------------";  // 38 hyphens
constexpr size_t kMessageBuffer = 1000;

// Every folder along the path, left to right; existing ones are fine.
void CreateFoldersAlong(const std::string& path) {
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '\\' || path[i] == '/') platform::fs::CreateDir(path.substr(0, i));
  }
}

// The file is written as the target's text mode writes it: LF becomes CR LF.
std::string ToTextMode(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace

CLauncherLog::CLauncherLog(const std::string& path, Clock clock) : clock_(std::move(clock)) {
  CreateFoldersAlong(path);
  if (!file_.Open(path, platform::fs::File::Mode::Append)) return;
  WriteRaw(ToTextMode(std::string("\n") + kRule + "\n"));
  WriteLine(gbk::kLogOpened);
}

CLauncherLog::~CLauncherLog() {
  if (!file_.IsOpen()) return;
  WriteLine(gbk::kLogClosed);
  WriteRaw(ToTextMode(std::string(kRule) + "\n"));
  file_.Close();
}

std::string CLauncherLog::FormatLine(const std::string& message) const {
  platform::LocalTime t = clock_();
  char stamp[96];
  std::snprintf(stamp, sizeof stamp, gbk::kLogTimeFormat, t.year, t.month, t.day, t.hour, t.minute, t.second);
  return ToTextMode("[" + std::string(stamp) + "]:" + message + "\n");
}

void CLauncherLog::WriteLine(const std::string& message) {
  if (!file_.IsOpen()) return;
  WriteRaw(FormatLine(message));
}

void CLauncherLog::WriteRaw(const std::string& text) {
  // One write per line under the lock: lines from several threads (and from
  // other processes appending to the same file) stay whole.
  std::lock_guard<std::mutex> lock(mutex_);
  file_.Write(text.data(), text.size());
}

CLauncherLog& CLauncherLog::Instance() {
  static CLauncherLog instance;
  return instance;
}

void LauncherLog(const char* format, ...) {
  char buffer[kMessageBuffer];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) buffer[0] = '\0';
  CLauncherLog::Instance().WriteLine(buffer);
}
