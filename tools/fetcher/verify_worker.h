// Verifies update files on threads of their own while the transfers go on:
// a file is checked once it is complete on disk (a finished transfer's
// ".part" file, or one an earlier run left), read back whole and inflated
// in one call when it fits the memory given, streamed otherwise. Files are
// taken from one queue by every thread, so a large one holds up no other.
// A thread that finds more files queued inflates them too before it takes
// the digests, all together in SIMD lanes (verify_digest.h).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/fetcher/update_file_verifier.h"

class VerifyWorker {
 public:
  struct Outcome {
    uint64_t token = 0;
    UpdateFileVerifier::Result result = UpdateFileVerifier::Result::kTooShort;
    std::string contentMd5;
    uint64_t fileBytes = 0;
  };

  // `notify` is called on a worker thread when outcomes wait to be taken
  // (once until the next TakeOutcomes, however many follow). `wholeBytes`
  // bounds the memory of whole-file checks over all threads together.
  VerifyWorker(std::function<void()> notify, size_t threads, uint64_t wholeBytes);
  ~VerifyWorker();
  VerifyWorker(const VerifyWorker&) = delete;
  VerifyWorker& operator=(const VerifyWorker&) = delete;

  // The whole file at `path` (launcher path), expecting `md5`.
  void CheckFile(uint64_t token, const std::string& md5, const std::string& path);

  std::vector<Outcome> TakeOutcomes();
  // Ends the threads; what is queued is dropped.
  void Stop();

 private:
  struct Item {
    uint64_t token;
    std::string md5;
    std::string path;
  };
  void Run();

  std::function<void()> notify_;
  const size_t wholeBytesPerThread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Item> queue_;
  bool stopping_ = false;
  std::vector<Outcome> outcomes_;
  std::vector<std::thread> threads_;
};
