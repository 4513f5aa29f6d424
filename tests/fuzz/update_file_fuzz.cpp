// Update files: the 4-byte size and the zlib stream, read from a file and
// inflated in pieces into a sink that only counts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "launcher/archive/update_file.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::FreshWorkFolder();
  fuzz_support::WriteNative("file.gz", fuzz_support::Bytes(data, size));
  UpdateFile file;
  if (ReadUpdateFile("file.gz", file) != UpdateFileRead::kOk) return 0;
  if (!PlausibleUncompressedSize(file.stored.size(), file.uncompressedSize)) return 0;
  uint64_t total = 0;
  const InflateResult result = InflateExact(file.stored, file.uncompressedSize, [&](const char*, size_t n) {
    total += n;
    return true;
  });
  if (result == InflateResult::kOk && total != file.uncompressedSize) __builtin_trap();
  return 0;
}
