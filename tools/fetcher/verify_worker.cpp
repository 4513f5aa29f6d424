#include "tools/fetcher/verify_worker.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>

#include "platform/fs.h"
#include "tools/fetcher/content_lanes.h"
#include "tools/fetcher/fetcher_log.h"
#include "tools/fetcher/whole_update_file_check.h"

namespace {

constexpr size_t kStreamBlock = 256 * 1024;
constexpr std::chrono::milliseconds kBatchWait{20};

// One thread's means, kept from file to file: a buffer for the file's bytes
// and the contents inflated whole, which wait for their digests together.
class BatchChecker {
 public:
  // Half of `bytes` for the file, half for the contents.
  explicit BatchChecker(size_t bytes) : maxFileBytes_(bytes / 2), whole_(bytes / 2), contents_(bytes / 2) {}

  bool Pending() const { return !waiting_.empty(); }

  // Checks the file at `path`: settled at once, or inflated and left for
  // its digest. Files settled on the way go to `done`.
  void Add(uint64_t token, const std::string& md5, const std::string& path,
           std::vector<VerifyWorker::Outcome>& done) {
    VerifyWorker::Outcome outcome;
    outcome.token = token;
    platform::fs::File file;
    if (!file.Open(path, platform::fs::File::Mode::Read)) {
      FetcherLog("cannot read \"%s\" to verify it", path.c_str());
      UpdateFileVerifier nothing;
      outcome.result = nothing.Finish(md5);
      done.push_back(std::move(outcome));
      return;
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
    outcome.fileBytes = have;
    if (whole) {
      Waiting waiting;
      waiting.stated = WholeUpdateFileCheck::StatedSize(in_.get());
      unsigned char* out = contents_.Room(waiting.stated, digests_);
      if (whole_.Inflate(in_.get(), have, out, md5, waiting.produced, outcome.result, outcome.contentMd5)) {
        const uint64_t tag = nextTag_++;
        const size_t produced = waiting.produced;
        waiting.outcome = std::move(outcome);
        waiting.md5 = md5;
        waiting_.emplace(tag, std::move(waiting));
        contents_.Add(tag, produced, digests_);
      } else {
        done.push_back(std::move(outcome));
      }
      Settle(done);
      return;
    }
    // A long stream: what waits goes first.
    Flush(done);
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
    done.push_back(std::move(outcome));
  }

  // Settles every file that waits for its digest.
  void Flush(std::vector<VerifyWorker::Outcome>& done) {
    contents_.Drain(digests_);
    Settle(done);
  }

 private:
  struct Waiting {
    VerifyWorker::Outcome outcome;
    std::string md5;
    size_t stated = 0;
    size_t produced = 0;
  };

  void Settle(std::vector<VerifyWorker::Outcome>& done) {
    for (ContentLanes::Digest& digest : digests_) {
      auto it = waiting_.find(digest.tag);
      Waiting& waiting = it->second;
      waiting.outcome.result =
          WholeUpdateFileCheck::Verdict(waiting.stated, waiting.produced, digest.md5, waiting.md5);
      waiting.outcome.contentMd5 = std::move(digest.md5);
      done.push_back(std::move(waiting.outcome));
      waiting_.erase(it);
    }
    digests_.clear();
  }

  void Reserve(size_t bytes) {
    if (inCap_ >= bytes) return;
    inCap_ = std::max({bytes, inCap_ * 2, kStreamBlock});
    in_.reset(new unsigned char[inCap_]);
  }

  const size_t maxFileBytes_;
  WholeUpdateFileCheck whole_;
  std::unique_ptr<unsigned char[]> in_;
  size_t inCap_ = 0;
  ContentLanes contents_;
  std::vector<ContentLanes::Digest> digests_;
  std::map<uint64_t, Waiting> waiting_;  // by their tag in contents_
  uint64_t nextTag_ = 0;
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
  BatchChecker checker(wholeBytesPerThread_);
  std::vector<Outcome> done;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // Files queued while others wait for their digest join them in the
    // lanes. With the queue dry, the thread waits a little for more before
    // it hashes out what is left: a lone long content runs on one lane.
    const auto ready = [this] { return stopping_ || !queue_.empty(); };
    if (!checker.Pending())
      wake_.wait(lock, ready);
    else
      wake_.wait_for(lock, kBatchWait, ready);
    if (stopping_) return;
    if (queue_.empty()) {
      lock.unlock();
      checker.Flush(done);
    } else {
      Item item = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      checker.Add(item.token, item.md5, item.path, done);
    }
    lock.lock();
    if (done.empty()) continue;
    // The taker drains them all at once: one wake-up for every outcome since.
    const bool first = outcomes_.empty();
    for (Outcome& outcome : done) outcomes_.push_back(std::move(outcome));
    done.clear();
    if (first) {
      lock.unlock();
      notify_();
      lock.lock();
    }
  }
}
