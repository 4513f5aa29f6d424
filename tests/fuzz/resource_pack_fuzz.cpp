// A resource pack's directory. The input is the head of "Data.vsk" (header,
// count, slots) and again the start of its data area; the file between them
// is sparse. The pack is loaded, every entry read, one entry stored, stale
// entries marked and the pack compacted into its temporary pack.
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
  ResourcePack pack;
  if (pack.OpenPack(0) && pack.LoadDirectory()) {
    const std::string content = "x\x9c\x03\x00\x00\x00\x00\x01";
    pack.UpdateEntry("..\\data\\fuzz.pak", content.data(), static_cast<uint32_t>(content.size()), 0);
    pack.MarkStaleEntries({"vq\\kept.pak"});
    pack.CompactInto(0);
  }
  pack.ClosePack();
  if (fuzz_support::EscapedWrites()) __builtin_trap();
  return 0;
}
