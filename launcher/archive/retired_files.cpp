/*
 * Deletes files on one background thread at a time, or on the caller's thread when no thread can
 * be started.
 */
#include "launcher/archive/retired_files.h"

#include <system_error>

#include "platform/fs.h"

namespace {

void DeleteAll(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) platform::fs::DeleteFile(path);
}

}  // namespace

RetiredFiles::~RetiredFiles() { Wait(); }

void RetiredFiles::DeleteInBackground(const std::vector<std::string>& paths) {
  // Assigning over a joinable std::thread calls std::terminate, so the earlier deletion thread is
  // joined before a new one is made.
  Wait();
  if (paths.empty()) return;
  try {
    thread_ = std::thread([paths] { DeleteAll(paths); });
  } catch (const std::system_error&) {
    DeleteAll(paths);
  }
}

void RetiredFiles::Wait() {
  if (thread_.joinable()) thread_.join();
}
