/*
 * Hashes a stream with MD5 in 64-byte blocks. Update first tops up a partial block held in
 * buffer_, then compresses whole blocks straight from the caller's memory and keeps the remainder.
 * FinalHex pads that tail and turns the state into hex.
 */
#include "launcher/update/content_md5.h"

#include <algorithm>
#include <cstring>

#include "common/md5_block.h"

void ContentMd5::Blocks(const uint8_t* data, size_t blocks) { md5_block::Compress(state_, data, blocks); }

void ContentMd5::Update(const void* data, size_t size) {
  if (size == 0) return;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  length_ += size;
  if (buffered_ > 0) {
    const size_t take = std::min(size, sizeof buffer_ - buffered_);
    std::memcpy(buffer_ + buffered_, p, take);
    buffered_ += take;
    p += take;
    size -= take;
    if (buffered_ < sizeof buffer_) return;
    Blocks(buffer_, 1);
    buffered_ = 0;
  }
  // For example, 150 bytes with an empty buffer give two blocks read from p, and 22 bytes are
  // kept.
  Blocks(p, size / 64);
  p += size / 64 * 64;
  buffered_ = size % 64;
  if (buffered_ > 0) std::memcpy(buffer_, p, buffered_);
}

std::string ContentMd5::FinalHex() {
  uint8_t tail[128];
  Blocks(tail, md5_block::PadTail(buffer_, buffered_, length_, tail));
  char hex[32];
  md5_block::Hex(state_, hex);
  return std::string(hex, sizeof hex);
}
