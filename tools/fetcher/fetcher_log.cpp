/*
 * Keeps one diary shared by the whole process, behind a mutex. FetcherLog formats each line and
 * writes it to the open log. Before OpenFetcherLog has run, the line is held in a list instead,
 * and OpenFetcherLog writes that list out first and then empties it. Lines logged before the open,
 * past the first thousand, are dropped.
 */
#include "tools/fetcher/fetcher_log.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "common/launcher_log.h"

namespace {

struct Diary {
  std::mutex mutex;
  std::unique_ptr<CLauncherLog> log;
  std::vector<std::string> early;
};

Diary& TheDiary() {
  static Diary* diary = new Diary;  // lives until the process ends: threads may log late
  return *diary;
}

}  // namespace

void OpenFetcherLog(const std::string& path) {
  Diary& d = TheDiary();
  std::lock_guard<std::mutex> lock(d.mutex);
  if (d.log) return;
  d.log = std::make_unique<CLauncherLog>(path);
  for (const std::string& line : d.early) d.log->WriteLine(line);
  d.early.clear();
}

void FetcherLog(const char* format, ...) {
  // vsnprintf cuts a longer line to 999 characters plus its terminator.
  char buffer[1000];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  Diary& d = TheDiary();
  std::lock_guard<std::mutex> lock(d.mutex);
  if (d.log) {
    d.log->WriteLine(buffer);
  } else if (d.early.size() < 1000) {
    d.early.emplace_back(buffer);
  }
}
