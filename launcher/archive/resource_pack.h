// One resource pack file ("Data.vsk" ...): a 50-byte header text, the slot
// count, 304-byte directory slots in a 10 MiB directory area, and the entries'
// stored bytes (zlib streams as the update files deliver them) from 0xA00000
// on, never beyond 1.5 GiB. All integers are 32-bit little-endian.
//
// Every read and write is checked: data goes to the file before the slot that
// points at it, so a failed write never leaves a slot naming missing data.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/tstring.h"
#include "platform/fs.h"

namespace pack_format {

constexpr uint32_t kHeaderSize = 50;
constexpr uint32_t kCountOffset = 50;
constexpr uint32_t kDirectoryOffset = 54;
constexpr uint32_t kSlotSize = 304;
constexpr uint32_t kNameField = 260;
constexpr uint32_t kMaxNameLength = kNameField - 1;  // and a terminator
constexpr uint32_t kSlotDataOffset = 260;
constexpr uint32_t kSlotStoredSize = 264;
constexpr uint32_t kSlotUncompressedSize = 268;
constexpr uint32_t kDataStart = 0xA00000;    // end of the directory area
constexpr uint32_t kDataLimit = 0x60000000;  // no data beyond 1.5 GiB
constexpr uint32_t kFullMark = 0x5FFFFFFF;   // end of data above this: full
// A slot is added only while count * 304 + 358 <= 0xA00000.
constexpr uint32_t kMaxSlots = (kDataStart - kDirectoryOffset - kSlotSize) / kSlotSize + 1;
constexpr char kInvalidName[] = "_INVALID_BLOCK_";

uint32_t Get32(const unsigned char* p);
void Put32(unsigned char* p, uint32_t value);

// Where an entry's new bytes of `storedSize` go in a pack whose data ends at
// `endOfData` with `slotCount` slots, given the stored size of the entry it
// holds under that name, if any.
enum class Placement {
  kInPlace,  // over the present entry's bytes
  kAtEnd,    // at the end of data, through the present slot or a new one
  kNoRoom,   // nowhere: a present entry is given up for the next pack
};
Placement PlaceEntry(std::optional<uint32_t> presentStored, uint64_t endOfData, uint32_t slotCount,
                     uint32_t storedSize);

}  // namespace pack_format

// One live directory slot as it is on disk, and where.
struct PackEntry {
  std::string name;
  std::array<unsigned char, pack_format::kSlotSize> slot{};
  uint32_t slotOffset = 0;

  uint32_t DataOffset() const { return pack_format::Get32(&slot[pack_format::kSlotDataOffset]); }
  uint32_t StoredSize() const { return pack_format::Get32(&slot[pack_format::kSlotStoredSize]); }
  uint32_t UncompressedSize() const { return pack_format::Get32(&slot[pack_format::kSlotUncompressedSize]); }
};

class ResourcePack {
 public:
  // One line per failure, ASCII or GBK, for the owner's log.
  using MessageCallback = std::function<void(const std::string& text)>;
  // Entries copied so far in the pack being compacted, of how many.
  using ProgressCallback = std::function<void(int done, int total)>;

  explicit ResourcePack(MessageCallback report = {});
  ~ResourcePack();
  ResourcePack(const ResourcePack&) = delete;
  ResourcePack& operator=(const ResourcePack&) = delete;

  // Opens pack `index` (-4..3) in the working folder for reading and
  // writing. Packs other than 0 are created empty when missing; a missing
  // "Data.vsk" leaves the pack closed.
  bool OpenPack(int index);
  // Opens any pack file for looking inside only: nothing is ever written or
  // deleted through it.
  bool OpenForReading(const _tstringA& path);
  bool IsOpen() const { return file_.IsOpen(); }
  bool IsWritable() const { return IsOpen() && !readOnly_; }

  // Reads the directory into the map. A file of 10 MiB or less counts as a
  // new pack: its header is written and data starts at 0xA00000. Slots with
  // data offset 0, or whose data lies outside the data area, are not loaded.
  bool LoadDirectory();
  bool IsFull() const { return endOfData_ > pack_format::kFullMark; }

  // Stores an entry's bytes: in place when the present entry is at least as
  // large, else at the end of data through the same slot (or a new one).
  // When a present entry cannot take the new data it is invalidated, so that
  // the next pack can hold the only copy; when writing at the end fails (a
  // full disk) it keeps its old bytes and the partly written tail is cut off.
  bool UpdateEntry(const _tstringA& name, const char* data, uint32_t storedSize, uint32_t uncompressedSize);
  // Writes one directory slot: at slotOffset, or as a new slot after the last
  // one. Refused when the directory or the data area would overflow; a
  // refused slot at a given offset is invalidated.
  bool WriteEntry(const _tstringA& name, uint32_t storedSize, uint32_t uncompressedSize, uint32_t dataOffset,
                  std::optional<uint32_t> slotOffset);
  bool WriteDataAt(const char* data, uint32_t size, uint64_t offset);
  bool AppendData(const char* data, uint32_t size);
  // Adds a new slot at the end of data and its bytes there.
  bool AppendEntry(const _tstringA& name, const char* data, uint32_t storedSize, uint32_t uncompressedSize);

  // For each entry under "..\\vq\\" that no install item names ("..\\" + item
  // begins with the entry's name), the folder's first letter becomes 'd' in
  // its slot on disk; the map keeps the old name. Returns false when a slot
  // could not be written.
  bool MarkStaleEntries(const std::vector<_tstringA>& installItems);

  // Copies every live entry, in name order, into temporary pack `a` (and
  // into the next temporary pack when that one is full). Every live entry is
  // copied, or the whole copy fails.
  bool CompactInto(int a, const ProgressCallback& progress = {});

  // The stored bytes of an entry.
  bool ReadData(const PackEntry& entry, std::string& data);

  // Closes the file and clears the map. A pack whose directory was never
  // loaded is deleted (not one whose directory could not be read).
  bool ClosePack();

  const std::map<std::string, PackEntry>& Entries() const { return entries_; }
  int Index() const { return index_; }
  const _tstringA& FileName() const { return fileName_; }
  uint64_t EndOfData() const { return endOfData_; }
  uint32_t Count() const { return count_; }

 private:
  bool OpenFile(int index, const _tstringA& path, platform::fs::File::Mode mode);
  bool SlotAllowed(uint32_t storedSize, uint64_t dataOffset, bool newSlot) const;
  uint32_t NewSlotOffset() const;
  bool WriteAt(uint64_t offset, const void* data, uint64_t size);
  bool ReadAt(uint64_t offset, void* data, uint64_t size);
  bool Invalidate(const std::string& name, uint32_t slotOffset);
  void DropTail(uint64_t endOfData);
  void Report(const std::string& text) const;

  int index_ = 0;
  _tstringA fileName_;
  platform::fs::File file_;
  uint64_t endOfData_ = 0;
  uint32_t count_ = 0;
  std::array<char, pack_format::kHeaderSize> header_{};
  std::map<std::string, PackEntry> entries_;
  MessageCallback report_;
  bool readOnly_ = false;
  bool loadFailed_ = false;  // keeps an unreadable pack from being deleted
};
