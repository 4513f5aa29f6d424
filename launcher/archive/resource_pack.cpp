/*
 * Reads and writes one resource pack. A pack has a header, a directory of fixed-size slots and a
 * data area, with every number stored as 32-bit little-endian. LoadDirectory builds a map from
 * entry names to slots and sets the end of data to the file size. AppendEntry and UpdateEntry then
 * write an entry's bytes first and its slot second, so a write that fails does not leave a slot
 * pointing at half-written data. PlaceEntry is the one placement rule, shared by UpdateEntry and
 * by the installer's planning, so a plan's choice of pack matches what the write later does.
 */
#include "launcher/archive/resource_pack.h"

#include <algorithm>
#include <cstring>

#include "launcher/archive/pack_names.h"
#include "platform/error.h"

using namespace pack_format;

namespace pack_format {

// Little-endian: the bytes 01 02 00 00 read as 0x201, which is 513.
uint32_t Get32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void Put32(unsigned char* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(value >> (8 * i));
}

namespace {

// A new slot must end at or before kDataStart: with slotCount slots present, the next one ends at
// kDirectoryOffset plus (slotCount + 1) slot sizes. The bytes must also end at or before
// kDataLimit.
bool SlotFits(uint32_t slotCount, uint64_t storedSize, uint64_t dataOffset, bool newSlot) {
  if (newSlot && static_cast<uint64_t>(slotCount) * kSlotSize + kDirectoryOffset + kSlotSize > kDataStart) {
    return false;
  }
  return storedSize + dataOffset <= kDataLimit;
}

}  // namespace

// An entry that shrinks or keeps its size reuses its old bytes: 100 stored before and 80 now gives
// kInPlace. One that grows to 120 needs 120 bytes past the end of data, keeps its slot and gives
// kAtEnd or kNoRoom. A new entry also needs room for one more slot.
Placement PlaceEntry(std::optional<uint32_t> presentStored, uint64_t endOfData, uint32_t slotCount,
                     uint32_t storedSize) {
  if (presentStored && *presentStored >= storedSize) return Placement::kInPlace;
  // Larger than before, or new: the bytes go to the end, a present slot stays.
  return SlotFits(slotCount, storedSize, endOfData, !presentStored) ? Placement::kAtEnd : Placement::kNoRoom;
}

}  // namespace pack_format

namespace {

std::string LastErrorText() { return platform::ErrorText(platform::LastError()); }

// The name ends at the first NUL in the name field, or fills the whole field when there is none.
std::string NameInSlot(const unsigned char* slot) {
  const void* end = std::memchr(slot, 0, kNameField);
  size_t length = end ? static_cast<size_t>(static_cast<const unsigned char*>(end) - slot) : kNameField;
  return std::string(reinterpret_cast<const char*>(slot), length);
}

}  // namespace

ResourcePack::ResourcePack(MessageCallback report) : report_(std::move(report)) {}

ResourcePack::~ResourcePack() { ClosePack(); }

void ResourcePack::Report(const std::string& text) const {
  if (report_) report_(text);
}

// The header text follows the pack index, and is padded with NULs to the header's full size. It is
// written only when LoadDirectory finds a new pack.
bool ResourcePack::OpenFile(int index, const _tstringA& path, platform::fs::File::Mode mode) {
  readOnly_ = mode == platform::fs::File::Mode::Read;
  index_ = index;
  fileName_ = path;
  header_.fill('\0');
  std::string header = pack_names::PackHeaderText(index);
  std::copy(header.begin(), header.end(), header_.begin());
  if (!file_.Open(fileName_, mode)) {
    Report(fileName_ + ": cannot open the pack (" + LastErrorText() + ")");
    return false;
  }
  return true;
}

