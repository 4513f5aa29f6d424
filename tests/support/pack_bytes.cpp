/*
 * Reads and writes pack files byte by byte for tests, independently of the launcher's code. A pack
 * starts with 54 bytes: a NUL-ended header text within the first 50, and a little-endian slot
 * count at byte 50. Then come count slots of 304 bytes each: a 260-byte name field, then
 * little-endian words at 260, 264 and 268 for offset, stored size and uncompressed size. Read and
 * Data parse this layout, and Craft writes it with each slot's bytes placed at its offset.
 * Compressed, UpdateFileBytes and Noise build payloads.
 */
#include "tests/support/pack_bytes.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "platform/fs.h"
#include "platform/path.h"

namespace pack_bytes {
namespace {

uint32_t U32(const unsigned char* p) {
  // The last byte is cast before shifting by 24; as an int, a byte of 0x80 or more shifted that
  // far would overflow.
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Overwrites four bytes at `at`, little-endian; s must already hold at + 4 bytes.
void PutU32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

Pack Read(const std::string& nativePath) {
  Pack pack;
  std::ifstream in(nativePath, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot open " << nativePath;
    return pack;
  }
  // The size comes from the file system, so a sparse extension counts in full.
  pack.size = std::filesystem::file_size(nativePath);
  unsigned char head[54] = {};
  in.read(reinterpret_cast<char*>(head), 54);
  // The header text stops at the first NUL within 50 bytes, or takes all 50 when there is none.
  pack.header.assign(reinterpret_cast<char*>(head), strnlen(reinterpret_cast<char*>(head), 50));
  // A file shorter than 54 bytes yields only header and size, with count 0 and no slots.
  if (in.gcount() < 54) return pack;  // a header-only file has no count
  pack.count = U32(head + 50);
  // The count is taken as given; a count larger than the file stops at the first short slot,
  // keeping the slots read so far.
  for (uint32_t i = 0; i < pack.count; ++i) {
    unsigned char raw[304] = {};
    in.read(reinterpret_cast<char*>(raw), 304);
    if (in.gcount() != 304) {
      ADD_FAILURE() << "slot " << i << " cut short in " << nativePath;
      break;
    }
    Slot slot;
    size_t length = strnlen(reinterpret_cast<char*>(raw), 260);
    slot.name.assign(reinterpret_cast<char*>(raw), length);
    slot.offset = U32(raw + 260);
    slot.stored = U32(raw + 264);
    slot.uncompressed = U32(raw + 268);
    // cleanPadding ends false if any byte after the name within the 260, or any byte from 272 to
    // 303, is not zero.
    for (size_t b = length; b < 260; ++b) slot.cleanPadding &= raw[b] == 0;
    for (size_t b = 272; b < 304; ++b) slot.cleanPadding &= raw[b] == 0;
    pack.slots.push_back(slot);
  }
  return pack;
}

std::string Data(const std::string& nativePath, const Slot& slot) {
  std::ifstream in(nativePath, std::ios::binary);
  in.seekg(slot.offset);
  // The buffer starts zero-filled, so on a short read the tail past what was read stays zero.
  std::string data(slot.stored, '\0');
  in.read(data.data(), static_cast<std::streamsize>(data.size()));
  if (static_cast<size_t>(in.gcount()) != data.size()) ADD_FAILURE() << slot.name << ": data cut short";
  return data;
}

std::vector<Slot> LiveSlots(const Pack& pack) {
  std::vector<Slot> live;
  for (const Slot& s : pack.slots) {
    // An offset of 0 marks an empty slot.
    if (s.offset != 0) live.push_back(s);
  }
  return live;
}

void Craft(const std::string& nativePath, const std::vector<CraftedSlot>& slots, uint64_t size,
           int64_t count) {
  std::string head(54, '\0');
  std::string text = "CRAFTED";
  head.replace(0, text.size(), text);
  // A negative count means slots.size(); any other value lets a test write a count that disagrees
  // with the directory.
  PutU32(head, 50, static_cast<uint32_t>(count >= 0 ? count : static_cast<int64_t>(slots.size())));
  std::string directory;
  for (const CraftedSlot& s : slots) {
    std::string raw(304, '\0');
    // The name is not given an explicit NUL; the zeros after it end it unless it fills all 260
    // bytes.
    raw.replace(0, s.name.size(), s.name);
    PutU32(raw, 260, s.offset);
    PutU32(raw, 264,
           s.storedOverride >= 0 ? static_cast<uint32_t>(s.storedOverride)
                                 : static_cast<uint32_t>(s.data.size()));
    PutU32(raw, 268, s.uncompressed);
    directory += raw;
  }
  {
    std::ofstream out(nativePath, std::ios::binary | std::ios::trunc);
    out.write(head.data(), static_cast<std::streamsize>(head.size()));
    out.write(directory.data(), static_cast<std::streamsize>(directory.size()));
    for (const CraftedSlot& s : slots) {
      // Slots with offset 0 or no data get only a directory entry; seeking past the end leaves
      // zero bytes between the directory and the data.
      if (s.offset == 0 || s.data.empty()) continue;
      out.seekp(s.offset);
      out.write(s.data.data(), static_cast<std::streamsize>(s.data.size()));
    }
    // ASSERT_TRUE returns from this function on failure, so a failed write skips the extension.
    ASSERT_TRUE(out.good()) << nativePath;
  }
  // The stream above is closed first, so file_size includes everything written.
  if (size > std::filesystem::file_size(nativePath)) {
    // Sparse: a pack near the 1.5 GiB bound costs no disk.
    platform::fs::File file;
    ASSERT_TRUE(file.Open(platform::FromNativePath(nativePath), platform::fs::File::Mode::ReadWrite));
    ASSERT_TRUE(file.Truncate(static_cast<int64_t>(size)));
  }
}

std::string Compressed(const std::string& content) {
  // compressBound gives the worst-case size; compress sets length to the real size, and the string
  // is cut to it.
  uLongf length = compressBound(content.size());
  std::string out(length, '\0');
  EXPECT_EQ(compress(reinterpret_cast<Bytef*>(out.data()), &length,
                     reinterpret_cast<const Bytef*>(content.data()), content.size()),
            Z_OK);
  out.resize(length);
  return out;
}

std::string UpdateFileBytes(const std::string& content, int64_t statedSize) {
  std::string head(4, '\0');
  // A negative statedSize writes the real size; any other value lets a test state a wrong one.
  PutU32(head, 0, static_cast<uint32_t>(statedSize >= 0 ? statedSize : static_cast<int64_t>(content.size())));
  return head + Compressed(content);
}

std::string Noise(size_t size, uint32_t seed) {
  std::string out(size, '\0');
  // Seed 0 starts the state at 1; this xorshift never reaches 0 from a non-zero state, and each
  // byte is the low 8 bits of the state.
  uint32_t x = seed * 2654435761u + 1;
  for (char& c : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return out;
}

}  // namespace pack_bytes
