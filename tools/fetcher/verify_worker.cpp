#include "tools/fetcher/verify_worker.h"

#include <algorithm>
#include <memory>

#include "platform/fs.h"
#include "tools/fetcher/fetcher_log.h"
#include "tools/fetcher/whole_update_file_check.h"

namespace {

constexpr size_t kStreamBlock = 256 * 1024;

// One thread's means: the file's bytes and the whole-file check, both kept
// from file to file.
class FileChecker {
 public:
  // Half of `bytes` for the file, half for its content.
  explicit FileChecker(size_t bytes) : maxFileBytes_(bytes / 2), whole_(bytes / 2) {}

  VerifyWorker::Outcome Check(const std::string& md5, const std::string& path) {
    VerifyWorker::Outcome outcome;
    platform::fs::File file;
    if (!file.Open(path, platform::fs::File::Mode::Read)) {
      FetcherLog("cannot read \"%s\" to verify it", path.c_str());
      UpdateFileVerifier nothing;
      outcome.result = nothing.Finish(md5);
      return outcome;
    }
    const int64_t size = file.Size();
    size_t have = 0;
    bool whole = false;
    if (size >= 0 && static_cast<uint64_t>(size) <= maxFileBytes_) {
      // One byte more than the size: a file that grew since is streamed.
      Reserve(static_cast<size_t>(size) + 1);
      for (;;) {
        const int64_t got = file.Read(in_.get() + have, static_cast<size_t>(size) + 1 - have);
        if (got <= 0) break;
        have += static_cast<size_t>(got);
        if (have == static_cast<size_t>(size) + 1) break;
      }
      whole = have <= static_cast<size_t>(size) && whole_.Takes(in_.get(), have);
    }
    if (whole) {
      outcome.result = whole_.Check(in_.get(), have, md5, outcome.contentMd5);
      outcome.fileBytes = have;
      return outcome;
    }
    UpdateFileVerifier verifier;
    if (have > 0) verifier.Feed(in_.get(), have);
    Reserve(kStreamBlock);
    for (;;) {
      const int64_t got = file.Read(in_.get(), kStreamBlock);
      if (got <= 0) break;
      verifier.Feed(in_.get(), static_cast<size_t>(got));
    }
    outcome.result = verifier.Finish(md5);
    outcome.contentMd5 = verifier.ContentMd5();
    outcome.fileBytes = verifier.BytesFed();
    return outcome;
  }

 private:
  void Reserve(size_t bytes) {
    if (inCap_ >= bytes) return;
    inCap_ = std::max({bytes, inCap_ * 2, kStreamBlock});
    in_.reset(new unsigned char[inCap_]);
  }

  const size_t maxFileBytes_;
  WholeUpdateFileCheck whole_;
  std::unique_ptr<unsigned char[]> in_;
  size_t inCap_ = 0;
};

}  // namespace

VerifyWorker::VerifyWorker(std::function<void()> notify, size_t threads, uint64_t wholeBytes)
    : notify_(std::move(notify)),
      wholeBytesPerThread_(static_cast<size_t>(wholeBytes / std::max<size_t>(threads, 1))) {
  for (size_t i = 0; i < std::max<size_t>(threads, 1); ++i) threads_.emplace_back([this] { Run(); });
}

VerifyWorker::~VerifyWorker() { Stop(); }

void VerifyWorker::CheckFile(uint64_t token, const std::string& md5, const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (stopping_) return;
  queue_.push_back(Item{token, md5, path});
  wake_.notify_one();
}

std::vector<VerifyWorker::Outcome> VerifyWorker::TakeOutcomes() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<Outcome> out;
  out.swap(outcomes_);
  return out;
}

void VerifyWorker::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    queue_.clear();
    wake_.notify_all();
  }
  for (std::thread& thread : threads_)
    if (thread.joinable()) thread.join();
}

void VerifyWorker::Run() {
  FileChecker checker(wholeBytesPerThread_);
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    Item item = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    Outcome outcome = checker.Check(item.md5, item.path);
    outcome.token = item.token;
    lock.lock();
    // The taker drains them all at once: one wake-up for every outcome since.
    const bool first = outcomes_.empty();
    outcomes_.push_back(std::move(outcome));
    if (first) {
      lock.unlock();
      notify_();
      lock.lock();
    }
  }
}
