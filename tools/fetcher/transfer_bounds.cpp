#include "tools/fetcher/transfer_bounds.h"

#include <algorithm>

namespace {

// A drip of one byte a second never meets the floor.
constexpr uint64_t kLowestFloor = 2;
// Time-outs travel as a long of milliseconds, 32 bits on some systems.
constexpr uint64_t kLongestTimeoutMs = 0x7FFFFFFF;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

uint64_t MostUpdateFileBytes(uint32_t listedSize) {
  // The launcher lists an entry whose size it could not read with size 0, so
  // 0 bounds the file only by the largest content a list can describe.
  const uint64_t size = listedSize != 0 ? listedSize : UINT32_MAX;
  return 4 + size + size / 8 + size / 64 + 64;
}

TransferLimits LimitsFor(const TransferPace& pace, uint64_t bytes, uint64_t speedLimitBytes,
                         size_t transfers) {
  uint64_t floor = pace.minSpeedBytes;
  uint64_t rate = std::max<uint64_t>(pace.fileTimeRate, 1);
  if (speedLimitBytes > 0) {
    const uint64_t share = speedLimitBytes / (2 * std::max<size_t>(transfers, 1));
    floor = std::min(floor, share);
    rate = std::max<uint64_t>(std::min(rate, share), 1);
  }
  TransferLimits limits;
  limits.minSpeedBytes = std::max(floor, kLowestFloor);
  limits.minSpeedSeconds = std::max<uint32_t>(pace.minSpeedSeconds, 1);
  const uint64_t seconds = pace.fileSeconds + bytes / rate + 1;
  limits.timeoutMs = std::min(seconds, kLongestTimeoutMs / 1000) * 1000;
  return limits;
}

bool ContentRangeStart(std::string_view value, uint64_t& start) {
  const size_t begin = value.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return false;
  value.remove_prefix(begin);
  constexpr std::string_view kUnit = "bytes";
  if (value.size() < kUnit.size()) return false;
  for (size_t i = 0; i < kUnit.size(); ++i)
    if ((value[i] | 0x20) != kUnit[i]) return false;
  value.remove_prefix(kUnit.size());
  if (value.empty() || (value[0] != ' ' && value[0] != '\t')) return false;
  while (!value.empty() && (value[0] == ' ' || value[0] == '\t')) value.remove_prefix(1);
  size_t digits = 0;
  uint64_t number = 0;
  for (; digits < value.size() && IsDigit(value[digits]); ++digits) {
    if (digits >= 19) return false;
    number = number * 10 + static_cast<uint64_t>(value[digits] - '0');
  }
  if (digits == 0 || digits >= value.size() || value[digits] != '-') return false;
  start = number;
  return true;
}
