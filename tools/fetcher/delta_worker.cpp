/*
 * Runs queued delta builds on a pool of threads. Apply queues a task under the mutex and wakes the
 * threads. A thread takes the front task once its base and new sizes fit the budget beside the
 * builds in progress, or once nothing is in progress. It builds the update file with
 * BuildFromDelta, files the outcome and calls notify. TakeOutcomes hands over everything finished
 * so far.
 */
#include "tools/fetcher/delta_worker.h"

#include <algorithm>

namespace {

// Bytes one build holds at once, the base plus the new content summed in 64 bits; for example, a
// 40 MB base and a 50 MB content count as 90 MB against the budget.
uint64_t Held(const DeltaBuild& build) { return uint64_t{build.entry.baseSize} + build.entry.size; }

}  // namespace

DeltaWorker::DeltaWorker(std::function<void()> notify, std::string launcherFolder, size_t threads,
                         uint64_t budgetBytes)
    : notify_(std::move(notify)), installed_(std::move(launcherFolder)), budget_(budgetBytes) {
  // Zero threads still gives one, so queued deltas always have a runner.
  for (size_t i = 0; i < std::max<size_t>(threads, 1); ++i) threads_.emplace_back([this] { Run(); });
}

DeltaWorker::~DeltaWorker() { Stop(); }

void DeltaWorker::Apply(uint64_t token, const DeltaSource& source, const FetchItem& item) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back({token, DeltaBuild{source.part, source.entry, source.listName, item.md5, item.size,
                                        item.part, item.target}});
  }
  wake_.notify_all();
}

std::vector<DeltaWorker::Outcome> DeltaWorker::TakeOutcomes() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<Outcome> taken;
  taken.swap(outcomes_);
  return taken;
}

void DeltaWorker::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  for (std::thread& thread : threads_)
    if (thread.joinable()) thread.join();
  threads_.clear();
}

void DeltaWorker::Run() {
  for (;;) {
    Task task;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // Only the front task is weighed, so a large task at the head holds back smaller ones behind
      // it until it fits. With nothing held, it starts even when it alone exceeds the budget.
      wake_.wait(lock, [this] {
        return stopping_ ||
               (!queue_.empty() && (held_ == 0 || held_ + Held(queue_.front().build) <= budget_));
      });
      // Stop has already cleared the queue, so a waking thread leaves without taking more work.
      if (stopping_) return;
      task = std::move(queue_.front());
      queue_.pop_front();
      held_ += Held(task.build);
    }
    Outcome outcome;
    outcome.token = task.token;
    outcome.result = BuildFromDelta(task.build, installed_, outcome.fileBytes);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The bytes are released before the outcome is published, so waiting threads woken next see
      // the room.
      held_ -= Held(task.build);
      outcomes_.push_back(outcome);
    }
    wake_.notify_all();
    notify_();
  }
}
