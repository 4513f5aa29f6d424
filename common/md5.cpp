/*
 * Hashes byte streams incrementally. Update keeps up to 63 leftover bytes in buffer_ and hands
 * whole 64-byte blocks to md5_block::Compress. FinalHex pads the leftovers with PadTail before
 * turning the state into hex. Md5OfFile feeds a file through it in 64 KB reads.
 */
#include "common/md5.h"

#include <algorithm>
#include <cstring>

#include "common/md5_block.h"
#include "platform/fs.h"

CMd5::CMd5()
    : state_{md5_block::kInitial[0], md5_block::kInitial[1], md5_block::kInitial[2], md5_block::kInitial[3]} {
}

void CMd5::Update(const void* data, size_t size) {
  if (size == 0) return;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  length_ += size;
  // Completes a partly filled block first to keep byte order: with 60 buffered and 10 given, 4
  // finish the block and 6 are buffered.
  if (buffered_ > 0) {
    const size_t take = std::min(size, sizeof buffer_ - buffered_);
    std::memcpy(buffer_ + buffered_, p, take);
    buffered_ += take;
    p += take;
    size -= take;
    if (buffered_ < sizeof buffer_) return;
    md5_block::Compress(state_, buffer_, 1);
    buffered_ = 0;
  }
  // Whole blocks straight from the caller's bytes.
  md5_block::Compress(state_, p, size / 64);
  p += size / 64 * 64;
  buffered_ = size % 64;
  if (buffered_ > 0) std::memcpy(buffer_, p, buffered_);
}

std::string CMd5::FinalHex() {
  uint8_t tail[128];
  md5_block::Compress(state_, tail, md5_block::PadTail(buffer_, buffered_, length_, tail));
  char hex[32];
  md5_block::Hex(state_, hex);
  return std::string(hex, sizeof hex);
}

std::string Md5Hex(const void* data, size_t size) {
  CMd5 md5;
  md5.Update(data, size);
  return md5.FinalHex();
}

std::string Md5OfFile(const std::string& path) {
  platform::fs::File file;
  if (!file.Open(path, platform::fs::File::Mode::Read)) return {};
  CMd5 md5;
  char buffer[65536];
  for (;;) {
    int64_t n = file.Read(buffer, sizeof buffer);
    // A read error discards the partial digest.
    if (n < 0) return {};
    if (n == 0) break;
    md5.Update(buffer, static_cast<size_t>(n));
  }
  return md5.FinalHex();
}
