// Verifies update files on a thread of its own while the transfers go on:
// each transfer attempt is one stream (a token) fed in order with the bytes
// already on disk (read back from the file) and then the bytes as they
// arrive. Queued bytes are bounded: a producer waits while the worker is
// that far behind.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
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

  // `notify` is called on the worker thread after each outcome is stored.
  VerifyWorker(std::function<void()> notify, uint64_t maxQueuedBytes);
  ~VerifyWorker();
  VerifyWorker(const VerifyWorker&) = delete;
  VerifyWorker& operator=(const VerifyWorker&) = delete;

  // A stream expecting `md5`, starting with the first `prefixBytes` of the
  // file at `prefixPath` (launcher path; none when 0).
  void Begin(uint64_t token, const std::string& md5, const std::string& prefixPath, uint64_t prefixBytes);
  void Data(uint64_t token, const char* data, size_t size);
  // The stream is complete: its outcome follows.
  void End(uint64_t token);
  // The stream is abandoned: no outcome.
  void Drop(uint64_t token);
  // The whole file at `path` as one stream, with its outcome.
  void CheckFile(uint64_t token, const std::string& md5, const std::string& path);

  std::vector<Outcome> TakeOutcomes();
  // Ends the thread; what is queued is dropped and producers return at once.
  void Stop();

 private:
  enum class Kind { kBegin, kData, kEnd, kDrop, kCheckFile };
  struct Item {
    Kind kind;
    uint64_t token;
    std::string text;  // data, or the md5 of a new stream
    std::string path;
    uint64_t prefixBytes = 0;
  };
  struct Stream {
    std::string md5;
    UpdateFileVerifier verifier;
  };
  void Push(Item item);
  void Run();
  void Handle(Item& item);
  void FeedFromFile(Stream& stream, const std::string& path, uint64_t bytes, bool whole);

  std::function<void()> notify_;
  const uint64_t maxQueuedBytes_;
  std::mutex mutex_;
  std::condition_variable wake_, room_;
  std::deque<Item> queue_;
  uint64_t queuedBytes_ = 0;
  int waitingForRoom_ = 0;
  bool stopping_ = false;
  std::vector<Outcome> outcomes_;
  std::map<uint64_t, std::unique_ptr<Stream>> streams_;  // worker thread only
  std::thread thread_;
};