// Every pack except pack 0 is created empty when missing, so pack 0 must already exist for this to
// succeed. A missing pack 1 to 3 gets its header on the next LoadDirectory.
bool ResourcePack::OpenPack(int index) {
  ClosePack();
  if (!pack_names::IsValidPackIndex(index)) {
    Report("no pack has the index " + std::to_string(index));
    return false;
  }
  _tstringA name = pack_names::PackFileName(index);
  if (index != 0 && !platform::fs::Exists(name)) {
    platform::fs::File created;
    created.Open(name, platform::fs::File::Mode::Append);  // a failure shows when opening below
  }
  return OpenFile(index, name, platform::fs::File::Mode::ReadWrite);
}

// Opened read-only under index 0, so LoadDirectory writes nothing and every write here is refused.
bool ResourcePack::OpenForReading(const _tstringA& path) {
  ClosePack();
  return OpenFile(0, path, platform::fs::File::Mode::Read);
}

bool ResourcePack::ReadAt(uint64_t offset, void* data, uint64_t size) {
  if (file_.Seek(static_cast<int64_t>(offset)) && file_.ReadExact(data, size)) return true;
  Report(fileName_ + ": cannot read " + std::to_string(size) + " bytes at " + std::to_string(offset) + " (" +
         LastErrorText() + ")");
  return false;
}

// Refused without a report on a read-only pack.
bool ResourcePack::WriteAt(uint64_t offset, const void* data, uint64_t size) {
  if (readOnly_) return false;
  if (file_.Seek(static_cast<int64_t>(offset)) && file_.Write(data, size)) return true;
  Report(fileName_ + ": cannot write " + std::to_string(size) + " bytes at " + std::to_string(offset) + " (" +
         LastErrorText() + ")");
  return false;
}

// loadFailed_ stays true until a load succeeds, and ClosePack consults it before deleting the
// file.
bool ResourcePack::LoadDirectory() {
  if (!IsOpen()) return false;
  entries_.clear();
  count_ = 0;
  endOfData_ = 0;
  loadFailed_ = true;
  int64_t size = file_.Size();
  if (size < 0) {
    Report(fileName_ + ": cannot read the file size (" + LastErrorText() + ")");
    return false;
  }
  // A file that ends within the directory area is given a fresh header, and its data starts at
  // kDataStart. The slot count stays 0.
  if (size <= static_cast<int64_t>(kDataStart)) {
    // Too small to hold any data: a new pack, whatever its directory says.
    if (!readOnly_ && !WriteAt(0, header_.data(), kHeaderSize)) return false;
    endOfData_ = kDataStart;
    loadFailed_ = false;
    return true;
  }
  unsigned char head[kDirectoryOffset];
  if (!ReadAt(0, head, sizeof head)) return false;
  count_ = Get32(head + kCountOffset);
  // The count is capped at the slots that fit before kDataStart, so a damaged count cannot make
  // the read run into the data.
  uint32_t slots = std::min(count_, kMaxSlots);
  if (slots < count_) {
    Report(fileName_ + ": slot count " + std::to_string(count_) + " exceeds the directory area; reading " +
           std::to_string(slots));
  }
  std::vector<unsigned char> directory(static_cast<size_t>(slots) * kSlotSize);
  if (!directory.empty() && !ReadAt(kDirectoryOffset, directory.data(), directory.size())) return false;
  for (uint32_t i = 0; i < slots; ++i) {
    PackEntry entry;
    std::memcpy(entry.slot.data(), &directory[static_cast<size_t>(i) * kSlotSize], kSlotSize);
    uint32_t offset = entry.DataOffset();
    // A data offset of 0 marks a free or invalidated slot, which Invalidate leaves behind by
    // zeroing everything but the name.
    if (offset == 0) continue;
    entry.name = NameInSlot(entry.slot.data());
    entry.slotOffset = kDirectoryOffset + kSlotSize * i;
    if (offset < kDataStart ||
        static_cast<uint64_t>(offset) + entry.StoredSize() > static_cast<uint64_t>(size)) {
      // Writing through such a slot would overwrite the directory or data
      // appended later.
      Report(fileName_ + ": slot " + std::to_string(i) + " (" + entry.name +
             ") points outside the data area; ignored");
      continue;
    }
    // emplace keeps the first slot loaded for a name; a later slot with the same name is left out
    // of the map.
    entries_.emplace(entry.name, std::move(entry));
  }
  // New data goes after everything in the file, including bytes that no slot points at.
  endOfData_ = static_cast<uint64_t>(size);
  loadFailed_ = false;
  return true;
}

