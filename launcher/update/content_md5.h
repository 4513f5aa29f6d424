// MD5 (RFC 1321) of one stream for verifying clients: whole blocks taken
// from the caller's buffer without copying. Many files at once go faster
// through common/md5_lanes.h; the digests are the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class ContentMd5 {
 public:
  void Update(const void* data, size_t size);
  // 32 lower-case hex digits; the object is spent afterwards.
  std::string FinalHex();

 private:
  void Blocks(const uint8_t* data, size_t blocks);

  uint32_t state_[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  uint64_t length_ = 0;
  uint8_t buffer_[64] = {};
  size_t buffered_ = 0;
};
