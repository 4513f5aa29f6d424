// Many CINetDownLoad downloads at once on one libcurl multi handle. Each item
// keeps what a single download gives (result codes, maximum size, write-out,
// log lines); the batch as a whole waits at most one time-out, however many
// items it holds and however their servers behave. A server gets at most
// kMaxHostConnections connections; the items beyond wait for one and reuse it.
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
    // The local file is a copy to keep while the server's file is unchanged
    // (copy_validators.h): asked for only if it changed, kept on a 304.
    bool revalidate = false;
  };
  // (item index, its result) as each item ends, on the thread running Download.
  using FinishedCallback = std::function<void(size_t index, int result)>;

  static constexpr long kMaxHostConnections = 4;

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
  // The item's result once its transfer has ended: a 304 to a conditional
  // request keeps the copy; a written copy gets the answer's validators.
  static int Complete(const Item& item, CINetDownLoad& download, bool conditional);

  uint32_t transferTimeoutMs_ = CINetDownLoad::kTransferTimeoutMs;
  uint32_t waitMs_ = CINetDownLoad::kWaitMs;
  std::mutex mutex_;
  void* multi_ = nullptr;  // while Download runs, to wake it
  std::atomic<bool> stopped_{false};
};
