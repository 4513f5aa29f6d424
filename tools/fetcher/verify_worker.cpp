#include "tools/fetcher/verify_worker.h"

#include <algorithm>

#include "platform/fs.h"
#include "tools/fetcher/fetcher_log.h"

namespace {
constexpr size_t kReadBlock = 256 * 1024;
}  // namespace

VerifyWorker::VerifyWorker(std::function<void()> notify, uint64_t maxQueuedBytes)
    : notify_(std::move(notify)), maxQueuedBytes_(maxQueuedBytes) {
  thread_ = std::thread([this] { Run(); });
}

VerifyWorker::~VerifyWorker() { Stop(); }

void VerifyWorker::Begin(uint64_t token, const std::string& md5, const std::string& prefixPath,
                         uint64_t prefixBytes) {
  Push(Item{Kind::kBegin, token, md5, prefixPath, prefixBytes});
}

void VerifyWorker::Data(uint64_t token, const char* data, size_t size) {
  Push(Item{Kind::kData, token, std::string(data, size), {}, 0});
}

void VerifyWorker::End(uint64_t token) { Push(Item{Kind::kEnd, token, {}, {}, 0}); }

void VerifyWorker::Drop(uint64_t token) { Push(Item{Kind::kDrop, token, {}, {}, 0}); }

void VerifyWorker::CheckFile(uint64_t token, const std::string& md5, const std::string& path) {
  Push(Item{Kind::kCheckFile, token, md5, path, 0});
}

void VerifyWorker::Push(Item item) {
  std::unique_lock<std::mutex> lock(mutex_);
  const uint64_t bytes = item.kind == Kind::kData ? item.text.size() : 0;
  // A single piece larger than the bound still goes in once the queue is empty.
  if (!(queuedBytes_ == 0 || queuedBytes_ + bytes <= maxQueuedBytes_)) {
    ++waitingForRoom_;
    room_.wait(lock,
               [&] { return stopping_ || queuedBytes_ == 0 || queuedBytes_ + bytes <= maxQueuedBytes_; });
    --waitingForRoom_;
  }
  if (stopping_) return;
  queuedBytes_ += bytes;
  const bool wasEmpty = queue_.empty();
  queue_.push_back(std::move(item));
  // The worker only sleeps on an empty queue: waking it for every piece costs more than the piece.
  if (wasEmpty) wake_.notify_one();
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
    queuedBytes_ = 0;
    wake_.notify_one();
    room_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
}

void VerifyWorker::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    Item item = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    Handle(item);
    lock.lock();
    if (item.kind == Kind::kData) {
      queuedBytes_ -= item.text.size();
      if (waitingForRoom_ > 0) room_.notify_all();
    }
  }
}

void VerifyWorker::FeedFromFile(Stream& stream, const std::string& path, uint64_t bytes, bool whole) {
  platform::fs::File file;
  if (!file.Open(path, platform::fs::File::Mode::Read)) {
    FetcherLog("cannot read \"%s\" to verify it", path.c_str());
    return;
  }
  std::string block(kReadBlock, '\0');
  uint64_t left = bytes;
  while (whole || left > 0) {
    const uint64_t want = whole ? block.size() : std::min<uint64_t>(left, block.size());
    const int64_t got = file.Read(&block[0], want);
    if (got <= 0) break;
    stream.verifier.Feed(block.data(), static_cast<size_t>(got));
    left -= whole ? 0 : static_cast<uint64_t>(got);
  }
  if (!whole && left > 0)
    FetcherLog("\"%s\" ended %llu bytes early", path.c_str(), static_cast<unsigned long long>(left));
}

void VerifyWorker::Handle(Item& item) {
  auto finish = [&](Stream& stream) {
    Outcome outcome;
    outcome.token = item.token;
    outcome.result = stream.verifier.Finish(stream.md5);
    outcome.contentMd5 = stream.verifier.ContentMd5();
    outcome.fileBytes = stream.verifier.BytesFed();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      outcomes_.push_back(std::move(outcome));
    }
    notify_();
  };
  switch (item.kind) {
    case Kind::kBegin: {
      auto stream = std::make_unique<Stream>();
      stream->md5 = item.text;
      if (item.prefixBytes > 0) FeedFromFile(*stream, item.path, item.prefixBytes, false);
      streams_[item.token] = std::move(stream);
      break;
    }
    case Kind::kData: {
      auto it = streams_.find(item.token);
      if (it != streams_.end()) it->second->verifier.Feed(item.text.data(), item.text.size());
      break;
    }
    case Kind::kEnd: {
      auto it = streams_.find(item.token);
      if (it == streams_.end()) break;
      finish(*it->second);
      streams_.erase(it);
      break;
    }
    case Kind::kDrop:
      streams_.erase(item.token);
      break;
    case Kind::kCheckFile: {
      Stream stream;
      stream.md5 = item.text;
      FeedFromFile(stream, item.path, 0, true);
      finish(stream);
      break;
    }
  }
}
