#include "tools/fetcher/delta_worker.h"

DeltaWorker::DeltaWorker(std::function<void()> notify, std::string launcherFolder)
    : notify_(std::move(notify)), installed_(std::move(launcherFolder)) {
  thread_ = std::thread([this] { Run(); });
}

DeltaWorker::~DeltaWorker() { Stop(); }

void DeltaWorker::Apply(uint64_t token, const DeltaSource& source, const FetchItem& item) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back({token, DeltaBuild{source.part, source.entry, source.listName, item.md5, item.size,
                                        item.part, item.target}});
  }
  wake_.notify_one();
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
  if (thread_.joinable()) thread_.join();
}

void DeltaWorker::Run() {
  for (;;) {
    Task task;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      task = queue_.front();
      queue_.pop_front();
    }
    Outcome outcome;
    outcome.token = task.token;
    outcome.result = BuildFromDelta(task.build, installed_, outcome.fileBytes);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      outcomes_.push_back(outcome);
    }
    notify_();
  }
}
