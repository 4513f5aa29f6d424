// Many CINetDownLoad downloads at once on one libcurl multi handle. Each item
// keeps what a single download gives (result codes, maximum size, write-out,
// log lines); the batch as a whole waits at most one time-out, however many
// items it holds and however their servers behave.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "launcher/transfer/inet_download.h"

class CINetDownLoadGroup {
 public:
  struct Item {
    std::string url;
    std::string localPath;
    uint32_t maxSize = 0xFFFFFFFF;  // CINetDownLoad::SetMaxSize
  };
  // (item index, its result) as each item ends, on the thread running Download.
  using FinishedCallback = std::function<void(size_t index, int result)>;

  CINetDownLoadGroup() = default;
  CINetDownLoadGroup(const CINetDownLoadGroup&) = delete;
  CINetDownLoadGroup& operator=(const CINetDownLoadGroup&) = delete;

  // Starts every item at once and returns their results in item order. An
  // item still running when the wait ends, or when Stop is called, gets
  // CINetDownLoad::kTimedOut and nothing is written for it.
  std::vector<int> Download(const std::vector<Item>& items, const FinishedCallback& finished = nullptr);
  // From any thread: the running Download, and any later one, ends at once.
  void Stop();
  // Shorter limits for tests; the defaults are CINetDownLoad's.
  void SetTimeLimits(uint32_t transferTimeoutMs, uint32_t waitMs) {
    transferTimeoutMs_ = transferTimeoutMs;
    waitMs_ = waitMs;
  }

 private:
  uint32_t transferTimeoutMs_ = CINetDownLoad::kTransferTimeoutMs;
  uint32_t waitMs_ = CINetDownLoad::kWaitMs;
  std::mutex mutex_;
  void* multi_ = nullptr;  // while Download runs, to wake it
  std::atomic<bool> stopped_{false};
};
