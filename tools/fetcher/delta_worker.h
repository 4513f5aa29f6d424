// Applies fetched deltas on threads of their own while the transfers go on.
// Each holds an old and a new content whole, so the contents held at once
// stay within a budget: a delta starts when its contents fit beside those
// being built, or when nothing else is being built.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "launcher/update/delta_build.h"
#include "launcher/update/installed_content.h"
#include "tools/fetcher/delta_choice.h"
#include "tools/fetcher/fetch_list.h"

class DeltaWorker {
 public:
  struct Outcome {
    uint64_t token = 0;
    DeltaApplied result = DeltaApplied::kDeltaDamaged;
    uint64_t fileBytes = 0;
  };

  // `notify` is called on a worker thread when an outcome waits to be
  // taken. Installed contents are read below `launcherFolder`.
  DeltaWorker(std::function<void()> notify, std::string launcherFolder, size_t threads, uint64_t budgetBytes);
  ~DeltaWorker();
  DeltaWorker(const DeltaWorker&) = delete;
  DeltaWorker& operator=(const DeltaWorker&) = delete;

  void Apply(uint64_t token, const DeltaSource& source, const FetchItem& item);
  std::vector<Outcome> TakeOutcomes();
  // Ends the threads once the deltas in hand are done; what is queued is dropped.
  void Stop();

 private:
  struct Task {
    uint64_t token;
    DeltaBuild build;
  };
  void Run();

  std::function<void()> notify_;
  InstalledContentReader installed_;
  const uint64_t budget_;
  uint64_t held_ = 0;  // old and new bytes of the deltas being built
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> queue_;
  bool stopping_ = false;
  std::vector<Outcome> outcomes_;
  std::vector<std::thread> threads_;
};
