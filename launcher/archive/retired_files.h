// Files deleted on a thread of their own. Freeing the blocks of a pack of
// some GiB takes about as long as writing them did, and nobody needs to wait
// for it: the organiser hands its old packs here and returns.
#pragma once

#include <string>
#include <thread>
#include <vector>

class RetiredFiles {
 public:
  RetiredFiles() = default;
  // Waits for the deletions: they end before the program does.
  ~RetiredFiles();
  RetiredFiles(const RetiredFiles&) = delete;
  RetiredFiles& operator=(const RetiredFiles&) = delete;

  // `paths` are absolute. Deletions still running are waited for first; when
  // no thread can be made they are deleted at once.
  void DeleteInBackground(const std::vector<std::string>& paths);
  void Wait();

 private:
  std::thread thread_;
};
