// Applies fetched deltas on a thread of its own while the transfers go on,
// one at a time: each holds an old and a new content whole, so one is the
// memory a 32-bit process can spare for them.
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

  // `notify` is called on the worker thread when an outcome waits to be
  // taken. Installed contents are read below `launcherFolder`.
  DeltaWorker(std::function<void()> notify, std::string launcherFolder);
  ~DeltaWorker();
  DeltaWorker(const DeltaWorker&) = delete;
  DeltaWorker& operator=(const DeltaWorker&) = delete;

  void Apply(uint64_t token, const DeltaSource& source, const FetchItem& item);
  std::vector<Outcome> TakeOutcomes();
  // Ends the thread once the delta in hand is done; what is queued is dropped.
  void Stop();

 private:
  struct Task {
    uint64_t token;
    DeltaBuild build;
  };
  void Run();

  std::function<void()> notify_;
  InstalledContentReader installed_;  // the worker thread's only
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> queue_;
  bool stopping_ = false;
  std::vector<Outcome> outcomes_;
  std::thread thread_;
};
