// MD5 digests (RFC 1321) as the launcher compares them: 32 lower-case
// hexadecimal digits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CMd5 {
 public:
  CMd5();
  void Update(const void* data, size_t size);
  // The digest of everything given so far; the object is spent afterwards.
  std::string FinalHex();

 private:
  uint32_t state_[4];
  uint64_t length_ = 0;  // bytes
  uint8_t buffer_[64];
  size_t buffered_ = 0;
};

std::string Md5Hex(const void* data, size_t size);
// The digest of a file (launcher path); empty when it cannot be read.
std::string Md5OfFile(const std::string& path);
// The digests of several files, read and hashed side by side (see
// common/md5_lanes.h); an empty one for a file that cannot be read.
std::vector<std::string> Md5OfFiles(const std::vector<std::string>& paths);
