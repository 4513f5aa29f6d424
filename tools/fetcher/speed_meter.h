// The speed shown to the player: bytes over the last second or so.
#pragma once

#include <cstdint>
#include <deque>
#include <utility>

class SpeedMeter {
 public:
  // `totalBytes` received so far, at `nowMs`.
  void Sample(uint64_t totalBytes, uint64_t nowMs);
  // False until the samples span enough time to tell.
  bool Known() const;
  uint32_t KiBPerSecond() const;

 private:
  std::deque<std::pair<uint64_t, uint64_t>> samples_;  // (ms, bytes)
};