// With no loaded entries the new slot goes at the start of the directory; otherwise it goes after
// the slots the count covers.
uint32_t ResourcePack::NewSlotOffset() const {
  return entries_.empty() ? kDirectoryOffset : kDirectoryOffset + kSlotSize * count_;
}

bool ResourcePack::SlotAllowed(uint32_t storedSize, uint64_t dataOffset, bool newSlot) const {
  return SlotFits(count_, storedSize, dataOffset, newSlot);
}

// An existing slot (slotOffset given) is invalidated if the new sizes or the slot write are
// refused, because the caller may already have written over its bytes.
bool ResourcePack::WriteEntry(const _tstringA& name, uint32_t storedSize, uint32_t uncompressedSize,
                              uint32_t dataOffset, std::optional<uint32_t> slotOffset) {
  if (!IsOpen() || readOnly_) return false;
  if (name.size() > kMaxNameLength) {
    Report(fileName_ + ": entry name of " + std::to_string(name.size()) + " bytes refused: " + name);
    return false;
  }
  bool newSlot = !slotOffset;
  if (!SlotAllowed(storedSize, dataOffset, newSlot)) {
    if (slotOffset) Invalidate(name, *slotOffset);
    return false;
  }
  PackEntry entry;
  entry.name = name;
  std::memcpy(entry.slot.data(), name.data(), name.size());
  Put32(&entry.slot[kSlotDataOffset], dataOffset);
  Put32(&entry.slot[kSlotStoredSize], storedSize);
  Put32(&entry.slot[kSlotUncompressedSize], uncompressedSize);
  entry.slotOffset = newSlot ? NewSlotOffset() : *slotOffset;
  if (!WriteAt(entry.slotOffset, entry.slot.data(), kSlotSize)) {
    if (!newSlot) Invalidate(name, *slotOffset);
    return false;
  }
  // The count is raised on disk only after the slot itself is written, and the map changes only
  // after both writes succeed.
  if (newSlot) {
    unsigned char count[4];
    Put32(count, count_ + 1);
    if (!WriteAt(kCountOffset, count, sizeof count)) return false;
    ++count_;
    entries_.emplace(entry.name, std::move(entry));
  } else {
    auto it = entries_.find(entry.name);
    // The map entry is replaced only when it still refers to this very slot.
    if (it != entries_.end() && it->second.slotOffset == entry.slotOffset) it->second = std::move(entry);
  }
  return true;
}

// The name field gets kInvalidName and every other field is zero, so the next load skips this
// slot. The map entry is removed even if the write fails, and the return value reports only the
// write.
bool ResourcePack::Invalidate(const std::string& name, uint32_t slotOffset) {
  std::array<unsigned char, kSlotSize> slot{};
  std::memcpy(slot.data(), kInvalidName, sizeof kInvalidName - 1);
  bool written = WriteAt(slotOffset, slot.data(), kSlotSize);
  entries_.erase(name);
  Report(fileName_ + ": entry " + name + " invalidated");
  return written;
}

// Zero bytes count as written without touching the file.
bool ResourcePack::WriteDataAt(const char* data, uint32_t size, uint64_t offset) {
  return size == 0 || WriteAt(offset, data, size);
}

bool ResourcePack::AppendData(const char* data, uint32_t size) {
  if (!WriteDataAt(data, size, endOfData_)) return false;
  endOfData_ += size;
  return true;
}

