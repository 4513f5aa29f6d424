/*
 * Measures speed from (time, total bytes) samples, dropping old ones while the second sample is at
 * least 1.5 s old. The rate is the difference between the first and last samples.
 */
#include "tools/fetcher/speed_meter.h"

namespace {
constexpr uint64_t kWindowMs = 1500;
constexpr uint64_t kShortestSpanMs = 300;
}  // namespace

void SpeedMeter::Sample(uint64_t totalBytes, uint64_t nowMs) {
  samples_.emplace_back(nowMs, totalBytes);
  while (samples_.size() > 2 && nowMs - samples_[1].first >= kWindowMs) samples_.pop_front();
}

bool SpeedMeter::Known() const {
  return samples_.size() >= 2 && samples_.back().first - samples_.front().first >= kShortestSpanMs;
}

uint32_t SpeedMeter::KiBPerSecond() const {
  if (!Known()) return 0;
  const uint64_t ms = samples_.back().first - samples_.front().first;
  const uint64_t bytes = samples_.back().second - samples_.front().second;
  // For example, 2,048,000 bytes over 1000 ms gives 2000 KiB/s.
  return static_cast<uint32_t>(bytes * 1000 / ms / 1024);
}
