/*
 * Works as a token bucket of bytes. Each call refills budget_ by rate_ times the milliseconds
 * since the last refill, capped at burst_. Take subtracts even past zero, and WaitMs turns that
 * debt back into time.
 */
#include "tools/fetcher/speed_limit.h"

#include <algorithm>

SpeedLimit::SpeedLimit(uint64_t bytesPerSecond) : rate_(bytesPerSecond) {
  // A tenth of a second's worth, at least one network read.
  burst_ = std::max<double>(static_cast<double>(rate_) / 10.0, 16.0 * 1024);
}

void SpeedLimit::Refill(uint64_t nowMs) {
  if (!started_) {
    started_ = true;
    lastMs_ = nowMs;
    budget_ = 0;
    return;
  }
  if (nowMs <= lastMs_) return;
  budget_ =
      std::min(burst_, budget_ + static_cast<double>(rate_) * static_cast<double>(nowMs - lastMs_) / 1000.0);
  lastMs_ = nowMs;
}

bool SpeedLimit::MayTake(uint64_t nowMs) {
  if (Unlimited()) return true;
  Refill(nowMs);
  return budget_ >= 0;
}

void SpeedLimit::Take(uint64_t bytes, uint64_t nowMs) {
  if (Unlimited()) return;
  Refill(nowMs);
  budget_ -= static_cast<double>(bytes);
}

uint64_t SpeedLimit::WaitMs(uint64_t nowMs) {
  if (Unlimited()) return 0;
  Refill(nowMs);
  if (budget_ >= 0) return 0;
  return static_cast<uint64_t>(-budget_ * 1000.0 / static_cast<double>(rate_)) + 1;
}