// endOfData_ moves only once the slot is written. When the slot write fails, the appended bytes
// lie past the end of data and the next append writes over them.
bool ResourcePack::AppendEntry(const _tstringA& name, const char* data, uint32_t storedSize,
                               uint32_t uncompressedSize) {
  if (!IsOpen() || readOnly_ || !SlotAllowed(storedSize, endOfData_, true)) return false;
  uint64_t offset = endOfData_;
  if (!WriteDataAt(data, storedSize, offset)) {
    DropTail(offset);
    return false;
  }
  if (!WriteEntry(name, storedSize, uncompressedSize, static_cast<uint32_t>(offset), std::nullopt))
    return false;
  endOfData_ = offset + storedSize;
  return true;
}

// A name longer than the name field is refused before any write, in the same way as in WriteEntry.
bool ResourcePack::UpdateEntry(const _tstringA& name, const char* data, uint32_t storedSize,
                               uint32_t uncompressedSize) {
  if (!IsOpen() || readOnly_) return false;
  if (name.size() > kMaxNameLength) {
    Report(fileName_ + ": entry name of " + std::to_string(name.size()) + " bytes refused: " + name);
    return false;
  }
  auto it = entries_.find(name);
  const std::optional<uint32_t> present =
      it == entries_.end() ? std::nullopt : std::optional<uint32_t>(it->second.StoredSize());
  const Placement placement = PlaceEntry(present, endOfData_, count_, storedSize);
  // A new name is only ever appended, and when the pack has no room the call fails without
  // reporting, leaving the next pack to take it.
  if (!present)
    return placement == Placement::kAtEnd && AppendEntry(name, data, storedSize, uncompressedSize);

  uint32_t slotOffset = it->second.slotOffset;
  if (placement == Placement::kInPlace) {
    uint32_t dataOffset = it->second.DataOffset();
    // The in-place write uses the old data offset, and then the slot is rewritten with the new
    // sizes.
    if (!WriteDataAt(data, storedSize, dataOffset)) {
      Invalidate(name, slotOffset);  // its old bytes may be half overwritten
      return false;
    }
    return WriteEntry(name, storedSize, uncompressedSize, dataOffset, slotOffset);
  }
  uint64_t dataOffset = endOfData_;
  if (placement == Placement::kNoRoom) {
    // Once the old slot is invalidated the name is no longer in this pack's map, so
    // InstallPackFile goes on to the next pack.
    Invalidate(name, slotOffset);  // the next pack takes the only copy
    return false;
  }
  if (!WriteDataAt(data, storedSize, dataOffset)) {
    // A full disk: the old bytes are untouched, so the entry keeps them
    // rather than being lost with the update.
    DropTail(dataOffset);
    return false;
  }
  if (!WriteEntry(name, storedSize, uncompressedSize, static_cast<uint32_t>(dataOffset), slotOffset))
    return false;
  endOfData_ = dataOffset + storedSize;
  return true;
}

// Truncates only when the file has grown past endOfData. A shorter file is left alone.
void ResourcePack::DropTail(uint64_t endOfData) {
  if (file_.Size() > static_cast<int64_t>(endOfData) && !file_.Truncate(static_cast<int64_t>(endOfData)))
    Report(fileName_ + ": cannot drop a partly written tail (" + LastErrorText() + ")");
}

// An entry with no stored bytes yields an empty buffer without a read.
bool ResourcePack::ReadData(const PackEntry& entry, std::string& data) {
  data.resize(entry.StoredSize());
  return data.empty() || ReadAt(entry.DataOffset(), data.data(), data.size());
}

bool ResourcePack::ClosePack() {
  bool ok = true;
  if (IsOpen()) {
    ok = file_.Flush();
    if (!file_.Close()) ok = false;
    if (!ok) Report(fileName_ + ": closing the pack failed (" + LastErrorText() + ")");
    if (endOfData_ == 0 && !loadFailed_ && !readOnly_) platform::fs::DeleteFile(fileName_);
  }
  // Reset whether or not the pack was open, so the same object can open another pack; the
  // destructor closes it too.
  entries_.clear();
  endOfData_ = 0;
  count_ = 0;
  loadFailed_ = false;
  return ok;
}
