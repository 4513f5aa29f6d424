// The download speed limit: one budget shared by every transfer, refilled
// at the limit's rate. A transfer takes bytes while the budget is not in
// debt; a chunk may overdraw it, and the debt is paid back by waiting, so
// the long-run rate never exceeds the limit whatever the chunk sizes.
#pragma once

#include <cstdint>

class SpeedLimit {
 public:
  // 0: unlimited.
  explicit SpeedLimit(uint64_t bytesPerSecond = 0);

  bool Unlimited() const { return rate_ == 0; }
  // True when a transfer may take bytes at `nowMs`.
  bool MayTake(uint64_t nowMs);
  void Take(uint64_t bytes, uint64_t nowMs);
  // Milliseconds until MayTake becomes true (0 when it is).
  uint64_t WaitMs(uint64_t nowMs);

 private:
  void Refill(uint64_t nowMs);

  uint64_t rate_ = 0;
  double budget_ = 0;  // bytes; negative while in debt
  double burst_ = 0;   // the most it saves up while idle
  uint64_t lastMs_ = 0;
  bool started_ = false;
};
