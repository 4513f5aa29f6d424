// A resource pack's directory. The input is the head of "Data.vsk" (header,
// count, slots) and again the start of its data area; the file between them
// is sparse. The pack is loaded, every entry read, one entry stored, stale
// entries marked and the pack compacted into its temporary pack; the stored
// entry must then read back from both packs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "launcher/archive/resource_pack.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void WritePack(const std::string& bytes) {
  platform::fs::File file;
  if (!file.Open("Data.vsk", platform::fs::File::Mode::Write)) __builtin_trap();
  file.Write(bytes.data(), bytes.size());
  file.Seek(pack_format::kDataStart);
  file.Write(bytes.data(), bytes.size());
  file.Close();
}

constexpr char kEntry[] = "..\\data\\fuzz.pak";

// The bytes stored under kEntry in a pack file; false when it has none.
bool StoredBytes(const std::string& path, std::string& data) {
  ResourcePack pack;
  if (!pack.OpenForReading(path) || !pack.LoadDirectory()) return false;
  auto found = pack.Entries().find(kEntry);
  return found != pack.Entries().end() && pack.ReadData(found->second, data);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::FreshWorkFolder();
  WritePack(fuzz_support::Bytes(data, size));
  {
    ResourcePack reader;
    if (reader.OpenForReading("Data.vsk") && reader.LoadDirectory()) {
      std::string stored;
      for (const auto& [name, entry] : reader.Entries()) reader.ReadData(entry, stored);
    }
    reader.ClosePack();
  }
  const std::string content("x\x9c\x03\x00\x00\x00\x00\x01", 8);
  bool stored = false, compacted = false;
  {
    ResourcePack pack;
    if (pack.OpenPack(0) && pack.LoadDirectory()) {
      stored = pack.UpdateEntry(kEntry, content.data(), static_cast<uint32_t>(content.size()), 0);
      pack.MarkStaleEntries({"vq\\kept.pak"});
      compacted = pack.CompactInto(0);
    }
    pack.ClosePack();
  }
  std::string back;
  if (stored && (!StoredBytes("Data.vsk", back) || back != content)) __builtin_trap();
  if (stored && compacted && (!StoredBytes("tempData0.vsk", back) || back != content)) __builtin_trap();
  if (fuzz_support::EscapedWrites()) __builtin_trap();
  return 0;
}
