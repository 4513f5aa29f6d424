// The pack file layout as the tests know it, read and written byte by byte
// with plain streams: a reader of our own that shares nothing with the
// launcher's pack code, and a writer for packs the launcher did not make.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pack_bytes {

constexpr uint32_t kDataStart = 0xA00000;
constexpr uint32_t kLimit = 0x60000000;

struct Slot {
  std::string name;  // up to the first NUL
  uint32_t offset = 0;
  uint32_t stored = 0;
  uint32_t uncompressed = 0;
  bool cleanPadding = true;  // bytes after the name's NUL and 272..303 all zero
};

struct Pack {
  std::string header;  // the 50 header bytes up to the first NUL
  uint32_t count = 0;
  std::vector<Slot> slots;  // all `count` slots, empty ones included
  uint64_t size = 0;
};

// Reads the header, the count and every counted slot of a pack file.
Pack Read(const std::string& nativePath);
// The bytes a slot points at.
std::string Data(const std::string& nativePath, const Slot& slot);
// Slots with a data offset, in directory order.
std::vector<Slot> LiveSlots(const Pack& pack);

// Writes a pack: header, count = slots.size() (or `count` when given), the
// slots, and each slot's data at its offset; the file is then extended
// (sparse) to `size` when that is larger.
struct CraftedSlot {
  std::string name;
  uint32_t offset = 0;
  std::string data;
  uint32_t uncompressed = 0;
  int64_t storedOverride = -1;  // a stored size that differs from data.size()
};
void Craft(const std::string& nativePath, const std::vector<CraftedSlot>& slots, uint64_t size = 0,
           int64_t count = -1);

// An update file: 4-byte little-endian size, then zlib's compress() of it.
std::string UpdateFileBytes(const std::string& content, int64_t statedSize = -1);
// The zlib stream alone.
std::string Compressed(const std::string& content);
// Deterministic bytes that do not compress.
std::string Noise(size_t size, uint32_t seed);

}  // namespace pack_bytes
