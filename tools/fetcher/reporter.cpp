/*
 * Queues reports under one mutex and sends them, in order, from the thread the constructor starts.
 * Run waits for work, takes the front report, and releases the lock while SendMessageTimeout
 * blocks. During the send sending_ is set, so Idle stays false. Close sets closing_ and joins the
 * thread, and Run leaves only once the queue is empty, so reports already queued are still sent.
 */
#include "tools/fetcher/reporter.h"

#include "tools/fetcher/fetcher_log.h"

namespace {
// A launcher busy for longer than this does not hold the downloader up.
constexpr uint32_t kSendTimeoutMs = 30000;
}  // namespace

Reporter::Reporter(platform::WindowHandle self) : self_(self) {
  thread_ = std::thread([this] { Run(); });
}

Reporter::~Reporter() { Close(); }

void Reporter::SetTarget(platform::WindowHandle launcher) {
  std::lock_guard<std::mutex> lock(mutex_);
  target_ = launcher;
}

platform::WindowHandle Reporter::Target() {
  std::lock_guard<std::mutex> lock(mutex_);
  return target_;
}

void Reporter::Message(uint32_t message) { Queue(Report{false, message, {}}); }

void Reporter::FileName(uint32_t kind, const std::string& name) {
  Queue(Report{true, kind, fetcher::EncodeFileNameRecord(name)});
}

void Reporter::Progress(uint32_t kind, const fetcher::ProgressRecord& record) {
  Queue(Report{true, kind, fetcher::EncodeProgressRecord(record)});
}

void Reporter::Queue(Report report) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Reports are dropped rather than queued before a target is set and once closing has begun.
  if (closing_ || target_ == 0) return;
  queue_.push_back(std::move(report));
  wake_.notify_one();
}

void Reporter::DropPending() {
  std::lock_guard<std::mutex> lock(mutex_);
  queue_.clear();
}

bool Reporter::Idle() {
  std::lock_guard<std::mutex> lock(mutex_);
  return queue_.empty() && !sending_;
}

void Reporter::Close() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
    wake_.notify_one();
  }
  if (thread_.joinable()) thread_.join();
}

void Reporter::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return closing_ || !queue_.empty(); });
    // Reached only while closing_ is set, since otherwise the wait returns only when work is
    // queued.
    if (queue_.empty()) return;  // closing with nothing left
    Report report = std::move(queue_.front());
    queue_.pop_front();
    // Read under the lock, so a SetTarget made during a send affects only later reports.
    const platform::WindowHandle target = target_;
    sending_ = true;
    lock.unlock();
    bool sent;
    if (report.copy) {
      platform::CopyDataStruct copy;
      copy.dwData = report.id;
      copy.cbData = static_cast<uint32_t>(report.bytes.size());
      // The bytes stay alive in `report` until the send returns, since the send blocks until then.
      copy.lpData = report.bytes.data();
      sent = platform::SendMessageTimeout(target, platform::WM_COPYDATA, self_,
                                          reinterpret_cast<platform::LParam>(&copy), kSendTimeoutMs, nullptr);
    } else {
      sent = platform::SendMessageTimeout(target, report.id, 0, 0, kSendTimeoutMs, nullptr);
    }
    // An undelivered report is logged and not retried.
    if (!sent)
      FetcherLog("report %u%s to the launcher window not delivered", report.id,
                 report.copy ? " (record)" : "");
    lock.lock();
    sending_ = false;
  }
}
