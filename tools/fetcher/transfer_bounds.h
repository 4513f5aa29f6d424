// What one file's transfer may take: the bytes its list entry allows, the
// slowest pace it may keep, and a total time that grows with its size. A
// server that sends without end, drips or stalls is given up on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The pace settings (see fetcher_settings.h).
struct TransferPace {
  uint64_t minSpeedBytes = 1024;  // a transfer slower than this (bytes/s)...
  uint32_t minSpeedSeconds = 60;  // ...for this long is given up on
  uint32_t fileSeconds = 600;     // every file's time: this much...
  uint64_t fileTimeRate = 1024;   // ...plus its size at this many bytes/s
};

// The longest update file (4-byte size, zlib stream) whose content is
// `listedSize` bytes: zlib's worst case for any settings, with room to spare.
// A listed size of 0 may be an unknown one and allows any 32-bit content.
uint64_t MostUpdateFileBytes(uint32_t listedSize);

// The floor and the total time of one transfer of at most `bytes`. Under a
// speed limit shared by up to `transfers` at once, each transfer's share may
// be all it gets, so neither asks for more than half of it.
struct TransferLimits {
  uint64_t minSpeedBytes = 0;
  uint32_t minSpeedSeconds = 0;
  uint64_t timeoutMs = 0;
};
TransferLimits LimitsFor(const TransferPace& pace, uint64_t bytes, uint64_t speedLimitBytes,
                         size_t transfers);

// The first byte of an HTTP "Content-Range" value such as "bytes 400-999/1000";
// false when the value names none ("bytes */1000", or not a range at all).
bool ContentRangeStart(std::string_view value, uint64_t& start);
